#pragma once

#include "engine/crossingrecord.h"
#include "engine/logindex.h"
#include "engine/racerarray.h"
#include "engine/racerlist.h"
#include "engine/setasidecrossings.h"
#include "engine/txassignment.h"
#include "engine/workingassignments.h"
#include "platform/namedsync.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The name of the mutex that guards the race data store.
inline constexpr const char *kRaceDataMutexName = "VKTRaceData";

// A date and time that may be unset.
struct RaceDateTime
{
    bool m_valid = false;
    std::time_t m_time = 0;

    static RaceDateTime Now() { return {true, std::time(nullptr)}; }
};

// The session state that follows from the flag-state bytes, as the operator sees it.
enum class FlagState { Stopped, Finish, PreStart, Caution, CautionScore, RedFlag, Green };

// The race data store of a session: the racers in their orders, the crossing log, the
// lap leaders, the assignments, the session's texts and times, the scoring options and the
// flag state. Every reader and writer holds the "VKTRaceData" mutex while touching the lists,
// texts and counters. Scalars that other threads read without it (the flag state, the options,
// the session clocks) are atomics.
class CRaceData
{
public:
    CRaceData();
    ~CRaceData();
    CRaceData(const CRaceData &) = delete;
    CRaceData &operator=(const CRaceData &) = delete;

    NamedMutex &Mutex() const { return m_mutex; }

    RacerList m_racers;        // the standings, in place order
    RacerArray m_sortedRacers; // the qualifying order
    RacerList m_officialList;
    RacerList m_displayList;
    CrossingArray m_crossings;  // the crossing log in time order, markers included
    std::vector<CrossingRecord> m_lapLeaders; // entry n-1: the crossing that completed lap n first
    WorkingAssignments m_assignments;  // the working list that scoring consults
    AssignmentList m_savedAssignments; // the list as loaded and edited on the Assign page
    std::string m_strClass;
    std::string m_strSavedClass;
    std::string m_strPrintNotes;
    std::string m_strHtmlNotes;
    RaceDateTime m_raceDate;
    std::atomic<double> m_timeCorrection{0.0}; // days added to the computer clock
    std::atomic<std::uint32_t> m_bPrintImage{0};
    std::atomic<std::uint32_t> m_recoverToSeq{0};
    std::atomic<std::uint32_t> m_nextSeq{0};
    // The decoder link's sequence counter as it stood after the last crossing it handed over
    // had been scored (or the session's start point); see CDecoderLink::LoggedSequence.
    std::atomic<std::uint32_t> m_loggedSeq{0};
    // The first of the crossings the decoder stored that a read-back could not have (0: none):
    // the recovery file's counter stays before it, so that a recovery from the file, after a
    // kill too, fetches them; those the session has change nothing then.
    std::atomic<std::uint32_t> m_lacksFromSeq{0};
    // "MinTime" and "BackupInterval" are kept in seconds; their tick counts follow the decoder
    // kind in force (MinLapTicks, BackupIntervalTicks).
    std::atomic<std::uint32_t> m_minLapSeconds{0};
    std::atomic<std::uint32_t> m_backupIntervalSec{0};
    std::atomic<std::uint32_t> m_minHits{0};
    std::atomic<std::uint8_t> m_minPower{0}; // half-dB steps, compared with a crossing's power byte
    std::atomic<float> m_trackLength{0.0f};
    std::atomic<float> m_defaultTrackLength{0.0f};
    std::atomic<std::uint8_t> m_bMetric{0};
    std::atomic<std::uint8_t> m_bPreStart{0};
    std::atomic<std::uint8_t> m_bCautionScore{0}; // also the "CountCaution" option at start-up
    std::atomic<std::uint8_t> m_bCaution{0};
    std::atomic<std::uint8_t> m_bRedFlag{0};
    std::atomic<std::uint8_t> m_bCountRestart{0};
    std::atomic<std::uint8_t> m_bTiming{0};
    std::atomic<std::uint8_t> m_bCountFirstCross{0};
    std::atomic<std::uint8_t> m_bCountFirstCrossOnGreen{0};
    std::atomic<std::uint8_t> m_bAutoCaution{0};
    std::atomic<std::uint8_t> m_bAutoDeleteRestart{0};
    std::atomic<std::uint8_t> m_bUpdateScoreboardScoredCaution{0};
    std::atomic<std::uint8_t> m_bLapFromStart{0}; // the first lap is timed from the start time
    std::uint32_t m_highestLap = 0;
    std::uint32_t m_leaderPasses = 0;
    std::atomic<std::uint8_t> m_bQualify{0};
    std::atomic<std::uint8_t> m_bFinish{0};
    std::atomic<std::uint32_t> m_raceLaps{0};
    std::atomic<double> m_startTimeDec{0.0}; // decoder time at the start, seconds
    std::atomic<double> m_elapsed{0.0};
    std::atomic<double> m_startTime{0.0};
    std::atomic<double> m_finishTime{0.0}; // 0 until set
    std::atomic<std::uint32_t> m_raceToYellow{0};
    std::atomic<std::uint8_t> m_bUseRaceResultsForLineup{0};
    std::atomic<std::uint8_t> m_bScrollLock{0};
    std::atomic<std::uint8_t> m_bRMonPractice{0};
    std::atomic<std::uint8_t> m_bSignRefreshed{0};
    std::uint32_t m_markerCount = 0; // counter markers met so far
    std::atomic<std::uint8_t> m_bExportXML{0};
    std::atomic<std::uint8_t> m_bAutoFinish{0};
    std::atomic<std::uint8_t> m_bLastLap{0};
    std::atomic<std::uint8_t> m_b2ToGo{0};
    std::atomic<std::uint8_t> m_bWhiteShown{0};
    std::atomic<std::uint8_t> m_b2ToGoShown{0};
    std::int64_t m_raceStartTicks = 0; // 0 = not yet known
    std::atomic<std::uint8_t> m_bSortByMisc{0};
    std::atomic<float> m_raceDuration{0.0f}; // minutes
    std::atomic<float> m_breakoutSec{0.0f}; // breakout margin, seconds
    std::atomic<std::uint32_t> m_lastQuickAddTx{0};

