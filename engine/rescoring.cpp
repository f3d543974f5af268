// The full rescore: after the operator changes the past (flags of logged crossings, manual
// crossings, deletions, markers, assignments, scoring options, a results file read), every
// racer's scoring is cleared where he stands and the whole log is scored again in log order,
// each entry by the rule of lap counting that live scoring uses, under the flags stored in it,
// and each flag key takes its effect on the racers where its moment falls among the entries.
// Places are never frozen: each counted lap places its racer.

#include "engine/racedata.h"
#include "engine/returningwalk.h"
#include "engine/transponderslots.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The walk's memory of the entries before the one being rescored, by transponder in dense
// slots: one probe of a small table for each entry of the log finds its assignment, its racer
// and his previous entry. Entries before the one being rescored never move again (a removed
// backup duplicate only shifts the entries after it), so their indices hold.
struct CRaceData::RescoreTrail
{
    static constexpr std::size_t kNoEntry = ~std::size_t(0);

    // What a transponder id read from the log is: its assignment, and the slot of the id it is
    // scored under (its primary id when it is a backup transponder).
    struct Read
    {
        const TxAssignment *assignment = nullptr;
        bool hasBackup = false;
        std::uint32_t scored = TransponderSlots::kNone; // found at its first use
    };
    // What the walk knows of an id that entries are logged under: its racer and newest entry.
    struct Logged
    {
        std::int32_t txId = 0;
        POSITION racer;
        std::size_t newest = kNoEntry;
        bool newestRestart = false;
        std::uint32_t markedAt = kNever; // the laps led when its racer last counted a lap
    };
    static constexpr std::uint32_t kNever = ~std::uint32_t(0);

    std::size_t position = 0; // the index of the entry being rescored
    const CrossingRecord *rescored = nullptr; // its copy, as the operator's commands left its flags
    std::uint32_t current = TransponderSlots::kNone; // the scored slot of that entry
    // The latest time of a racer's crossing rescored so far, and whether every one came no
    // earlier than those before it.
    std::int64_t latestTime = std::numeric_limits<std::int64_t>::min();
    bool inTimeOrder = true;
    TransponderSlots readSlots;
    std::vector<Read> reads;
    TransponderSlots loggedSlots;
    std::vector<Logged> logged;
    // The newest entries made under caution and under caution-score.
    std::size_t caution = kNoEntry;
    std::size_t cautionScore = kNoEntry;
    // The marks of a lap counted since the leader's, given to the racers when the walk ends
    // (clearing them on every racer at each lap led would walk the standings a lap): an id whose
    // racer counted since the last lap led (or the last key that cleared them) has it, and the
    // racer at the head then keeps what he had.
    std::uint32_t lapsLed = 0;
    std::optional<std::pair<std::int32_t, bool>> head;

    // The first entry of the list whose primary or backup transponder is the id wins, its
    // primary compared first, as the assignment lookup does; the first racer of the standings
    // with an id is his.
    RescoreTrail(const AssignmentList &list, const RacerList &racers)
        : readSlots(list.size() * 2), loggedSlots(racers.GetCount() + list.size())
    {
        for (const TxAssignment &entry : list) {
            Assign(entry.m_txId, Read{&entry, entry.m_backupTxId != 0});
            if (entry.m_backupTxId != 0)
                Assign(entry.m_backupTxId, Read{&entry, true});
        }
        for (std::size_t i = 0; i < racers.GetCount(); ++i) {
            Logged &id = LoggedAs(racers[i].m_txId);
            if (!id.racer)
                id.racer = racers.FindIndex(i);
        }
    }

