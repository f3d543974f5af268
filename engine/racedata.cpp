/*
 * Holds the basic operations on the shared race state: tick conversions, the flag state, the
 * reset, the lookup of racers and assignments, and the lists made from the standings. m_racers is
 * the standings order, m_sortedRacers holds copies in qualifying order, and the official and
 * display lists are copied from these. Copies do not follow later changes, so in qualifying the
 * order must be current before the official list is built, and the official list before a display
 * list of mode 2. Some methods lock m_mutex themselves; others, such as RefreshRacerNames and
 * PlaceInStandings, do not.
 */
#include "engine/racedata.h"

#include "engine/options.h"

#include <algorithm>
#include <mutex>

CRaceData::CRaceData() : m_mutex(GetNamedMutex(kRaceDataMutexName)) {}

CRaceData::~CRaceData() = default;

std::int64_t CRaceData::MinLapTicks() const
{
    // Widened before multiplying: 70000 seconds at 65536 ticks are 4587520000, more than 32 bits
    // hold.
    return static_cast<std::int64_t>(m_minLapSeconds) * g_TicksPerSecond;
}

std::int64_t CRaceData::BackupIntervalTicks() const
{
    return static_cast<std::int64_t>(m_backupIntervalSec) * g_TicksPerSecond;
}

FlagState CRaceData::GetFlagState() const
{
    // Not timing outranks the finish, and both outrank the flags below.
    if (!m_bTiming)
        return FlagState::Stopped;
    if (m_bFinish)
        return FlagState::Finish;
    // Each state below needs its flag alone; with none set, or two at once, the result is Green.
    const bool preStart = m_bPreStart, caution = m_bCaution, cautionScore = m_bCautionScore,
               redFlag = m_bRedFlag;
    if (preStart && !caution && !cautionScore && !redFlag)
        return FlagState::PreStart;
    if (caution && !preStart && !cautionScore && !redFlag)
        return FlagState::Caution;
    if (cautionScore && !preStart && !caution && !redFlag)
        return FlagState::CautionScore;
    if (redFlag && !preStart && !caution && !cautionScore)
        return FlagState::RedFlag;
    return FlagState::Green;
}

void CRaceData::Reset()
{
    std::lock_guard lock(m_mutex);
    m_recoverToSeq = 0;
    m_nextSeq = 0;
    m_loggedSeq = 0;
    m_lacksFromSeq = 0;
    m_bCaution = 0;
    m_bRedFlag = 0;
    m_bTiming = 0;
    m_highestLap = 0;
    m_leaderPasses = 0;
    m_startTimeDec = 0.0;
    m_elapsed = 0.0;
    m_startTime = 0.0;
    m_finishTime = 0.0;
    m_bSignRefreshed = 0;
    m_markerCount = 0;
    m_raceStartTicks = 0;
    m_lastQuickAddTx = 0;
    m_bWhiteShown = 0;
    m_b2ToGoShown = 0;
    m_racers.RemoveAll();
    m_sortedRacers.RemoveAll();
    m_officialList.RemoveAll();
    m_displayList.RemoveAll();
    m_crossings.clear();
    m_setAside.Clear();
    m_flagKeys.Clear();
    m_lapLeaders.clear();
    // Comes after the log is cleared, so that the index describes an empty log.
    m_logIndex.Rebuild(m_crossings);
    LogChangedFrom(0);
}

void CRaceData::RestoreAssignments()
{
    m_strClass = m_strSavedClass;
    // A copy, so the saved list stays available for another restore.
    m_assignments = m_savedAssignments;
}

