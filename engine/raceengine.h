#pragma once

#include "engine/crossingrecord.h"
#include "engine/lockedvalue.h"
#include "engine/racedata.h"
#include "engine/rmonitorserialoutput.h"
#include "engine/scoredcrossing.h"
#include "platform/appmessages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// The race engine of a session: it takes each crossing into the race data store, scores it
// under the flag state and hands it to the session's outputs through the target the session
// gives it. It also keeps the decoder units' status and the recovery state that the decoder
// link maintains.
//
// The flag buttons change the flag-state bytes under the race-data mutex; scoring stamps a
// crossing inside its own hold with the flags of its time (FlagTimeline): those in force when
// it comes, for a crossing newer than every key, so one crossing is scored under one flag state.
// The flags a crossing is scored under are handed to the scoring, never written into the
// session's, which every reader may look at at any time.
class CRaceEngine
{
public:
    explicit CRaceEngine(CRaceData &race);
    virtual ~CRaceEngine();
    CRaceEngine(const CRaceEngine &) = delete;
    CRaceEngine &operator=(const CRaceEngine &) = delete;

    CRaceData &RaceData() const { return m_race; }

    // Classifies the crossing (in and out) under the flags given and updates its racer and the
    // standings. Takes the race-data mutex.
    void ScoreCrossing(CrossingRecord &crossing, const FlagBytes &flags);
    // Where InsertCrossing put a crossing.
    enum class LogPlace {
        Newest,        // after every logged entry
        AmongLater,    // before later entries that live scoring judged as in time order
        ChangesLater,  // before later entries, where live scoring may differ from time order
        AlreadyLogged, // nowhere: the same passing was logged already
    };
    // Logs the crossing in time order and records lap leaders. Takes the race-data mutex.
    LogPlace InsertCrossing(const CrossingRecord &crossing);
    // The target that takes each published crossing (its session's); none takes them while it
    // is null.
    void SetCrossingTarget(MessageTarget *target) { m_crossingTarget = target; }
    // Copies the crossing into m_lastCrossing and sends WM_LAST_CROSSING to the crossing
    // target, its wParam the crossing's number (PublishedCrossing). It waits for the target to
    // handle it unless the cancel flag turns true, but never longer than kWindowWait: a target
    // whose thread is busy (the window's one-second timer's work) gets the crossings meanwhile
    // queued, in order, and they are waited for again once it has caught up. Must be called
    // without the race-data mutex: the target's handler takes it.
    void PublishLastCrossing(const ScoredCrossing &crossing, const std::atomic<bool> *cancel = nullptr);
    static constexpr std::chrono::milliseconds kWindowWait{25};
    // The crossing published with the number (the wParam of WM_LAST_CROSSING), with its
    // racer's figures as scoring left them; 0 gives m_lastCrossing with its racer's figures as
    // they stand now. None when so many came since that it was let go. The caller holds the
    // race-data mutex.
    std::optional<ScoredCrossing> PublishedCrossing(WPARAM number) const;
    // The crossing with its racer's figures as they stand now: his laps, times and places,
    // and his last counted crossing (the log is searched for it only when this one did not
    // count). The caller holds the race-data mutex.
    ScoredCrossing WithRacerFigures(const CrossingRecord &crossing) const;

    // The decoder link's hand-off of one crossing: score it; unless it is a backup duplicate,
    // log it, clear the counted-since-leader marks when it completed a lap first, and publish
    // it when it counted or was made during pre-start. A passing the session has (logged or set
    // aside) changes nothing. A crossing logged before later entries (a stored crossing fetched
    // back, one delivered out of order) that live scoring may have judged otherwise than in
    // time order, or that it took for a backup duplicate, has the whole log rescored, which
    // keeps it aside when it is a duplicate in time order. All of it happens in one hold
    // of the race data, which ends before the crossing is published. Call it without the
    // race-data mutex. Returns the crossing as scored, or as the rescore left it, with its
    // racer's figures.
    ScoredCrossing TakeCrossing(CrossingRecord crossing, const std::atomic<bool> *cancel = nullptr);

    // The session as a recovery begins: how many flag keys it has noted and how many finish
    // markers the log holds. A key beyond those was pressed during the recovery, after every
    // stored crossing had been made. Takes the race-data mutex.
    struct RecoveryStart
    {
        std::size_t keys = 0;
        std::size_t finishMarkers = 0;
    };
    RecoveryStart RecoveryStartNow() const;
    // Crossings the decoder stored while the program was not there, fetched back: each scored
    // under the flags of its time and logged by its time as TakeCrossing does, with one rescore
    // for the batch when any lands before later entries or was logged already. A key pressed
    // during the recovery, and the finish marker it put, move after every one of them: the log
    // knew no later decoder time when the key came. They went out when they were made, so none
    // is published. Takes the race data (the reader pass's hold, when there is one) for the
    // whole batch.
    void TakeStoredCrossings(std::vector<CrossingRecord> crossings, const RecoveryStart &began);