    // The id of an entry about to be rescored; it becomes the current one.
    const Read &Enter(std::int32_t txId)
    {
        bool added = false;
        const std::uint32_t slot = readSlots.Add(txId, added);
        if (added)
            reads.push_back(Read{});
        Read &read = reads[slot];
        if (read.scored == TransponderSlots::kNone) {
            const std::int32_t scoredId = read.assignment && read.hasBackup ? read.assignment->m_txId : txId;
            read.scored = SlotLoggedAs(scoredId);
        }
        current = read.scored;
        return read;
    }
    // The entry at the index, as it stays in the log, follows those seen so far.
    void Appended(const CrossingRecord &entry, std::size_t at)
    {
        Logged &id = logged[current != TransponderSlots::kNone && logged[current].txId == entry.m_txId
                                ? current
                                : SlotLoggedAs(entry.m_txId)];
        id.newest = at;
        id.newestRestart = entry.m_bRestart != 0;
        if (entry.m_bCaution)
            caution = at;
        if (entry.m_bCautionScore)
            cautionScore = at;
        current = TransponderSlots::kNone;
        rescored = nullptr;
    }
    Logged &LoggedAs(std::int32_t txId) { return logged[SlotLoggedAs(txId)]; }
    // The current entry's racer counted a lap, or started one.
    void Counted()
    {
        if (current != TransponderSlots::kNone)
            logged[current].markedAt = lapsLed;
    }
    // A lap led, the racer at the head of the standings then: every other racer's mark goes.
    void LapLed(std::int32_t headTx)
    {
        head = std::pair{headTx, Marked(headTx)};
        ++lapsLed;
    }
    // A key cleared every racer's mark.
    void MarksCleared()
    {
        head.reset();
        ++lapsLed;
    }
    bool Marked(std::int32_t txId) const
    {
        const Logged *id = Find(txId);
        return (id && id->markedAt == lapsLed) || (head && head->first == txId && head->second);
    }
    // The slot of the id entries are logged under, when the walk has met it.
    const Logged *Find(std::int32_t txId) const
    {
        if (current != TransponderSlots::kNone && logged[current].txId == txId)
            return &logged[current];
        const std::uint32_t slot = loggedSlots.Find(txId);
        return slot == TransponderSlots::kNone ? nullptr : &logged[slot];
    }
    // The newest entry before the current one of the id, or made under caution (or caution-score
    // while racing to yellow).
    std::size_t NewestOf(std::int32_t txId) const
    {
        const Logged *id = Find(txId);
        return id ? id->newest : kNoEntry;
    }
    std::size_t NewestCaution(bool raceToYellow) const
    {
        if (raceToYellow && cautionScore != kNoEntry && (caution == kNoEntry || caution < cautionScore))
            return cautionScore;
        return caution;
    }
    // What the walk has seen of the log of the size is the live scoring's index of it.
    void GiveTo(LogIndex &index, std::size_t size) const
    {
        const auto found = [](std::size_t at) {
            return at == kNoEntry ? std::nullopt : std::optional<std::size_t>(at);
        };
        index.Restart(size, found(caution), found(cautionScore), logged.size());
        for (const Logged &id : logged)
            if (id.newest != kNoEntry)
                index.Note(id.txId, id.newest);
    }

private:
    void Assign(std::int32_t txId, Read read)
    {
        bool added = false;
        readSlots.Add(txId, added);
        if (added)
            reads.push_back(read);
    }
    std::uint32_t SlotLoggedAs(std::int32_t txId)
    {
        bool added = false;
        const std::uint32_t slot = loggedSlots.Add(txId, added);
        if (added)
            logged.push_back(Logged{txId, POSITION(), kNoEntry, false});
        return slot;
    }
};

namespace {

// Clears what the rescore derives from the log; the racer's identity, adjustment and notes
// stay.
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
    racer.m_bRaceToYellowSeen = 0;
    racer.m_bCountedSinceLeaderLap = 0;
    racer.m_lastPrimaryRead.reset();
    racer.m_lastBackupRead.reset();
    if (clearNames) {
        racer.m_carNo.clear();
        racer.m_fullName.clear();
        racer.m_firstName.clear();
        racer.m_lastName.clear();
    }
}

// Whether the rescored entry differs from the one logged in what the files and views show of
// it: everything but the new-leader mark, which only the rescore sets and nothing shows.
bool ShowsOtherwise(const CrossingRecord &rescored, CrossingRecord logged)
{
    logged.m_bNewLeader = rescored.m_bNewLeader;
    return !(rescored == logged);
}

} // namespace