void CRaceData::RefreshRacerNames()
{
    // The loop header does not advance: after a removal at i the next racer stands there and needs
    // his turn too.
    for (std::size_t i = 0; i < m_racers.GetCount();) {
        TxAssignment assignment;
        if (!FindAssignment(m_racers[i].m_txId, assignment)) {
            ++i;
            continue;
        }
        // A racer seen under his backup transponder before the list named it is the racer of
        // his primary one: the two become one, standing where the first of them stood, as if
        // the list had been in place when they crossed. The rescore that follows a take-over
        // scores both transponders' crossings under the primary id.
        const POSITION twin = m_racers.FindPosition(assignment.m_txId);
        const int twinIndex = twin ? m_racers.IndexOf(twin) : -1;
        if (twinIndex >= 0 && static_cast<std::size_t>(twinIndex) != i) {
            // The higher index is the one removed, so the kept racer's index stays valid.
            const std::size_t kept = std::min(i, static_cast<std::size_t>(twinIndex));
            const std::size_t gone = std::max(i, static_cast<std::size_t>(twinIndex));
            // Merged before the removal, while the other record still exists.
            m_racers[kept].TakeOver(m_racers[gone]);
            m_racers.RemoveAt(m_racers.FindIndex(gone));
            // With i = 5 and the twin at 2, racer 5 went into 2 and the next one now stands at 5.
            // With the twin at 8, i is the kept racer and takes the assignment below.
            if (gone == i)
                continue;
        }
        m_racers[i].TakeAssignment(assignment);
        ++i;
    }
    // The qualifying order holds copies of the racers: they take their new transponders and
    // names.
    RebuildQualifyingOrder();
}

void CRaceData::BuildDisplayList(int mode)
{
    std::lock_guard lock(m_mutex);
    m_displayList.RemoveAll();
    // Mode 1 takes the qualifying order and mode 2 the official list; any other value copies the
    // whole standings, racers without a valid crossing included.
    if (mode == 1) {
        for (const RacerRecord &racer : m_sortedRacers)
            if (racer.m_validCrossings > 0)
                m_displayList.AddTail(racer);
    } else if (mode == 2) {
        for (const RacerRecord &racer : m_officialList)
            if (racer.m_validCrossings > 0)
                m_displayList.AddTail(racer);
    } else {
        m_displayList = m_racers;
    }
}

void CRaceData::BuildOfficialList(bool continuePastUntimed)
{
    std::lock_guard lock(m_mutex);
    m_officialList.RemoveAll();
    if (m_bQualify) {
        for (const RacerRecord &racer : m_sortedRacers)
            if (racer.m_validCrossings > 0)
                m_officialList.AddTail(racer);
        return;
    }
    for (const RacerRecord &racer : m_racers) {
        // For standings of A, B, an untimed racer and C, the list is A, B, C with
        // continuePastUntimed and A, B without it.
        if (racer.m_validCrossings > 0)
            m_officialList.AddTail(racer);
        else if (!continuePastUntimed)
            break;
    }
}

// A new racer goes to the end of the standings with only his transponder set. place is counted
// from 1 and written only when the racer was already there.
POSITION CRaceData::FindOrAddRacer(std::int32_t txId, int *place)
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_racers.GetCount(); ++i) {
        if (m_racers[i].m_txId == txId) {
            if (place)
                *place = static_cast<int>(i) + 1;
            return m_racers.FindIndex(i);
        }
    }
    RacerRecord racer;
    racer.m_txId = txId;
    return m_racers.AddTail(racer);
}

int CRaceData::FindAssignment(std::int32_t txId, TxAssignment &assignment,
                              std::uint8_t *hasBackup) const
{
    const TxAssignment *entry = AssignmentOfTransponder(txId, hasBackup);
    // Without a match the caller's assignment is left as it was.
    if (!entry)
        return 0;
    assignment = *entry;
    return 1;
}

const TxAssignment *CRaceData::AssignmentOfTransponder(std::int32_t txId, std::uint8_t *hasBackup) const
{
    // Cleared first, so that it reads 0 when no entry is found.
    if (hasBackup)
        *hasBackup = 0;
    bool byBackup = false;
    const TxAssignment *entry = m_assignments.Find(txId, byBackup);
    // A backup id of 0 is "no backup": transponder 0 is nobody's backup.
    if (entry && hasBackup)
        *hasBackup = byBackup || entry->m_backupTxId != 0;
    return entry;
}

POSITION CRaceData::FindOfficialPosition(std::int32_t txId) const
{
    return m_officialList.FindPosition(txId);
}

void CRaceData::PlaceInStandings(POSITION position, bool fromOwnPlace)
{
    if (fromOwnPlace)
        m_racers.MoveBeforeFromOwnPlace(position, [](const RacerRecord &racer, const RacerRecord &other) {
            // Asks whether the other racer ranks behind the one being moved, hence the order of
            // the arguments.
            return RanksBehind(RankOf(other), RankOf(racer));
        });
    else
        m_racers.MoveBeforeFirstRankedBehind(position);
}
