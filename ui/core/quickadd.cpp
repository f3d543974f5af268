/*
 * Puts a hand-made crossing into the log at a grid row, for a transponder given directly or taken
 * from an entry of the assignment list.
 */
#include "ui/core/quickadd.h"

#include "engine/options.h"
#include "engine/racedata.h"

#include <mutex>

namespace {

CrossingRecord ManualCrossing(std::int32_t txId, const CrossingRecord &neighbour)
{
    CrossingRecord crossing{};
    crossing.m_txId = txId;
    crossing.m_bManual = 1;
    crossing.m_bCounted = 1;
    crossing.m_bPreStart = neighbour.m_bPreStart;
    crossing.m_bCaution = neighbour.m_bCaution;
    crossing.m_bCautionScore = neighbour.m_bCautionScore;
    crossing.m_bRestart = neighbour.m_bRestart;
    return crossing;
}

} // namespace

std::optional<std::size_t> InsertManualCrossingAt(CRaceData &race, std::int32_t txId, int row)
{
    std::lock_guard lock(race.Mutex());
    CrossingArray &log = race.m_crossings;
    const auto count = static_cast<int>(log.size());
    // Refusing an empty log here also protects the log.back() calls further down.
    if (count == 0 || row < 1 || row > count + 1)
        return std::nullopt;
    const std::int64_t second = g_TicksPerSecond;
    if (row == count + 1) {
        CrossingRecord crossing = ManualCrossing(txId, log.back());
        crossing.m_hits = 200;
        crossing.m_time = log.back().m_time + second;
        log.push_back(crossing);
        return log.size() - 1;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    const CrossingRecord &entry = log[index];
    CrossingRecord crossing = ManualCrossing(txId, entry);
    crossing.m_hits = 255;
    crossing.m_power = 200;
    crossing.m_markerOffset = entry.m_markerOffset;
    RacerRecord racer;
    crossing.m_lap = race.m_racers.FindRacer(racer, txId) ? static_cast<std::uint32_t>(racer.m_validCrossings + 1) : 1;
    // The first entry has none before it to average with, so its time less one second is used.
    crossing.m_time = index == 0 ? entry.m_time - second : (entry.m_time + log[index - 1].m_time) / 2;
    // The entry reference may dangle after this, so its values are used before.
    log.insert(log.begin() + static_cast<std::ptrdiff_t>(index), crossing);
    return index;
}

AddDriverOutcome AddDriverCrossing(CRaceData &race, int assignmentIndex, int row, std::int32_t &txId)
{
    {
        // The inner block releases the mutex before InsertManualCrossingAt locks it again.
        std::lock_guard lock(race.Mutex());
        if (assignmentIndex < 0 || static_cast<std::size_t>(assignmentIndex) >= race.m_assignments.size())
            return AddDriverOutcome::NoSuchEntry;
        // Set before the log is checked, so the caller has the transponder even when the outcome
        // is EmptyLog.
        txId = race.m_assignments[static_cast<std::size_t>(assignmentIndex)].m_txId;
        race.m_lastQuickAddTx = static_cast<std::uint32_t>(txId);
        if (race.m_crossings.empty())
            return AddDriverOutcome::EmptyLog;
    }
    // The optional is tested for holding a value, not for its number: an insertion at index 0
    // still counts as Inserted.
    return InsertManualCrossingAt(race, txId, row) ? AddDriverOutcome::Inserted : AddDriverOutcome::NotInserted;
}
