#include "core/flaglogedits.h"

#include "engine/racedata.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>

namespace {

RacerRecord *RacerOf(CRaceData &race, const CrossingRecord &crossing)
{
    const POSITION position = race.m_racers.FindPosition(crossing.m_txId);
    return position ? &race.m_racers.At(position) : nullptr;
}

// A crossing of the caution's partial lap is put under caution, the operator's from now on
// (not the freeze under yellow), and keeps every other mark, the finish's deletion too: the
// rescore that follows derives it again from where the racer finishes now, and a START after
// the finish still takes it back.
void TagCaution(CrossingRecord &entry)
{
    entry.m_bCaution = 1;
    entry.m_bYellowFrozen = 0;
}

// The oldest entry a walk back through the log re-tags, told to the log when the walk ends.
class TaggedFrom
{
public:
    explicit TaggedFrom(CRaceData &race) : m_race(race) {}
    ~TaggedFrom()
    {
        if (m_oldest)
            m_race.LogChangedFrom(*m_oldest);
    }
    TaggedFrom(const TaggedFrom &) = delete;
    TaggedFrom &operator=(const TaggedFrom &) = delete;

    void Note(CrossingArray::reverse_iterator entry)
    {
        m_oldest = static_cast<std::size_t>(std::prev(entry.base()) - m_race.m_crossings.begin());
    }

private:
    CRaceData &m_race;
    std::optional<std::size_t> m_oldest;
};

// Walks back from the newest crossing over the racers' crossings as far as the lap leader's,
// handing each to tag (with whether it is the leader's) until tag says to stop: true, but for
// a walk that met the start or a restart before the leader's lap, which gives whether it
// tagged any.
template <typename Tag>
bool TagBackToLapLeader(CRaceData &race, std::size_t end, Tag tag)
{
    CrossingArray &log = race.m_crossings;
    bool tagged = false;
    TaggedFrom taggedFrom(race);
    for (auto entry = std::make_reverse_iterator(log.begin() + static_cast<std::ptrdiff_t>(end));
         entry != log.rend(); ++entry) {
        if (!RacerOf(race, *entry))
            continue;
        // The start or restart comes before the leader's lap: the crossings since are tagged,
        // and the standings must follow them.
        if (entry->m_bRestart || entry->m_bPreStart)
            return tagged;
        taggedFrom.Note(entry);
        const bool leads = race.IsLapLeaderCrossing(*entry);
        if (!tag(*entry, leads))
            break;
        tagged = true;
        if (leads)
            break;
    }
    return true;
}

} // namespace

bool RemoveNewestFinishMarker(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    for (auto entry = log.end(); entry != log.begin();) {
        --entry;
        if (entry->m_txId == kFinishMarkerTx) {
            const auto at = static_cast<std::size_t>(entry - log.begin());
            log.erase(entry);
            race.LogRemoved(at);
            return true;
        }
    }
    return false;
}

bool TagCautionLaps(CRaceData &race, std::optional<std::size_t> before)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const std::size_t end = std::min(before.value_or(log.size()), log.size());
    if (end == 0 || race.m_racers.IsEmpty())
        return true;
    if (log[end - 1].m_bCaution || log[end - 1].m_bRestart)
        return false;
    return TagBackToLapLeader(race, end, [](CrossingRecord &entry, bool leads) {
        if (!leads && entry.m_bCaution)
            return false;
        TagCaution(entry);
        if (!leads)
            entry.m_bCautionScore = 0;
        return true;
    });
}

std::size_t KeyPlaceBefore(CRaceData &race, std::uint32_t madeAfterFrom)
{
    std::lock_guard lock(race.Mutex());
    const CrossingArray &log = race.m_crossings;
    // The crossings made after the key are the newest; the entries without a decoder sequence
    // among them (markers, crossings entered by hand) were put after it too.
    std::size_t place = log.size();
    for (std::size_t i = log.size(); i-- > 0;) {
        const std::uint32_t sequence = log[i].m_seq;
        if (sequence != 0 && sequence < madeAfterFrom)
            return i + 1;
        if (sequence != 0)
            place = i;
    }
    return place;
}

bool TagRedFlagLaps(CRaceData &race, std::optional<std::size_t> before)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const std::size_t end = std::min(before.value_or(log.size()), log.size());
    if (end == 0 || race.m_racers.IsEmpty())
        return true;
    const CrossingRecord &newest = log[end - 1];
    if (newest.m_bRestart || newest.m_bCaution || newest.m_bPreStart)
        return false;
    return TagBackToLapLeader(race, end, [](CrossingRecord &entry, bool) {
        entry.m_bRestart = 1;
        return true;
    });
}