    std::int64_t MinLapTicks() const;
    std::int64_t BackupIntervalTicks() const;
    FlagState GetFlagState() const;
    // Takes the mutex. Sets the bytes to the pattern the flag buttons leave for the state:
    // timing on in every state but Stopped; Finish sets only the finish byte besides.
    void SetFlagState(FlagState state);

    // Store operations. Those that say "takes the mutex" do so themselves; the others expect
    // the caller to hold it.

    // Takes the mutex. Empties the session (racers, crossings, lap leaders, clocks, counters)
    // and keeps the assignments, the texts, the options and the pre-start, caution-score,
    // finish and qualifying bytes.
    void Reset();
    void RestoreAssignments();
    void RefreshRacerNames();
    // Takes the mutex. Mode 1: the qualifying order, 2: the official list (both only racers
    // with a valid crossing), else the standings.
    void BuildDisplayList(int mode);
    // Takes the mutex.
    void BuildOfficialList(bool continuePastUntimed);
    // The official entries are copies of the racers: each takes his racer's figures again
    // (laps, adjustment, times), in the order the list has. The caller holds the mutex.
    void RefreshOfficialList();
    // Takes the mutex. The racer's position, appending an empty racer when there is none; the
    // 1-based place is written only for a racer that was found.
    POSITION FindOrAddRacer(std::int32_t txId, int *place = nullptr);
    // Takes the mutex. 1 and the 1-based place when the racer is in the qualifying order.
    int GetSortedPlace(std::int32_t txId, int *place = nullptr);
    // 1 and a copy of the first assignment whose primary or backup transponder is the id; the
    // has-backup byte says that the racer has two transponders.
    int FindAssignment(std::int32_t txId, TxAssignment &assignment,
                       std::uint8_t *hasBackup = nullptr) const;
    // The same entry without a copy, found through the list's index; null when there is none.
    // It stays valid until the working list changes.
    const TxAssignment *AssignmentOfTransponder(std::int32_t txId, std::uint8_t *hasBackup = nullptr) const;
    POSITION FindOfficialPosition(std::int32_t txId) const;
    int FindSortedIndex(RacerRecord &racer, std::int32_t txId) const;
    // Takes the mutex. The racers with laps, by best lap (racers of the same best lap in their
    // order of the standings).
    void RebuildQualifyingOrder();
    // The racer at the position of the standings was just scored or placed again: his entry of
    // the qualifying order takes his figures and moves to his place, in when he has laps and out
    // when not, and the others keep theirs. Whoever changes the standings otherwise builds the
    // order again.
    void KeepInQualifyingOrder(POSITION standing);

