/*
 * Looks up, checks and changes the race data within one lock, so that a position or index found
 * still holds when the change is made. A failed check returns before anything is written.
 */
#include "ui/core/crossingedits.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "ui/core/manualcrossing.h"

#include <algorithm>
#include <mutex>

namespace {

// The crossing a lap by hand adds after the newest passing, counted, with the racer's next lap
// number.
CrossingRecord ManualLap(std::int32_t txId, const CrossingRecord &newest, const RacerRecord &racer)
{
    CrossingRecord lap = ManualCrossing(txId, newest);
    lap.m_time = newest.m_time + g_TicksPerSecond / 16;
    lap.m_hits = 255;
    lap.m_power = 200;
    lap.m_markerOffset = newest.m_markerOffset;
    // A racer with 7 valid crossings gets lap 8.
    lap.m_lap = static_cast<std::uint32_t>(racer.m_validCrossings + 1);
    return lap;
}

} // namespace

bool AddManualLap(CRaceData &race, std::int32_t txId)
{
    std::lock_guard lock(race.Mutex());
    const POSITION position = race.m_racers.FindPosition(txId);
    // Searches from the end of the log and passes over markers, so the time and flags come from a
    // real passing.
    const auto newest = std::find_if(race.m_crossings.rbegin(), race.m_crossings.rend(),
                                     [](const CrossingRecord &entry) { return !entry.IsMarker(); });
    if (!position || newest == race.m_crossings.rend())
        return false;
    race.m_crossings.push_back(ManualLap(txId, *newest, race.m_racers.GetAt(position)));
    return true;
}

std::optional<std::size_t> InsertCounterMarker(CRaceData &race, std::int64_t ticks)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (log.empty())
        return std::nullopt;
    CrossingRecord marker = MakeMarker(kCounterMarkerTx, ticks);
    std::size_t index = 0;
    // Entries at the same time stay ahead of the marker: with times 10, 20, 20, 30 a marker at 20
    // gets index 3 and takes its state from the entry at 30. At 40 the index is 4, and the
    // neighbour is the last entry.
    while (index < log.size() && log[index].m_time <= marker.m_time)
        ++index;
    const CrossingRecord &neighbour = log[std::min(index, log.size() - 1)];
    marker.m_bPreStart = neighbour.m_bPreStart;
    marker.m_bCaution = neighbour.m_bCaution;
    marker.m_bCautionScore = neighbour.m_bCautionScore;
    marker.m_bRestart = neighbour.m_bRestart;
    log.insert(log.begin() + static_cast<std::ptrdiff_t>(index), marker);
    return index;
}

DeleteResult DeleteCrossing(CRaceData &race, std::size_t index)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    if (index >= log.size())
        return DeleteResult::NoSuchEntry;
    CrossingRecord &entry = log[index];
    if (entry.IsMarker())
        return DeleteResult::IsMarker;
    if (entry.m_bManual) {
        // Later entries move down by one, so indexes a caller holds beyond this one no longer fit.
        log.erase(log.begin() + static_cast<std::ptrdiff_t>(index));
        return DeleteResult::Removed;
    }
    entry.m_bPreStart = entry.m_bCaution = entry.m_bCautionScore = entry.m_bRestart = 0;
    entry.m_bDeleted = 1;
    return DeleteResult::MarkedDeleted;
}

bool AdjustRacerLaps(CRaceData &race, CRaceEngine &engine, std::int32_t txId, std::int32_t adjust)
{
    {
        // The inner block lets go of the mutex before ResortRacer runs.
        std::lock_guard lock(race.Mutex());
        const POSITION position = race.m_racers.FindPosition(txId);
        if (!position)
            return false;
        race.m_racers.At(position).m_adjust = adjust;
    }
    engine.ResortRacer(txId);
    return true;
}
