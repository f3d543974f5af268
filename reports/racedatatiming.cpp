/*
 * Builds the CROSS elements of the racers shown, from the copied race data and the cached crossing
 * texts, for either the live file or the feed. The constructor has the cache measure the elements,
 * Size adds up the measured bytes, and WriteTo hands the text to a sink in large pieces. Measuring
 * and writing both go through MakePieces, so they choose the same texts. The cache must hold the
 * listed crossings before an object is made, and it is read again by Size and WriteTo.
 */
#include "reports/racedatatiming.h"

#include "reports/markuptext.h"

#include <charconv>
#include <cstring>

namespace {

constexpr std::string_view kLapEnd = "</LAP>\r\n\t\t\t<LAPTIME>";
constexpr std::string_view kLapTimeEnd = "</LAPTIME>\r\n\t\t\t<SPEED>";
constexpr std::string_view kSpeedEnd = "</SPEED>\r\n\t\t\t<CROSSTIME>";
constexpr std::string_view kFeedEnd = "</CROSSTIME>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kYellowEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Yellow</FLAG>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kGreenEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Green</FLAG>\r\n\t\t</CROSS>\r\n";
// What the section is written in: many elements at a time, few beside the whole section.
constexpr std::size_t kPieceBytes = 256 * 1024;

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
    Pieces pieces;
    texts.MeasureElements(data.countFirst ? 1 : 0, [&](std::int32_t txId, const CrossingTextCache::Entry &entry) {
        // Entries of the same racer in a row reuse one opening. The test for an empty string
        // covers the first entry, because openingOf starts at 0 and a transponder 0 would
        // otherwise seem to have its opening already.
        if (opening.empty() || openingOf != txId) {
            opening = OpeningOf(txId);
            openingOf = txId;
        }
        MakePieces(entry, pieces);
        return pieces.Length(opening);
    });
}

std::size_t RaceDataTiming::Size() const
{
    std::size_t size = 0;
    // Selects racers as WriteTo does: those without a valid crossing or without a place in the
    // cache add nothing, and a transponder shown twice counts twice, as it is written twice.
    for (const RacerRecord &racer : m_data.shown)
        if (racer.m_validCrossings >= 1)
            if (const CrossingTextCache::Racer *kept = m_texts.RacerOf(racer.m_txId))
                size += kept->elementBytes;
    return size;
}

