/*
 * Builds a counted crossing entered by hand and puts it into the race log, holding the race mutex
 * from the look at the log to the insertion.
 */
#include "ui/core/manualcrossing.h"

#include "engine/options.h"
#include "engine/racedata.h"

#include <mutex>

CrossingRecord ManualCrossing(std::int32_t txId, const CrossingRecord &placedBy)
{
    // Fields not set here keep their value-initialised state until the caller fills them.
    CrossingRecord crossing{};
    crossing.m_txId = txId;
    crossing.m_bManual = 1;
    crossing.m_bCounted = 1;
    crossing.m_bPreStart = placedBy.m_bPreStart;
    crossing.m_bCaution = placedBy.m_bCaution;
    crossing.m_bCautionScore = placedBy.m_bCautionScore;
    crossing.m_bRestart = placedBy.m_bRestart;
    return crossing;
}

bool InsertManualCrossing(CRaceData &race, std::int32_t txId, int row)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    // With an empty log, row 1 would pass for the row after the last entry, and log.back() would
    // have no entry to return.
    if (log.empty())
        return false;
    const std::int64_t second = g_TicksPerSecond;
    const auto count = static_cast<int>(log.size());
    if (row >= 1 && row <= count) {
        const CrossingRecord &entry = log[static_cast<std::size_t>(row) - 1];
        CrossingRecord crossing = ManualCrossing(txId, entry);
        crossing.m_hits = 255;
        crossing.m_power = 200;
        crossing.m_markerOffset = entry.m_markerOffset;
        RacerRecord racer;
        // A racer with 4 valid crossings gets lap 5; one who is not found gets lap 1.
        crossing.m_lap = race.m_racers.FindRacer(racer, txId)
                             ? static_cast<std::uint32_t>(racer.m_validCrossings + 1)
                             : 1;
        // Entries at 1000 and 3000 put the new crossing at 2000.
        crossing.m_time = row >= 2 ? (entry.m_time + log[static_cast<std::size_t>(row) - 2].m_time) / 2
                                   : entry.m_time - second;
        // The insertion can move the log's storage and leave entry dangling, so everything needed
        // from it is copied before.
        log.insert(log.begin() + (row - 1), crossing);
    } else if (row == count + 1) {
        const CrossingRecord &last = log.back();
        CrossingRecord crossing = ManualCrossing(txId, last);
        crossing.m_hits = 200;
        crossing.m_power = 0;
        crossing.m_time = last.m_time + second;
        log.push_back(crossing);
    } else {
        return false;
    }
    return true;
}
