#include "reports/resultsxmlsource.h"

#include "engine/options.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "engine/transponderslots.h"
#include "reports/sessiontexts.h"
#include "reports/xmldocument.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// A lap time of the racer, "---" when he has no counted crossing or the time is not set.
std::string LapOrNone(bool counted, std::int64_t lapTicks)
{
    return counted && lapTicks > 0 ? FormatElapsed(TicksToSeconds(lapTicks), 3) : "---";
}

// The bytes of one CROSS element, about.
constexpr std::size_t kCrossBytes = 128;
// The CROSS elements of a piece at most.
constexpr std::size_t kLapsAPiece = 512;

// The lines of a CROSS element that are the same in every one, made once.
struct CrossLines
{
    CrossLines()
    {
        XmlDocument::Part(open).Open("CROSS", 2);
        XmlDocument manualLines = XmlDocument::Part(manual);
        manualLines.Element("LAPTIME", "Manual", 3);
        manualLines.Element("SPEED", "Manual", 3);
        XmlDocument::Part(close).Close("CROSS", 2);
    }

    std::string open;
    std::string manual;
    std::string close;
    XmlDocument::LineParts lap = XmlDocument::ElementLine("LAP", 3);
    XmlDocument::LineParts lapTime = XmlDocument::ElementLine("LAPTIME", 3);
    XmlDocument::LineParts speed = XmlDocument::ElementLine("SPEED", 3);
};

const CrossLines &TheCrossLines()
{
    static const CrossLines lines;
    return lines;
}

// An element put together on the stack and appended to the document in one piece: a long race
// has a million of them.
class ElementBuffer
{
public:
    explicit ElementBuffer(std::string &text) : m_text(text) {}
    ~ElementBuffer() { m_text.append(m_room, m_at); }
    ElementBuffer(const ElementBuffer &) = delete;
    ElementBuffer &operator=(const ElementBuffer &) = delete;

    void Put(std::string_view part)
    {
        if (part.size() > sizeof m_room - m_at) {
            m_text.append(m_room, m_at);
            m_at = 0;
            if (part.size() > sizeof m_room) {
                m_text.append(part);
                return;
            }
        }
        std::memcpy(m_room + m_at, part.data(), part.size());
        m_at += part.size();
    }

private:
    std::string &m_text;
    char m_room[512];
    std::size_t m_at = 0;
};

} // namespace

ResultsXmlSource::ResultsXmlSource(const CRaceData &race, bool officialList, bool qualify,
                                   std::shared_ptr<const SavedCrossings> crossings)
    : m_crossings(std::move(crossings)), m_slots((officialList ? race.m_officialList : race.m_racers).GetCount()),
      m_countFirst(race.m_bCountFirstCross != 0), m_trackLength(race.m_trackLength),
      m_ticksPerSecond(g_TicksPerSecond)
{
    const RacerList &racers = officialList ? race.m_officialList : race.m_racers;
    const SavedCrossings &log = *m_crossings;

    for (const RacerRecord &racer : racers) {
        bool added = false;
        m_slots.Add(racer.m_txId, added);
    }
    // Every listed racer's last counted crossing, from the end of the log: each racer's comes
    // within a lap of it, unless he stopped timing early.
    std::vector<std::optional<std::size_t>> last(m_slots.Count());
    std::size_t lastsFound = 0;
    for (std::size_t at = log.size(); at > 0 && lastsFound < last.size(); --at) {
        const SavedCrossing entry = log[at - 1];
        if (!entry.m_bCounted)
            continue;
        const std::uint32_t slot = m_slots.Find(entry.m_txId);
        if (slot != TransponderSlots::kNone && !last[slot]) {
            last[slot] = at - 1;
            ++lastsFound;
        }
    }

    XmlDocument xml(m_head);
    xml.Open("RACEDATA", 0);
    xml.Open("SESSION", 1);
    xml.Element("ORGANIZATION", g_OrgName, 2);
    xml.Element("CLASS", race.m_strClass, 2);
    xml.Element("HEAT", "Heat 1", 2);
    xml.Element("DATE", RaceDateText(race, "%m/%d/%y").value_or("N\\A"), 2);
    xml.Element("TIME", RaceDateText(race, "%I:%M%p").value_or("N\\A"), 2);
    xml.Element("MODE", qualify ? "QUALIFY" : "RACE", 2);
    xml.Close("SESSION", 1);
    std::size_t position = 0;
    for (const RacerRecord &racer : racers) {
        ++position;
        if (racer.m_validCrossings < 1)
            continue;
        const std::uint32_t slot = m_slots.Find(racer.m_txId);
        m_timed.push_back({racer.m_txId, slot});

        const std::optional<std::size_t> lastCrossing = last[slot];
        const RacerRecord &leader = racers[0];
        // The racer as the session names him: a name or number corrected for this session
        // (the Assign dialog) is the one the upload sends, as every other output shows it.
        const RacerRecord &named = NamedRacer(race, racer);
        const std::uint32_t shownLaps = ShownLaps(racer.m_laps, m_countFirst);
        xml.Open("CAR", 1);
        xml.NumberElement("POSITION", static_cast<long long>(position), 2);
        xml.Element("FIRSTNAME", named.m_firstName, 2);
        xml.Element("LASTNAME", named.m_lastName, 2);
        xml.Element("CARNO", named.m_carNo, 2);
        xml.NumberElement("TXID", racer.m_txId, 2);
        xml.NumberElement("LAPS", shownLaps, 2);
        xml.Element("LAG", LagText(leader, racer, 3, "%lli Laps"), 2);
        xml.Element("LASTLAP",
                    lastCrossing && log[*lastCrossing].m_lap > 1
                        ? FormatElapsed(TicksToSeconds(log[*lastCrossing].m_lapTicks), g_Precision)
                        : "---",
                    2);
        xml.Element("FASTTIME", LapOrNone(lastCrossing.has_value(), racer.m_bestLap), 2);
        xml.Element("SLOWTIME", LapOrNone(lastCrossing.has_value(), racer.m_slowestLap), 2);
        // An average over no laps has no value.
        xml.Element("AVGTIME",
                    shownLaps > 0 ? FormatElapsed(TicksToSeconds(racer.m_elapsedSum) / shownLaps, 3) : "---", 2);
        xml.Element("MISC", named.m_misc, 2);
        xml.Close("CAR", 1);
    }
    xml.Open("TIMING", 1);
}