// Fills pieces with views, not copies. The lap number points into the lapDigits of pieces itself,
// so the views hold only until the next call with the same object, and a copied Pieces would still
// point into the first one.
void RaceDataTiming::MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const
{
    const std::uint8_t flags = entry.flags;
    const bool counted = flags & CrossingTextCache::kCounted;
    const bool caution = flags & CrossingTextCache::kCaution;
    const bool manual = flags & CrossingTextCache::kManual;
    const bool yellow = caution || (flags & CrossingTextCache::kCautionScore);
    const std::uint32_t lap = entry.lap;
    const auto lapTime = [&] {
        // When the first crossing is not counted as a lap, it only starts lap one and has no lap
        // time.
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
    // An uncounted crossing still gets a lap number under caution if it met both minimums and its
    // lap is not 0; the caution-score flag alone is not enough.
    const bool numbered = counted || (caution && (flags & CrossingTextCache::kMinTimeOk) &&
                                      (flags & CrossingTextCache::kMinPowerOk) && lap != 0);
    if (numbered && (m_data.countFirst || lap >= 2)) {
        // With lap 5 this shows 5 when the first crossing counts and 4 when it does not; in the
        // second case lap 1 stays "---".
        const std::uint32_t shown = m_data.countFirst ? lap : lap - 1;
        const char *end = std::to_chars(pieces.lapDigits, pieces.lapDigits + sizeof pieces.lapDigits, shown).ptr;
        pieces.lap = std::string_view(pieces.lapDigits, static_cast<std::size_t>(end - pieces.lapDigits));
    }
    pieces.lapTime = "---";
    // An uncounted crossing that is neither manual nor yellow gets "---" in the live file but its
    // lap time in the feed. An uncounted manual one gets "---" in the feed, and its lap time in
    // the live file if yellow.
    if (counted)
        pieces.lapTime = manual ? std::string_view("Manual") : lapTime();
    else if (m_live ? yellow : !manual)
        pieces.lapTime = lapTime();
    pieces.speed = "---";
    // Unlike the lap time, the speed reads "Manual" even when the crossing is not counted.
    if (manual)
        pieces.speed = "Manual";
    else if (counted || (m_live && yellow))
        pieces.speed = speed();
    pieces.crossTime = m_texts.CrossTime(entry, pieces.crossTimeSpill);
    pieces.closing = !m_live ? kFeedEnd : yellow ? kYellowEnd : kGreenEnd;
}

// Has to add up exactly what Put copies: WriteTo makes room by this figure, and Put checks no
// bounds.
std::size_t RaceDataTiming::Pieces::Length(std::string_view opening) const
{
    return opening.size() + lap.size() + kLapEnd.size() + lapTime.size() + kLapTimeEnd.size() + speed.size() +
           kSpeedEnd.size() + crossTime.size() + closing.size();
}

namespace {

// Copies a text of an element. They are a few bytes long, which a call of memcpy costs more
// than: they go as copies of 16, 8 or 4 bytes, the last one overlapping the one before.
[[gnu::always_inline]] inline char *PutText(char *at, std::string_view text)
{
    const char *from = text.data();
    const std::size_t size = text.size();
    if (size > 64) {
        std::memcpy(at, from, size);
    } else if (size >= 16) {
        // For 20 bytes the loop copies bytes 0 to 15 and the last copy bytes 4 to 19. For exactly
        // 16 the loop does not run and the last copy does it all.
        for (std::size_t done = 0; done + 16 < size; done += 16)
            std::memcpy(at + done, from + done, 16);
        std::memcpy(at + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(at, from, 8);
        std::memcpy(at + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(at, from, 4);
        std::memcpy(at + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        // Covers 1 to 3 bytes without a branch: size 3 copies places 0, 1 and 2, size 2 places 0,
        // 1 and 1, and size 1 place 0 three times.
        at[0] = from[0];
        at[size / 2] = from[size / 2];
        at[size - 1] = from[size - 1];
    }
    return at + size;
}

} // namespace

char *RaceDataTiming::Pieces::Put(char *at, std::string_view opening) const
{
    // The lines between the texts are of a length known here, and copied by moves.
    const auto putLine = [&at](std::string_view line) {
        std::memcpy(at, line.data(), line.size());
        at += line.size();
    };
    at = PutText(at, opening);
    at = PutText(at, lap);
    putLine(kLapEnd);
    at = PutText(at, lapTime);
    putLine(kLapTimeEnd);
    at = PutText(at, speed);
    putLine(kSpeedEnd);
    at = PutText(at, crossTime);
    return PutText(at, closing);
}

// The sink is given views of one buffer that is filled again afterwards, so it must use or copy
// the bytes before it returns. An element is never split between two calls.
void RaceDataTiming::WriteTo(const std::function<void(std::string_view)> &sink) const
{
    std::string written(kPieceBytes, '\0');
    std::size_t used = 0;
    Pieces pieces;
    for (const RacerRecord &racer : m_data.shown) {
        const CrossingTextCache::Racer *kept = racer.m_validCrossings >= 1 ? m_texts.RacerOf(racer.m_txId) : nullptr;
        if (!kept)
            continue;
        const std::string opening = OpeningOf(racer.m_txId);
        for (const CrossingTextCache::Entry &entry : kept->entries) {
            MakePieces(entry, pieces);
            const std::size_t length = pieces.Length(opening);
            // With 262000 of the 262144 bytes used, a 200-byte element does not fit in the 144
            // left: the 262000 go to the sink and the element starts at 0.
            if (written.size() - used < length) {
                sink(std::string_view(written.data(), used));
                used = 0;
                // Grows only for an element longer than the whole buffer, after the earlier
                // contents have gone out.
                if (written.size() < length)
                    written.resize(length);
            }
            used = static_cast<std::size_t>(pieces.Put(written.data() + used, opening) - written.data());
        }
    }
    if (used > 0)
        sink(std::string_view(written.data(), used));
}
