#include "reports/racedatatiming.h"

#include "reports/markuptext.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kLapEnd = "</LAP>\r\n\t\t\t<LAPTIME>";
constexpr std::string_view kLapTimeEnd = "</LAPTIME>\r\n\t\t\t<SPEED>";
constexpr std::string_view kSpeedEnd = "</SPEED>\r\n\t\t\t<CROSSTIME>";
constexpr std::string_view kFeedEnd = "</CROSSTIME>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kYellowEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Yellow</FLAG>\r\n\t\t</CROSS>\r\n";
constexpr std::string_view kGreenEnd = "</CROSSTIME>\r\n\t\t\t<FLAG>Green</FLAG>\r\n\t\t</CROSS>\r\n";
// The section goes to its sink in pieces of about this size.
constexpr std::size_t kPieceSize = 256 * 1024;
// Enough for any element whose texts are all in the cache.
constexpr std::size_t kElementRoom = 512;

// A text copied in moves of fixed size, the many short ones of an element without a call each.
char *Copy(char *to, std::string_view text)
{
    const std::size_t n = text.size();
    const char *from = text.data();
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

// The piece a thread writes its sections into, kept for its next document.
std::vector<char> &PieceBuffer()
{
    thread_local std::vector<char> buffer(kPieceSize + kElementRoom);
    return buffer;
}

std::string OpeningOf(std::int32_t txId)
{
    std::string opening = "\t\t<CROSS>\r\n\t\t\t<TXID>";
    AppendXmlText(opening, std::to_string(txId));
    opening += "</TXID>\r\n\t\t\t<LAP>";
    return opening;
}

} // namespace

RaceDataTiming::RaceDataTiming(const RaceDataCopy &data, const CrossingTextCache &texts, bool live)
    : m_data(data), m_texts(texts), m_live(live)
{
}

std::size_t RaceDataTiming::RoomNeeded() const
{
    // An element whose texts are in the cache takes no more than its racer's opening, the
    // markup, the longest lap number and the rooms of its texts; a longer one, made apart, is
    // rare enough to let the text grow.
    constexpr std::size_t kLongestLap = 10;
    const std::size_t rest = kLapEnd.size() + kLapTimeEnd.size() + kSpeedEnd.size() +
                             (m_live ? std::max(kYellowEnd.size(), kGreenEnd.size()) : kFeedEnd.size()) +
                             kLongestLap + 2 * CrossingTextCache::kTextRoom +
                             sizeof(CrossingTextCache::Entry::crossTime);
    std::size_t room = 0;
    for (const RacerRecord &racer : m_data.shown)
        if (racer.m_validCrossings >= 1)
            room += m_texts.CrossingsOf(racer.m_txId).size() * (OpeningOf(racer.m_txId).size() + rest);
    return room;
}

bool RaceDataTiming::MakePieces(const CrossingTextCache::Entry &entry, Pieces &pieces) const
{
    const std::uint8_t flags = entry.flags;
    const bool counted = flags & CrossingTextCache::kCounted;
    const bool caution = flags & CrossingTextCache::kCaution;
    const bool manual = flags & CrossingTextCache::kManual;
    const bool yellow = caution || (flags & CrossingTextCache::kCautionScore);
    const std::uint32_t lap = entry.lap;
    bool inCache = true;
    // A cached text, or nothing when it did not fit its room.
    const auto cached = [&](const char *room, std::uint8_t length, std::size_t size) {
        if (length > size) {
            inCache = false;
            return std::string_view();
        }
        return std::string_view(room, length);
    };
    const auto lapTime = [&] {
        if (!m_data.countFirst && lap < 2)
            return std::string_view("---");
        return cached(entry.lapTime, entry.lapTimeLength, sizeof entry.lapTime);
    };
    const auto speed = [&] {
        if (lap < 2)
            return std::string_view("---");
        return cached(entry.speed, entry.speedLength, sizeof entry.speed);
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
    pieces.crossTime = cached(entry.crossTime, entry.crossTimeLength, sizeof entry.crossTime);
    pieces.closing = !m_live ? kFeedEnd : yellow ? kYellowEnd : kGreenEnd;
    return inCache;
}

// The whole element of a crossing with a text too long for the cache's room, made afresh.
std::string RaceDataTiming::ElementApart(std::string_view opening, const CrossingTextCache::Entry &entry) const
{
    Pieces pieces;
    MakePieces(entry, pieces);
    std::string lapTime, speed, crossTime;
    // A piece left empty stands for a text that did not fit.
    std::string element(opening);
    element.append(pieces.lap).append(kLapEnd);
    element.append(pieces.lapTime.empty() ? m_texts.LapTime(entry, lapTime) : pieces.lapTime).append(kLapTimeEnd);
    element.append(pieces.speed.empty() ? m_texts.Speed(entry, speed) : pieces.speed).append(kSpeedEnd);
    element.append(pieces.crossTime.empty() ? m_texts.CrossTime(entry, crossTime) : pieces.crossTime);
    return element.append(pieces.closing);
}

void RaceDataTiming::WriteTo(const std::function<void(std::string_view)> &sink) const
{
    std::vector<char> &buffer = PieceBuffer();
    char *const start = buffer.data();
    char *to = start;
    const auto flush = [&] {
        if (to != start)
            sink(std::string_view(start, static_cast<std::size_t>(to - start)));
        to = start;
    };
    for (const RacerRecord &racer : m_data.shown) {
        if (racer.m_validCrossings < 1)
            continue;
        const std::string opening = OpeningOf(racer.m_txId);
        for (const CrossingTextCache::Entry &entry : m_texts.CrossingsOf(racer.m_txId)) {
            Pieces pieces;
            if (!MakePieces(entry, pieces) || opening.size() > kElementRoom / 2) {
                flush();
                sink(ElementApart(opening, entry));
                continue;
            }
            to = Copy(to, opening);
            to = Copy(to, pieces.lap);
            to = Copy(to, kLapEnd);
            to = Copy(to, pieces.lapTime);
            to = Copy(to, kLapTimeEnd);
            to = Copy(to, pieces.speed);
            to = Copy(to, kSpeedEnd);
            to = Copy(to, pieces.crossTime);
            to = Copy(to, pieces.closing);
            if (static_cast<std::size_t>(to - start) >= kPieceSize)
                flush();
        }
    }
    flush();
}