void ResultsXmlSource::TakeLaps()
{
    // The laps by racer in one index of their exact size, counted first: the index is held
    // while the save's other file is made of the same copy of the log.
    const SavedCrossings &log = *m_crossings;
    const auto slotOfLap = [this, &log](std::size_t at) {
        const SavedCrossing entry = log[at];
        if (!entry.m_bCounted || entry.m_lap < 2 || entry.m_bPreStart || entry.m_bCaution || entry.m_bRestart ||
            entry.m_bDeleted)
            return TransponderSlots::kNone;
        return m_slots.Find(entry.m_txId);
    };
    std::vector<std::size_t> ends(m_slots.Count() + 1, 0);
    for (std::size_t at = 0; at < log.size(); ++at) {
        const std::uint32_t slot = slotOfLap(at);
        if (slot != TransponderSlots::kNone)
            ++ends[slot + 1];
    }
    for (std::size_t slot = 1; slot < ends.size(); ++slot)
        ends[slot] += ends[slot - 1];
    const std::vector<std::size_t> starts = ends;
    m_lapIndex.assign(ends.back(), 0);
    for (std::size_t at = 0; at < log.size(); ++at) {
        const std::uint32_t slot = slotOfLap(at);
        if (slot != TransponderSlots::kNone)
            m_lapIndex[ends[slot]++] = static_cast<std::uint32_t>(at);
    }
    // A racer's laps in pieces of a bounded size, so that the pieces on their way to the file
    // stay small whatever the length of the race.
    m_pieces.clear();
    m_lapCount = 0;
    for (const TimedRacer &racer : m_timed) {
        const std::size_t first = starts[racer.slot];
        const std::size_t end = starts[racer.slot + 1];
        for (std::size_t from = first; from < end; from += kLapsAPiece)
            m_pieces.push_back({racer.txId, from, std::min(end, from + kLapsAPiece)});
        m_lapCount += end - first;
    }
}

void ResultsXmlSource::ReleaseLaps()
{
    m_crossings.reset();
    m_lapIndex = {};
}

std::size_t ResultsXmlSource::SizeHint() const
{
    return m_head.size() + m_lapCount * kCrossBytes + 64;
}

void ResultsXmlSource::AppendPiece(std::size_t piece, std::string &text) const
{
    if (piece == 0) {
        text += m_head;
    } else if (piece <= m_pieces.size()) {
        AppendLaps(m_pieces[piece - 1], text);
    } else {
        XmlDocument xml = XmlDocument::Part(text);
        xml.Close("TIMING", 1);
        xml.Close("RACEDATA", 0);
    }
}

void ResultsXmlSource::AppendLaps(const LapPiece &laps, std::string &text) const
{
    const SavedCrossings &log = *m_crossings;
    text.reserve(text.size() + (laps.end - laps.from) * kCrossBytes);
    // Each element as XmlDocument writes it; its values are numbers and times, which need no
    // escape. Every element of the racer starts the same, up to his lap number.
    const CrossLines &lines = TheCrossLines();
    std::string head = lines.open;
    XmlDocument::Part(head).NumberElement("TXID", laps.txId, 3);
    head += lines.lap.open;
    std::string lapTime;
    std::string speed;
    for (std::size_t lap = laps.from; lap < laps.end; ++lap) {
        const SavedCrossing entry = log[m_lapIndex[lap]];
        ElementBuffer element(text);
        element.Put(head);
        char digits[24];
        const std::uint32_t shownLap = m_countFirst ? entry.m_lap : entry.m_lap - 1;
        const auto end = std::to_chars(digits, digits + sizeof digits, shownLap).ptr;
        element.Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        element.Put(lines.lap.close);
        if (entry.m_bManual) {
            element.Put(lines.manual);
        } else {
            const double seconds = static_cast<double>(entry.m_lapTicks) / m_ticksPerSecond;
            lapTime.clear();
            AppendElapsed(lapTime, seconds, 3);
            speed.clear();
            AppendSpeedText(speed, m_trackLength, seconds);
            element.Put(lines.lapTime.open);
            element.Put(lapTime);
            element.Put(lines.lapTime.close);
            element.Put(lines.speed.open);
            element.Put(speed);
            element.Put(lines.speed.close);
        }
        element.Put(lines.close);
    }
}
