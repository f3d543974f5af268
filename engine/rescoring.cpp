// The full rescore: after the operator changes the past (flags of logged crossings, manual
// crossings, deletions, markers, assignments, scoring options, a results file read), every
// racer's scoring is cleared and the whole log is scored again in log order. The rules are
// twins of live scoring that take the flag state from the bytes stored in each crossing.

#include "engine/options.h"
#include "engine/racedata.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

// The walk's memory of the entries before the one being rescored. Entries before it never move
// again (a removed backup duplicate only shifts the entries after it), so their indices hold.
struct CRaceData::RescoreTrail
{
    struct Assigned
    {
        const TxAssignment *assignment;
        bool hasBackup;
    };

    std::size_t position = 0; // the index of the entry being rescored
    // The latest time of a racer's crossing rescored so far, and whether every one came no
    // earlier than those before it.
    std::int64_t latestTime = std::numeric_limits<std::int64_t>::min();
    bool inTimeOrder = true;
    std::unordered_map<std::int32_t, Assigned> assignments;
    std::unordered_map<std::int32_t, POSITION> racers;
    LogIndex entriesBefore; // of the entries before the one being rescored

    // The first entry of the list whose primary or backup transponder is the id wins, its
    // primary compared first, as the assignment lookup does.
    explicit RescoreTrail(const AssignmentList &list)
    {
        for (const TxAssignment &entry : list) {
            assignments.try_emplace(entry.m_txId, Assigned{&entry, entry.m_backupTxId != 0});
            if (entry.m_backupTxId != 0)
                assignments.try_emplace(entry.m_backupTxId, Assigned{&entry, true});
        }
    }
};

namespace {

// Clears what the rescore derives from the log; the racer's identity, adjustment, notes and
// the marks that only live scoring keeps stay.
void ClearScoring(RacerRecord &racer, bool clearNames)
{
    racer.m_laps = 0;
    racer.m_countedLaps = 0;
    racer.m_bestLapNo = 0;
    racer.m_startFlag = 0;
    racer.m_validCrossings = 0;
    racer.m_crossingCount = 0;
    racer.m_lapTimeSum = 0;
    racer.m_totalTime = 0;
    racer.m_lastCountedTime = 0;
    racer.m_firstCountedTime = 0;
    racer.m_lastRawTime = 0;
    racer.m_bestLap = 0;
    racer.m_secondBestLap = 0;
    racer.m_slowestLap = 0;
    racer.m_elapsedSum = 0;
    racer.m_bFinished = 0;
    if (clearNames) {
        racer.m_carNo.clear();
        racer.m_fullName.clear();
        racer.m_firstName.clear();
        racer.m_lastName.clear();
    }
}

std::uint32_t LapOf(const RacerRecord &racer, const CrossingRecord &crossing)
{
    return racer.m_countedLaps + static_cast<std::uint32_t>(crossing.m_markerOffset);
}

} // namespace