    // The per-lap leader table.
    void RecordLapLeader(const CrossingRecord &crossing);
    // Takes the mutex.
    int IsLapLeaderCrossing(const CrossingRecord &crossing) const;
    // The log for a reader that takes its time over it (a printout), copied under the mutex,
    // which it takes, in one pass: the entries into room of the copy's own, in large pages where
    // the system gives them (a long log's copy is then no page fault every four kilobytes), and
    // when asked whether each leads its lap (1) or not.
    struct LogCopy
    {
        std::vector<CrossingRecord> crossings;
        std::vector<std::uint8_t> leadsLap; // empty unless asked for
    };
    LogCopy CopyLog(bool withLapLeaders) const;
    void MarkNewLeader(CrossingRecord &crossing);
    // Takes the mutex.
    void ClearCountedSinceFlag();

    // The rules of live scoring, run inside the scoring's hold of the mutex.
    int CanCountLap(const CrossingRecord &crossing, const RacerRecord &racer) const;
    int IsValidCrossing(const CrossingRecord &crossing) const;
    bool CautionSinceLastCrossing(std::int32_t txId) const;
    bool IsFirstAfterRestart(std::int32_t txId) const;

    // Who scores a crossing by the rule of lap counting: live scoring, under the flag state
    // the crossing was stamped with, or the rescore of the log entry at the index, under the
    // flags stored in it.
    struct ScoringPass
    {
        bool live;
        std::size_t index; // the rescore's entry

        static ScoringPass Live() { return {true, 0}; }
        static ScoringPass Rescore(std::size_t index) { return {false, index}; }
    };
    // The one rule of lap counting, shared by live scoring and the rescore so that a session
    // scored crossing by crossing, rescored, or read back from its results file gives every
    // figure alike: the crossing (in and out) is scored against its racer's record (in and
    // out). A racer's first crossing of the session is his start when made while racing (lap
    // 1, counted, no lap time) and sets the race start when none is known; every later one
    // counts a lap, only starts the next one, or counts for nothing. The shown laps follow a
    // counted crossing, and a racer without a lap who takes his first from one that only
    // starts the next; true when they did, and placing the racer is then the caller's.
    bool CountCrossing(CrossingRecord &crossing, RacerRecord &racer, bool hasBackup,
                       ScoringPass pass);