void CRaceData::Rescore(bool clearNames)
{
    std::lock_guard lock(m_mutex);
    m_highestLap = 0;
    m_leaderPasses = 0;
    m_markerCount = 0;
    m_raceStartTicks = 0;
    // Set in the walk's own state, not in the session's byte, which the keys read meanwhile.
    bool finish = false;

    for (std::size_t i = 0; i < m_racers.GetCount(); ++i)
        ClearScoring(m_racers[i], clearNames);
    // Cleared names are taken again at once: an edit must never leave the standings without
    // the car numbers and names that the assignments give.
    if (clearNames)
        RefreshRacerNames();
    m_lapLeaders.clear();

    RescoreTrail trail(m_assignments, m_racers);
    m_trail = &trail;
    struct TrailEnd
    {
        RescoreTrail *&trail;
        ~TrailEnd() { trail = nullptr; }
    } trailEnd{m_trail};

    // The backup duplicates set aside before stand in their places again, to be judged anew, in
    // the one walk of the log.
    ReturningWalk walk(m_crossings, m_setAside.TakeAll(m_crossings));

    // Each key takes its effect before the first entry made after it, on the entries before.
    const std::vector<FlagTimeline::Entry> &keys = m_flagKeys.Entries();
    auto nextKey = keys.begin();
    const auto momentOfNext = [&] {
        return nextKey != keys.end() ? nextKey->moment : std::numeric_limits<std::int64_t>::max();
    };
    std::int64_t nextMoment = momentOfNext();
    const auto keysBefore = [&](std::int64_t time, std::size_t end) {
        for (; nextMoment < time; nextMoment = momentOfNext()) {
            const FlagKey key = (nextKey++)->key;
            MarkRacersForKey(key, end);
            if (key == FlagKey::Green || key == FlagKey::Finish)
                trail.MarksCleared();
        }
    };

    // The log is walked in place: an entry kept is written back where it now stands, after the
    // backup duplicates set aside before it, and the tail they leave is cut at the end; a marker
    // stays as it stands.
    std::size_t firstChanged = kNoLogChange;
    bool wasSetAside = false;
    for (const CrossingRecord *logged; (logged = walk.Next(wasSetAside)) != nullptr;) {
        const std::size_t kept = walk.Kept();
        trail.position = kept;
        CrossingRecord entry = *logged;
        const CrossingRecord *stays = logged;
        keysBefore(entry.m_time, kept);
        if (entry.m_txId == kCounterMarkerTx) {
            ++m_markerCount;
        } else if (entry.m_txId == kFinishMarkerTx) {
            // Everything logged after the flag is scored as after the finish.
            finish = true;
        } else {
            entry.m_markerOffset = static_cast<std::int32_t>(m_markerCount);
            trail.rescored = &entry;
            RescoreCrossing(entry, kept, finish);
            if (entry.m_bCounted && entry.m_lap > m_highestLap)
                m_highestLap = entry.m_lap;
            // The same passing read from the racer's other transponder leaves the log, set
            // aside for the next rescore; the entry after it is scored in its place.
            if (entry.m_bBackupDup) {
                m_setAside.Add(entry, kept);
                if (!wasSetAside)
                    firstChanged = std::min(firstChanged, kept);
                continue;
            }
            RecordLapLeader(entry);
            MarkNewLeader(entry);
            // As the hand-off clears them after a crossing that completed its lap first.
            if (entry.m_bCounted && LeadsItsLap(entry))
                trail.LapLed(std::as_const(m_racers)[0].m_txId);
            if (firstChanged == kNoLogChange && (wasSetAside || ShowsOtherwise(entry, *logged)))
                firstChanged = kept;
            stays = &entry;
        }
        walk.Keep(*stays);
        // Markers are entries of the history too: one inserted under caution carries its flag.
        trail.Appended(*stays, kept);
    }
    walk.End();
    m_racers.ChangeMarks(
        [&trail](RacerRecord &racer) { racer.m_bCountedSinceLeaderLap = trail.Marked(racer.m_txId) ? 1 : 0; });
    // The keys that came after every entry, as they did.
    for (; nextKey != keys.end(); ++nextKey)
        MarkRacersForKey(nextKey->key, m_crossings.size());
    m_bFinish = finish ? 1 : 0;
    trail.GiveTo(m_logIndex, m_crossings.size());
    // Counted also when nothing changed: a view may show the standings as the rescore left them.
    LogChangedFrom(std::min(firstChanged, m_crossings.size()));

    RefreshOfficialList();
    RebuildQualifyingOrder();
}

void CRaceData::RefreshOfficialList()
{
    // The official order stays; its entries take the racers' new figures.
    for (std::size_t i = 0; i < m_officialList.GetCount(); ++i) {
        const POSITION racer = m_racers.FindPosition(m_officialList[i].m_txId);
        if (racer)
            m_officialList[i] = m_racers.GetAt(racer);
    }
}