void CRaceData::Rescore(bool clearNames)
{
    std::lock_guard lock(m_mutex);
    m_highestLap = 0;
    m_leaderPasses = 0;
    m_markerCount = 0;
    m_bFinish = 0;
    m_raceStartTicks = 0;

    for (std::size_t i = 0; i < m_racers.GetCount(); ++i)
        ClearScoring(m_racers[i], clearNames);
    // Cleared names are taken again at once: an edit must never leave the standings without
    // the car numbers and names that the assignments give.
    if (clearNames)
        RefreshRacerNames();
    m_lapLeaders.clear();

    RescoreTrail trail(m_assignments);
    for (std::size_t i = m_racers.GetCount(); i-- > 0;)
        trail.racers[m_racers[i].m_txId] = m_racers.FindIndex(i);
    m_trail = &trail;
    struct TrailEnd
    {
        RescoreTrail *&trail;
        ~TrailEnd() { trail = nullptr; }
    } trailEnd{m_trail};

    for (std::size_t i = 0; i < m_crossings.size();) {
        trail.position = i;
        CrossingRecord entry = m_crossings[i];
        if (entry.m_txId == kCounterMarkerTx) {
            ++m_markerCount;
        } else {
            entry.m_markerOffset = static_cast<std::int32_t>(m_markerCount);
            if (entry.m_txId == kFinishMarkerTx) {
                // Everything logged after the flag is scored as after the finish.
                m_bFinish = 1;
            } else {
                RescoreCrossing(entry, i);
                if (entry.m_bCounted && entry.m_lap > m_highestLap)
                    m_highestLap = entry.m_lap;
                if (entry.m_bBackupDup) {
                    // The same passing read from the racer's other transponder leaves the log;
                    // the entry that moves up into its place is scored next.
                    m_crossings.erase(m_crossings.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                RecordLapLeader(entry);
                MarkNewLeader(entry);
                m_crossings[i] = entry;
            }
        }
        // Markers are entries of the history too: one inserted under caution carries its flag.
        trail.entriesBefore.Appended(m_crossings[i], i);
        ++i;
    }
    // What the walk has seen is the live scoring's index of the log from now on.
    m_logIndex = std::move(trail.entriesBefore);
    ++m_logChanges;

    // The official order stays; its entries take the racers' new figures.
    for (std::size_t i = 0; i < m_officialList.GetCount(); ++i) {
        const POSITION racer = m_racers.FindPosition(m_officialList[i].m_txId);
        if (racer)
            m_officialList[i] = m_racers.GetAt(racer);
    }
}

void CRaceData::RescoreCrossing(CrossingRecord &crossing, std::size_t index)
{
    crossing.m_bCounted = 0;
    crossing.m_bMinTimeOk = 0;
    crossing.m_bMinPowerOk = 0;
    crossing.m_bBackupDup = 0;
    crossing.m_lap = 0;
    // What the finish deleted is derived again from where the flag stands now.
    if (crossing.m_bFinishDeleted) {
        crossing.m_bDeleted = 0;
        crossing.m_bFinishDeleted = 0;
    }

    if (m_trail) {
        m_trail->inTimeOrder = m_trail->inTimeOrder && crossing.m_time >= m_trail->latestTime;
        m_trail->latestTime = std::max(m_trail->latestTime, crossing.m_time);
    }

    bool hasBackup = false;
    const TxAssignment *assignment = AssignmentOf(crossing.m_txId, hasBackup);
    if (assignment && hasBackup)
        crossing.m_txId = assignment->m_txId;

    const POSITION position = StandingsPosition(crossing.m_txId);
    // A racer kept from before the rescore has no crossing yet until his first one comes up:
    // that one is scored as the first crossing of a new racer, as live scoring and the results
    // file reader score it.
    if (!position || m_racers.At(position).m_crossingCount == 0) {
        RacerRecord racer;
        if (position)
            racer = m_racers.At(position);
        else if (assignment)
            racer.TakeAssignment(*assignment);
        else
            racer.m_txId = crossing.m_txId;
        ScoreFirstCrossing(crossing, racer);
        // A deleted first crossing makes no racer.
        if (crossing.m_bDeleted)
            return;
        if (crossing.m_bCounted)
            racer.m_laps = LapOf(racer, crossing) + static_cast<std::uint32_t>(racer.m_adjust);
        POSITION placed = position;
        if (placed) {
            m_racers.SetAt(placed, racer);
        } else {
            placed = m_racers.AddTail(racer);
            if (m_trail)
                m_trail->racers[racer.m_txId] = placed;
        }
        if (crossing.m_bCounted)
            PlaceInStandings(placed);
        return;
    }

    RacerRecord &racer = m_racers.At(position);
    // Racers cleared by the rescore have no last crossing yet, so no window to test.
    if (hasBackup && racer.m_lastRawTime != 0 &&
        std::llabs(crossing.m_time - racer.m_lastRawTime) < BackupIntervalTicks())
        crossing.m_bBackupDup = 1;
    racer.m_lastRawTime = crossing.m_time;
    racer.m_crossingCount += 1;

    std::int64_t lapTime = 0;
    if (crossing.PowerByte() >= m_minPower) {
        crossing.m_bMinPowerOk = 1;
        if (racer.m_countedLaps > 0) {
            lapTime = crossing.m_time - racer.m_lastCountedTime;
            crossing.m_bMinTimeOk = lapTime >= MinLapTicks();
        } else {
            crossing.m_bMinTimeOk = 1;
        }
    }
    // A finished racer's later crossing is deleted; as such it is not valid either, so that a
    // second rescore finds what the first one did.
    if (m_bFinish == 1 && racer.m_bFinished)
        DeleteAfterFinish(crossing);
    if (IsValidCrossingAt(crossing))
        racer.m_validCrossings += 1;

    if (!CanCountLapAt(crossing, racer, index)) {
        crossing.m_prevTime = LapStartOf(racer, crossing);
        if (crossing.m_bCaution)
            racer.m_lastCountedTime = crossing.m_time; // the lap after a caution starts here
        crossing.m_lap = LapOf(racer, crossing);
        return;
    }

    if (m_raceStartTicks == 0)
        m_raceStartTicks = RaceStartFor(crossing);
    if (racer.m_countedLaps == 0)
        racer.m_firstCountedTime = crossing.m_time;

    // The first crossing after a caution or a restart only starts the racer's next lap.
    const bool firstAfterCaution = !crossing.m_bForceCount && !crossing.m_bCaution &&
                                   !crossing.m_bCautionScore && !crossing.m_bRestart &&
                                   !m_bCountFirstCrossOnGreen &&
                                   CautionSinceLastCrossingAt(crossing.m_txId, index);
    const bool firstAfterRestart = !m_bCountFirstCrossOnGreen && !m_bCountRestart &&
                                   IsFirstAfterRestartAt(crossing.m_txId, index);
    if (firstAfterCaution || firstAfterRestart) {
        crossing.m_prevTime = LapStartOf(racer, crossing);
        racer.m_lastCountedTime = crossing.m_time;
        crossing.m_lap = LapOf(racer, crossing);
        if (crossing.m_lap == 0) {
            // A racer without laps: this crossing is his start.
            crossing.m_bCounted = 1;
            crossing.m_lap = 1;
            racer.m_countedLaps += 1;
            racer.m_laps = LapOf(racer, crossing) + static_cast<std::uint32_t>(racer.m_adjust);
            PlaceInStandings(position);
        }
        return;
    }

    crossing.m_prevTime = LapStartOf(racer, crossing);
    racer.m_countedLaps += 1;
    crossing.m_lap = LapOf(racer, crossing);
    racer.m_totalTime = crossing.m_time - m_raceStartTicks;
    racer.m_lapTimeSum += lapTime;
    if (m_bFinish == 1 && !racer.m_bFinished)
        racer.m_bFinished = 1;
    racer.RecordLapTime(lapTime);
    if (racer.m_lastCountedTime > 0)
        racer.m_elapsedSum += crossing.m_time - racer.m_lastCountedTime;
    racer.m_lastCountedTime = crossing.m_time;
    crossing.m_bCounted = 1;

    racer.m_laps = LapOf(racer, crossing) + static_cast<std::uint32_t>(racer.m_adjust);
    // Every racer's laps change only here, right before he is placed, and every racer starts
    // the rescore with none, so the others stand in order of laps; in time order none of them
    // has a last counted crossing later than this one, so only laps decide.
    PlaceInStandings(position, m_trail && m_trail->inTimeOrder && m_rescorePlacesFromOwnPlace);
}

bool CRaceData::CanCountLapAt(const CrossingRecord &crossing, const RacerRecord &racer,
                              std::size_t) const
{
    if (crossing.m_bBackupDup || !crossing.m_bMinTimeOk || !crossing.m_bMinPowerOk ||
        crossing.m_bDeleted)
        return false;
    if (crossing.m_bCaution && !crossing.m_bCautionScore)
        return false;
    if (crossing.m_bRestart && !m_bCountRestart)
        return false;
    if (crossing.m_bPreStart)
        return false;
    return !(m_bFinish == 1 && racer.m_bFinished);
}

int CRaceData::IsValidCrossingAt(const CrossingRecord &crossing) const
{
    return IsValidCrossing(crossing);
}

bool CRaceData::IsCautionEntry(const CrossingRecord &entry) const
{
    return entry.m_bCaution || (entry.m_bCautionScore && m_raceToYellow != 0);
}

// Walking back from the entry before the index, a caution entry met before (or at) the
// racer's own previous entry means a caution came since he last crossed.
bool CRaceData::CautionSinceLastCrossingAt(std::int32_t txId, std::size_t index) const
{
    if (m_crossings[index].m_bForceCount)
        return false;
    const std::optional<std::size_t> caution = LastCautionBefore(index);
    if (!caution)
        return false;
    const std::optional<std::size_t> previous = LastEntryOf(txId, index);
    return !previous || *caution >= *previous;
}

bool CRaceData::IsFirstAfterRestartAt(std::int32_t txId, std::size_t index) const
{
    const CrossingRecord &current = m_crossings[index];
    if (current.m_bForceCount)
        return false;
    const std::optional<std::size_t> previous = LastEntryOf(txId, index);
    if (!previous || !m_crossings[*previous].m_bRestart)
        return false;
    // A manual crossing after a restart is re-timed only while the leader has not yet
    // completed a lap since the racer's restart crossing.
    const int bound = current.m_bManual ? 0 : 1;
    int leaderLaps = 0;
    for (std::size_t i = index - 1; i > *previous; --i) {
        const CrossingRecord &entry = m_crossings[i];
        if (!entry.m_bRestart && LeadsItsLap(entry) && ++leaderLaps > bound)
            return false;
    }
    return true;
}

const TxAssignment *CRaceData::AssignmentOf(std::int32_t txId, bool &hasBackup) const
{
    if (m_trail) {
        const auto found = m_trail->assignments.find(txId);
        hasBackup = found != m_trail->assignments.end() && found->second.hasBackup;
        return found == m_trail->assignments.end() ? nullptr : found->second.assignment;
    }
    hasBackup = false;
    for (const TxAssignment &entry : m_assignments) {
        if (entry.m_txId == txId) {
            hasBackup = entry.m_backupTxId != 0;
            return &entry;
        }
        if (entry.m_backupTxId != 0 && entry.m_backupTxId == txId) {
            hasBackup = true;
            return &entry;
        }
    }
    return nullptr;
}

POSITION CRaceData::StandingsPosition(std::int32_t txId) const
{
    if (m_trail) {
        const auto found = m_trail->racers.find(txId);
        return found == m_trail->racers.end() ? POSITION() : found->second;
    }
    return m_racers.FindPosition(txId);
}

std::optional<std::size_t> CRaceData::LastEntryOf(std::int32_t txId, std::size_t index) const
{
    if (m_trail && m_trail->position == index)
        return m_trail->entriesBefore.NewestOf(txId);
    for (std::size_t i = index; i-- > 0;)
        if (m_crossings[i].m_txId == txId)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> CRaceData::LastCautionBefore(std::size_t index) const
{
    if (m_trail && m_trail->position == index)
        return m_trail->entriesBefore.NewestCaution(m_raceToYellow != 0);
    for (std::size_t i = index; i-- > 0;)
        if (IsCautionEntry(m_crossings[i]))
            return i;
    return std::nullopt;
}
