/*
 * Turns a Quick Add choice into a manual crossing: the entry is looked up and remembered under the
 * race-data lock, and the insertion follows once that lock is released.
 */
#include "core/quickadd.h"

#include "core/crossingedits.h"
#include "engine/racedata.h"

#include <mutex>

AddDriverOutcome AddDriverCrossing(CRaceData &race, int assignmentIndex, int row, std::int32_t &txId)
{
    {
        std::lock_guard lock(race.Mutex());
        if (assignmentIndex < 0 || static_cast<std::size_t>(assignmentIndex) >= race.m_assignments.size())
            return AddDriverOutcome::NoSuchEntry;
        txId = race.m_assignments[static_cast<std::size_t>(assignmentIndex)].m_txId;
        race.m_lastQuickAddTx = static_cast<std::uint32_t>(txId);
        if (race.m_crossings.empty())
            return AddDriverOutcome::EmptyLog;
    }
    // Works from the copy in txId, so the assignment list is not read outside the lock.
    return InsertManualCrossing(race, row, txId) ? AddDriverOutcome::Inserted : AddDriverOutcome::NotInserted;
}
