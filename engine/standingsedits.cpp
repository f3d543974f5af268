// The two small edits of the standings that need no rescore: re-placing one racer after the
// operator adjusted his laps, and marking every racer when a session starts.

#include "engine/raceengine.h"

#include <mutex>

namespace {

// The marker offset that the racer's laps carry: that of his last counted crossing.
std::uint32_t MarkerOffsetOf(const CrossingArray &log, std::int32_t txId)
{
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        if (entry->m_txId == txId && entry->m_bCounted)
            return static_cast<std::uint32_t>(entry->m_markerOffset);
    return 0;
}

} // namespace

void CRaceEngine::ResortRacer(std::int32_t txId)
{
    // One hold from the lookup to the re-sort, so that scoring cannot move or replace the
    // racer in between.
    std::lock_guard lock(m_race.Mutex());
    const POSITION position = m_race.FindOrAddRacer(txId);
    if (!position)
        return;
    RacerList &standings = m_race.m_racers;
    RacerRecord racer = standings.GetAt(position);
    // The laps keep the counter markers credited to the racer, as scoring gives them.
    racer.m_laps = racer.m_countedLaps + static_cast<std::uint32_t>(racer.m_adjust) +
                   MarkerOffsetOf(m_race.m_crossings, txId);
    standings.RemoveAt(position);
    POSITION placed;
    for (std::size_t i = 0; i < standings.GetCount() && !placed; ++i) {
        const RacerRecord &other = standings[i];
        if (other.m_laps < racer.m_laps ||
            (other.m_laps == racer.m_laps && other.m_totalTime > racer.m_totalTime))
            placed = standings.InsertBefore(standings.FindIndex(i), racer);
    }
    if (!placed)
        placed = standings.AddTail(racer);
    m_race.KeepInQualifyingOrder(placed);
    // A penalty given after STOP reaches the results the session saves and uploads.
    m_race.RefreshOfficialList();
}

void CRaceEngine::SetRacersStartFlag(std::int32_t value)
{
    std::lock_guard lock(m_race.Mutex());
    for (RacerRecord &racer : m_race.m_racers)
        racer.m_startFlag = value;
    for (RacerRecord &racer : m_race.m_sortedRacers)
        racer.m_startFlag = value;
}
