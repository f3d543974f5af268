// The full rescore: after the operator changes the past (flags of logged crossings, manual
// crossings, deletions, markers, assignments, scoring options, a results file read), every
// racer's scoring is cleared where he stands and the whole log is scored again in log order,
// each entry by the rule of lap counting that live scoring uses, under the flags stored in it.
// Places are never frozen: each counted lap places its racer.

#include "engine/racedata.h"

#include <algorithm>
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
    RebuildQualifyingOrder();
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

    // Every racer of the standings stands where he stood, his figures cleared; until his first
    // crossing of the log comes up he has none.
    const POSITION position = StandingsPosition(crossing.m_txId);
    if (position && m_racers.At(position).m_crossingCount > 0) {
        RacerRecord &racer = m_racers.At(position);
        CountCrossing(crossing, racer, hasBackup, ScoringPass::Rescore(index));
        // Every racer's laps change only when he counts a lap, right before he is placed, and
        // every racer starts the rescore with none, so the others stand in order of laps; in
        // time order none of them has a last counted crossing later than this one, so only
        // laps decide.
        if (crossing.m_bCounted)
            PlaceInStandings(position,
                             m_trail && m_trail->inTimeOrder && m_rescorePlacesFromOwnPlace);
        return;
    }

    // A racer's first crossing, scored on a copy: a deleted one makes no racer (a racer of the
    // standings stays as without a crossing). A racer without an entry is made from his
    // assignment and joins the standings at the end.
    RacerRecord racer;
    if (position)
        racer = m_racers.At(position);
    else if (assignment)
        racer.TakeAssignment(*assignment);
    else
        racer.m_txId = crossing.m_txId;
    CountCrossing(crossing, racer, hasBackup, ScoringPass::Rescore(index));
    if (crossing.m_bDeleted)
        return;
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
