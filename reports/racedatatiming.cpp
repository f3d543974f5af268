#include "reports/racedatatiming.h"

#include "reports/markuptext.h"

#include <charconv>

namespace {

constexpr std::string_view kLapEnd = "</LAP>\r\n\t\t\t<LAPTIME>";
constexpr std::string_view kLapTimeEnd = "</LAPTIME>\r\n\t\t\t<SPEED>";
constexpr std::string_view kSpeedEnd = "</SPEED>\r\n\t\t\t<CROSSTIME>";
constexpr std::string_view kFeedEnd = "</CROSSTIME>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kYellowEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Yellow</FLAG>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kGreenEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Green</FLAG>\r\n\t\t</CROSS>\r\n";

std::string OpeningOf(std::int32_t txId)
{
    std::string opening = "\t\t<CROSS>\r\n\t\t\t<TXID>";
    AppendXmlText(opening, std::to_string(txId));
    opening += "</TXID>\r\n\t\t\t<LAP>";
    return opening;
}

} // namespace

RaceDataTiming::RaceDataTiming(const RaceDataCopy &data, CrossingTextCache &texts, bool live)
    : m_data(data), m_texts(texts), m_live(live)
{
    std::int32_t openingOf = 0;
    std::string opening;
    texts.MakeElements(data.countFirst ? 1 : 0,
                       [&](std::int32_t txId, const CrossingTextCache::Entry &entry, std::string &elements) {
                           if (opening.empty() || openingOf != txId) {
                               opening = OpeningOf(txId);
                               openingOf = txId;
                           }
                           AppendElement(opening, entry, elements);
                       });
}

std::size_t RaceDataTiming::Size() const
{
    std::size_t size = 0;
    for (const RacerRecord &racer : m_data.shown)
        if (racer.m_validCrossings >= 1)
            size += m_texts.ElementsOf(racer.m_txId).size();
    return size;
}

void RaceDataTiming::MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const
{
    const std::uint8_t flags = entry.flags;
    const bool counted = flags & CrossingTextCache::kCounted;
    const bool caution = flags & CrossingTextCache::kCaution;
    const bool manual = flags & CrossingTextCache::kManual;
    const bool yellow = caution || (flags & CrossingTextCache::kCautionScore);
    const std::uint32_t lap = entry.lap;
    const auto lapTime = [&] {
        if (!m_data.countFirst && lap < 2)
            return std::string_view("---");
        return m_texts.LapTime(entry, pieces.lapTimeSpill);
    };
    const auto speed = [&] {
        if (lap < 2)
            return std::string_view("---");
        return m_texts.Speed(entry, pieces.speedSpill);
    };

    pieces.lap = "---";
    const bool numbered = counted || (caution && (flags & CrossingTextCache::kMinTimeOk) &&
                                      (flags & CrossingTextCache::kMinPowerOk) && lap != 0);
    if (numbered && (m_data.countFirst || lap >= 2)) {
        const std::uint32_t shown = m_data.countFirst ? lap : lap - 1;
        const char *end = std::to_chars(pieces.lapDigits, pieces.lapDigits + sizeof pieces.lapDigits, shown).ptr;
        pieces.lap = std::string_view(pieces.lapDigits, static_cast<std::size_t>(end - pieces.lapDigits));
    }
    pieces.lapTime = "---";
    if (counted)
        pieces.lapTime = manual ? std::string_view("Manual") : lapTime();
    else if (m_live ? yellow : !manual)
        pieces.lapTime = lapTime();
    pieces.speed = "---";
    if (manual)
        pieces.speed = "Manual";
    else if (counted || (m_live && yellow))
        pieces.speed = speed();
    pieces.crossTime = m_texts.CrossTime(entry, pieces.crossTimeSpill);
    pieces.closing = !m_live ? kFeedEnd : yellow ? kYellowEnd : kGreenEnd;
}

void RaceDataTiming::AppendElement(std::string_view opening, const CrossingTextCache::Entry &entry,
                                   std::string &elements) const
{
    Pieces pieces;
    MakePieces(entry, pieces);
    elements.append(opening).append(pieces.lap).append(kLapEnd);
    elements.append(pieces.lapTime).append(kLapTimeEnd);
    elements.append(pieces.speed).append(kSpeedEnd);
    elements.append(pieces.crossTime);
    elements.append(pieces.closing);
}

void RaceDataTiming::WriteTo(const std::function<void(std::string_view)> &sink) const
{
    for (const RacerRecord &racer : m_data.shown)
        if (racer.m_validCrossings >= 1)
            sink(m_texts.ElementsOf(racer.m_txId));
}