    // Rebuilds the standings from the crossing log after an edit of the past: every racer's
    // scoring is cleared where he stands and every logged crossing scored again in log order
    // under the flags stored in it. With clearNames the racers' car numbers and names are
    // taken again from the working assignments. Takes the mutex.
    void Rescore(bool clearNames);
    // The rescore keeps the standings in order of laps, and while the log it walks is in time
    // order no racer's last counted crossing is later than the one being scored: a racer's new
    // place is then found from his own place. Cleared, it is sought from the head as live
    // scoring does (so that the two can be checked against each other).
    bool m_rescorePlacesFromOwnPlace = true;
    // Scores one logged crossing (in and out) again; index is its place in the log.
    void RescoreCrossing(CrossingRecord &crossing, std::size_t index);
    // The rules of the rescore, twins of the live ones that read the crossing's stored flags.
    bool CanCountLapAt(const CrossingRecord &crossing, const RacerRecord &racer,
                       std::size_t index) const;
    bool CautionSinceLastCrossingAt(std::int32_t txId, std::size_t index) const;
    bool IsFirstAfterRestartAt(std::int32_t txId, std::size_t index) const;
    // Moves the racer at the position before the first racer with fewer laps, or as many laps
    // and a later last counted crossing; a tie keeps the racer already there ahead. The place
    // is the first such racer from the head of the standings, found through their rank tree in
    // steps that do not grow with the field, or, when the caller knows the standings are in
    // that order apart from the racer, sought from his own place.
    void PlaceInStandings(POSITION position, bool fromOwnPlace = false);
    // An entry was inserted into the log at the index by an edit that does not rescore.
    void LogInserted(std::size_t at);
    // The entry at the index was taken out of the log.
    void LogRemoved(std::size_t at);
    // A decoder crossing that live scoring took for a backup duplicate: not logged, but kept
    // for the next rescore to judge again (SetAsideCrossings).
    void SetAsideDuplicate(const CrossingRecord &crossing);
    // A crossing set aside as a file keeps it, before the log's entry at the index; one the
    // session has already is not kept twice.
    void KeepAside(const CrossingRecord &crossing, std::size_t before);
    const std::vector<SetAsideCrossings::Entry> &SetAsideEntries() const { return m_setAside.Entries(); }
    // Whether the session has the passing, logged or set aside (the same transponder read at
    // the same time, or logged at its time or later with its sequence number): handed off
    // again (resent, read back from the decoder) it changes nothing.
    bool HasPassing(const CrossingRecord &passing) const;
    // Whether a decoder crossing is earlier than the newest one the session has, logged or set
    // aside: live scoring cannot judge it, only a rescore of the log in time order can.
    bool IsLate(const CrossingRecord &crossing) const;
    // The log changed from the entry at the index on: entries put in or taken out there, or
    // flags changed there or after it. Every edit of logged entries tells it; entries added
    // after the newest one are no change. The rescore tells the first entry it changed.
    void LogChangedFrom(std::size_t index);
    // Counts the changes of the log other than entries added after the newest one (a rescore,
    // an entry put in among earlier ones): a view that showed the log as it was and finds the
    // count unchanged needs to show only the entries added since.
    std::uint64_t LogChanges() const { return m_logChanges.load(); }
    // The first entry changed since the count of changes was the one given: kNoLogChange when
    // none was, 0 when that count is too old to tell. Entries from it on may differ from what
    // was shown or written then; those before it are as they were.
    static constexpr std::size_t kNoLogChange = ~std::size_t(0);
    std::size_t FirstChangeSince(std::uint64_t changes) const;
    // The index of the transponder's newest entry in the log, found without walking it.
    std::optional<std::size_t> NewestEntryOf(std::int32_t txId) const { return IndexOfLog(txId).NewestOf(txId); }

private:
    bool LeadsItsLap(const CrossingRecord &crossing) const;

    // The steps of the rule of lap counting.
    void ScoreFirstCrossing(CrossingRecord &crossing, RacerRecord &racer, ScoringPass pass);
    // True when the crossing only started the next lap and gave the racer his first.
    bool ScoreNextCrossing(CrossingRecord &crossing, RacerRecord &racer, bool hasBackup,
                           ScoringPass pass);
    bool StartsNextLapOnly(const CrossingRecord &crossing, ScoringPass pass) const;
    void CountLap(CrossingRecord &crossing, RacerRecord &racer, std::int64_t lapTime,
                  ScoringPass pass);
    void TakeFinish(RacerRecord &racer, ScoringPass pass);
    // The time the lap that the crossing ends is timed from: the racer's last counted time
    // (which a caution crossing moves), or for a racer without a counted lap the start of his
    // first lap, so that no crossing is ever timed from the decoder clock's zero.
    std::int64_t LapStartOf(const RacerRecord &racer, const CrossingRecord &crossing) const;
    std::int64_t FirstLapStart(const CrossingRecord &crossing) const;
    // The race start that the first counted crossing sets.
    std::int64_t RaceStartFor(const CrossingRecord &crossing) const;

    // What the rescore's walk has seen of the log so far, so that its lookups and history
    // scans need not walk the standings, the assignments and the log again for each crossing.
    struct RescoreTrail;
    // The walk of the rescore, while it rescores the entry at the index.
    const RescoreTrail *WalkAt(std::size_t index) const;
    const TxAssignment *AssignmentOf(std::int32_t txId, bool &hasBackup) const;
    POSITION StandingsPosition(std::int32_t txId) const;
    std::optional<std::size_t> LastEntryOf(std::int32_t txId, std::size_t index) const;
    std::optional<std::size_t> LastCautionBefore(std::size_t index) const;
    bool IsCautionEntry(const CrossingRecord &entry) const;
    // The log's index, rebuilt first when it no longer describes the log.
    const LogIndex &IndexOfLog(std::int32_t txId) const;
    RescoreTrail *m_trail = nullptr; // set while Rescore walks the log
    SetAsideCrossings m_setAside;
    mutable LogIndex m_logIndex;
    std::atomic<std::uint64_t> m_logChanges{0};
    // Where the latest changes began, the change numbered n at n modulo its size.
    std::array<std::size_t, 4096> m_changedFrom{};

    NamedMutex &m_mutex;
};