    // The crossings a decoder reader takes in one pass, on its thread: from the first one it
    // takes until the pass ends the race data stays held, so every crossing of the pass meets
    // the one flag state (a flag key pressed meanwhile waits for the pass, and applies to the
    // crossings that came after it); those to publish go to the window when the pass ends, in
    // order, without the hold. A pass must not wait on anything but the line.
    class ReaderPass
    {
    public:
        explicit ReaderPass(CRaceEngine &engine);
        ~ReaderPass();
        ReaderPass(const ReaderPass &) = delete;
        ReaderPass &operator=(const ReaderPass &) = delete;

    private:
        friend class CRaceEngine;
        CRaceEngine &m_engine;
        const std::atomic<bool> *m_cancel = nullptr; // the one the crossings came with
        std::unique_lock<NamedMutex> m_hold;
        std::vector<ScoredCrossing> m_toPublish;
        ReaderPass *m_outer;
    };

    // The RMonitor serial output: the session gives its engine a sender of its own, before
    // anything is sent; without one a start fails and lines are dropped.
    void SetRMonitorSerialOutput(RMonitorSerialOutput *output) { m_rmonSerial = output; }
    // 0 when the port opened and the sender runs, -1 when it cannot be opened.
    int StartRMonitorSerial(int port);
    void StopRMonitorSerial();
    // An RMonitor line (with its CR LF) for the serial sender, and the lines not yet written
    // dropped; on the user-interface thread.
    void QueueRMonitorSerialLine(const std::string &line);
    void ClearRMonitorSerialQueues();

    // Recomputes one racer's laps after his lap adjustment changed and moves him to his
    // place; a racer that is not in the standings is added. Takes the race-data mutex.
    void ResortRacer(std::int32_t txId);
    // Sets every racer's start flag. Takes the race-data mutex.
    void SetRacersStartFlag(std::int32_t value);

    LockedValue<CrossingRecord> m_lastCrossing;
    // Set while stored crossings are fetched back from the decoder.
    std::atomic<std::int32_t> m_bRecovering{0};
    // Set from start-up until the recovery question has been asked.
    std::atomic<std::int32_t> m_bRecoveryPromptPending{1};

    // The decoder units' status, kept by the decoder link: a serial below 1 means not found.
    std::atomic<int> m_interfaceSerial{0};
    std::atomic<int> m_interfaceVerMajor{0};
    std::atomic<int> m_interfaceVerMinor{0};
    std::atomic<int> m_decoderSerial{0};
    std::atomic<int> m_decoderVerMajor{0};
    std::atomic<int> m_decoderVerMinor{0};
    std::atomic<int> m_daisySerial{0};
    std::atomic<int> m_daisyVerMajor{0};
    std::atomic<int> m_daisyVerMinor{0};
    // Recovery counters: the record index at which a bus recovery is complete, crossings
    // re-sent.
    std::atomic<int> m_busRecoverCount{0};
    std::atomic<int> m_resentCount{0};

private:
    // The crossings published last, by number, until the window has handled them.
    struct Published
    {
        static constexpr std::size_t kKept = 4096;
        mutable std::mutex mutex;
        std::uint64_t count = 0;
        std::vector<std::pair<std::uint64_t, ScoredCrossing>> ring =
            std::vector<std::pair<std::uint64_t, ScoredCrossing>>(kKept);
        LateReply late; // the window's answer that came too late, if any
    };

    void PlaceRacer(bool lapsChanged, const RacerRecord &racer, POSITION position, const FlagBytes &flags);
    std::optional<CrossingRecord> LoggedEntryOf(const CrossingRecord &crossing) const;
    // TakeCrossing's work in its hold; whether the crossing is to be published.
    bool TakeIntoLog(CrossingRecord &crossing);
    // Scored under the flags of its time and logged by the rules of one crossing; nothing when
    // it was not logged (a passing the session has, a duplicate set aside). One logged where no
    // rescore is due that completed its lap first clears the counted-since-leader marks.
    std::optional<LogPlace> ScoreAndLog(CrossingRecord &crossing);
    // Whether the log is to be rescored for a crossing logged there.
    static bool NeedsRescore(const CrossingRecord &crossing, LogPlace place);

    CRaceData &m_race;
    std::atomic<MessageTarget *> m_crossingTarget{nullptr};
    std::atomic<RMonitorSerialOutput *> m_rmonSerial{nullptr};
    Published m_published;
};