void CRaceData::RescoreCrossing(CrossingRecord &crossing, std::size_t index, bool finish)
{
    crossing.m_bCounted = 0;
    crossing.m_bMinTimeOk = 0;
    crossing.m_bMinPowerOk = 0;
    crossing.m_bBackupDup = 0;
    crossing.m_lap = 0;
    // What the finish deleted, and the freeze under yellow, are derived again from where the
    // flag and the keys stand now.
    if (crossing.m_bFinishDeleted || crossing.m_bYellowFrozen) {
        crossing.m_bDeleted = crossing.m_bDeleted && !crossing.m_bFinishDeleted;
        crossing.m_bFinishDeleted = 0;
        if (crossing.m_bYellowFrozen) {
            crossing.m_bCaution = 0;
            crossing.m_bCautionScore = 1;
            crossing.m_bYellowFrozen = 0;
        }
    }

    if (m_trail) {
        m_trail->inTimeOrder = m_trail->inTimeOrder && crossing.m_time >= m_trail->latestTime;
        m_trail->latestTime = std::max(m_trail->latestTime, crossing.m_time);
    }

    // Scored by the transponder read, under the racer it belongs to now: a backup taken away
    // gives its reads back to its own racer.
    crossing.m_txId = crossing.ReadTxId();
    crossing.m_readTxId = 0;
    bool hasBackup = false;
    const TxAssignment *assignment = AssignmentOf(crossing.m_txId, hasBackup);
    if (assignment && hasBackup)
        crossing.ScoreUnder(assignment->m_txId);

    // Every racer of the standings stands where he stood, his figures cleared; until his first
    // crossing of the log comes up he has none.
    const POSITION position = StandingsPosition(crossing.m_txId);
    if (position && m_racers.At(position).m_crossingCount > 0) {
        RacerRecord &racer = m_racers.At(position);
        // Every racer's laps change only when he takes a lap, right before he is placed, and
        // every racer starts the rescore with none, so the others stand in order of laps; in
        // time order none of them has a last counted crossing later than this one, so only
        // laps decide.
        // The mark counting leaves tells the trail; the walk gives the racers theirs at its end.
        racer.m_bCountedSinceLeaderLap = 0;
        const bool lapsChanged = CountCrossing(crossing, racer, hasBackup, ScoringPass::Rescore(index, finish));
        if (racer.m_bCountedSinceLeaderLap && m_trail)
            m_trail->Counted();
        if (lapsChanged)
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
    const bool lapsChanged = CountCrossing(crossing, racer, hasBackup, ScoringPass::Rescore(index, finish));
    if (crossing.m_bDeleted)
        return;
    POSITION placed = position;
    if (placed) {
        m_racers.SetAt(placed, racer);
    } else {
        placed = m_racers.AddTail(racer);
        if (m_trail)
            m_trail->LoggedAs(racer.m_txId).racer = placed;
    }
    if (lapsChanged)
        PlaceInStandings(placed);
}

bool CRaceData::CanCountLapAt(const CrossingRecord &crossing, const RacerRecord &racer,
                              std::size_t, bool finish) const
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
    if (finish && racer.m_bFinished)
        return false;
    return !(crossing.m_bCautionScore && racer.m_bRaceToYellowSeen && m_raceToYellow == 1);
}

bool CRaceData::IsCautionEntry(const CrossingRecord &entry) const
{
    return entry.m_bCaution || (entry.m_bCautionScore && m_raceToYellow != 0);
}

// Walking back from the entry before the index, a caution entry met before (or at) the
// racer's own previous entry means a caution came since he last crossed.
bool CRaceData::CautionSinceLastCrossingAt(std::int32_t txId, std::size_t index) const
{
    if (const RescoreTrail *walk = WalkAt(index)) {
        if (walk->rescored->m_bForceCount)
            return false;
        const std::size_t caution = walk->NewestCaution(m_raceToYellow != 0);
        if (caution == RescoreTrail::kNoEntry)
            return false;
        const std::size_t previous = walk->NewestOf(txId);
        return previous == RescoreTrail::kNoEntry || caution >= previous;
    }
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
    const RescoreTrail *walk = WalkAt(index);
    const CrossingRecord &current = walk ? *walk->rescored : m_crossings[index];
    if (current.m_bForceCount)
        return false;
    std::optional<std::size_t> previous;
    if (walk) {
        const RescoreTrail::Logged *id = walk->Find(txId);
        if (!id || id->newest == RescoreTrail::kNoEntry || !id->newestRestart)
            return false;
        previous = id->newest;
    } else {
        previous = LastEntryOf(txId, index);
        if (!previous || !m_crossings[*previous].m_bRestart)
            return false;
    }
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

const CRaceData::RescoreTrail *CRaceData::WalkAt(std::size_t index) const
{
    return m_trail && m_trail->position == index && m_trail->rescored ? m_trail : nullptr;
}

const TxAssignment *CRaceData::AssignmentOf(std::int32_t txId, bool &hasBackup) const
{
    if (m_trail) {
        const RescoreTrail::Read &read = m_trail->Enter(txId);
        hasBackup = read.hasBackup;
        return read.assignment;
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
        const RescoreTrail::Logged *id = m_trail->Find(txId);
        return id ? id->racer : POSITION();
    }
    return m_racers.FindPosition(txId);
}

std::optional<std::size_t> CRaceData::LastEntryOf(std::int32_t txId, std::size_t index) const
{
    if (m_trail && m_trail->position == index) {
        const std::size_t newest = m_trail->NewestOf(txId);
        return newest != RescoreTrail::kNoEntry ? std::optional(newest) : std::nullopt;
    }
    for (std::size_t i = index; i-- > 0;)
        if (m_crossings[i].m_txId == txId)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> CRaceData::LastCautionBefore(std::size_t index) const
{
    if (m_trail && m_trail->position == index) {
        const std::size_t newest = m_trail->NewestCaution(m_raceToYellow != 0);
        return newest == RescoreTrail::kNoEntry ? std::nullopt : std::optional(newest);
    }
    for (std::size_t i = index; i-- > 0;)
        if (IsCautionEntry(m_crossings[i]))
            return i;
    return std::nullopt;
}
