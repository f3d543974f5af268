// The hand-off of one crossing: what is logged, where, what is published, and the lap leaders
// and racer records it leaves.

#include "engine/windowmessages.h"
#include "tests/engine/queuedwindow.h"
#include "tests/engine/racefixture.h"
#include "tests/support/messagerecorder.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Stands in for the main window: answers each published crossing at once, keeping the
// last-crossing value as the window's handler reads it.
class CrossingRecorder
{
public:
    explicit CrossingRecorder(CRaceEngine &engine) : m_engine(engine)
    {
        m_window.SetSendHandler([this, &engine](const MessageRecorder::Entry &entry) -> LRESULT {
            if (entry.message == WM_LAST_CROSSING)
                published.push_back(engine.m_lastCrossing.Load());
            return 1;
        });
        engine.SetCrossingTarget(&m_window);
    }
    ~CrossingRecorder() { m_engine.SetCrossingTarget(nullptr); }

    std::vector<CrossingRecord> published;

private:
    CRaceEngine &m_engine;
    MessageRecorder m_window;
};

using HandOff = RaceFixture;

TEST_F(HandOff, PublishesCountedAndPreStartCrossingsOnly)
{
    CrossingRecorder window(engine);
    race.m_minLapSeconds = 5;
    Assign(1, 2);
    race.SetFlagState(FlagState::PreStart);
    Cross(3, 5);
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);        // counted
    Cross(1, 12);        // minimum time not met
    Cross(2, 10.00001);  // backup duplicate
    Cross(1, 70);        // counted

    ASSERT_EQ(window.published.size(), 3u);
    EXPECT_EQ(window.published[0].m_txId, 3);
    EXPECT_EQ(window.published[0].m_bPreStart, 1);
    EXPECT_EQ(window.published[1].m_lap, 1u);
    EXPECT_EQ(window.published[2].m_lap, 2u);
    EXPECT_EQ(engine.m_lastCrossing.Load().m_time, Ticks(70));
}

TEST_F(HandOff, BackupTransponderScoresUnderThePrimaryAndDuplicatesAreNotLogged)
{
    Assign(1, 2, "7", "Ann", "Lee");
    race.SetFlagState(FlagState::Green);

    const CrossingRecord first = Cross(2, 10);
    EXPECT_EQ(first.m_txId, 1);
    EXPECT_EQ(first.m_bCounted, 1);
    EXPECT_EQ(Racer(1).m_fullName, "Ann Lee");

    const CrossingRecord twin = Cross(1, 10 + 1.0 / kTicks);
    EXPECT_EQ(twin.m_bBackupDup, 1);
    EXPECT_EQ(twin.m_bCounted, 0);
    EXPECT_EQ(race.m_crossings.size(), 1u);

    const CrossingRecord lap = Cross(2, 70);
    EXPECT_EQ(lap.m_bBackupDup, 0);
    EXPECT_EQ(lap.m_lap, 2u);
    EXPECT_EQ(race.m_crossings.size(), 2u);
    EXPECT_EQ(race.m_racers.GetCount(), 1u);
}

TEST_F(HandOff, BackupWindowUsesTheWholeTimeDifference)
{
    // 2^32 ticks apart (18 hours at 65536 per second) is no duplicate, although the low 32
    // bits of the difference are 0.
    Assign(1, 2);
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    CrossingRecord late = Passing(2, 10);
    late.m_time += std::int64_t{1} << 32;
    EXPECT_EQ(engine.TakeCrossing(late).m_bBackupDup, 0);
    EXPECT_EQ(race.m_crossings.size(), 2u);
}

TEST_F(HandOff, TransponderZeroIsNobodysBackup)
{
    Assign(1);
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    const CrossingRecord zero = Cross(0, 10.2);
    EXPECT_EQ(zero.m_txId, 0);
    EXPECT_EQ(zero.m_bBackupDup, 0);
    EXPECT_EQ(race.m_racers.GetCount(), 2u);
}

TEST_F(HandOff, ResentPassingDoesNotCountAgain)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    const CrossingRecord lap = Cross(1, 70);
    const CrossingRecord again = engine.TakeCrossing(lap);
    EXPECT_EQ(again.m_bCounted, 0);
    EXPECT_EQ(race.m_crossings.size(), 2u);
    EXPECT_EQ(Racer(1).m_countedLaps, 2u);
}

// A passing sent again with its sequence number, its time read a tick otherwise, is the passing
// logged; another transponder's passing of that number is a passing of its own.
TEST_F(HandOff, APassingSentAgainWithItsSequenceChangesNothing)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    CrossingRecord lap = Passing(1, 70);
    engine.TakeCrossing(lap);
    lap.m_time -= 1;
    EXPECT_EQ(engine.TakeCrossing(lap).m_bCounted, 0);
    EXPECT_EQ(race.m_crossings.size(), 2u);
    lap.m_txId = 2;
    engine.TakeCrossing(lap);
    EXPECT_EQ(race.m_crossings.size(), 3u);
    EXPECT_EQ(Racer(1).m_countedLaps, 2u);
}

// Racer 2's crossings of 70 s and 130 s reach the engine only after his one of 190 s, as
// stored crossings fetched back from the decoder do: each is scored where it happened, and
// published with the lap it has there. A passing sent again, or read late from his backup
// transponder, is not published.
TEST_F(HandOff, CrossingArrivingLateIsScoredWhereItHappened)
{
    CrossingRecorder window(engine);
    Assign(2, 12);
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    Cross(2, 11);
    Cross(1, 70);
    Cross(2, 190);
    EXPECT_EQ(Racer(2).m_laps, 2u);

    const CrossingRecord late = Cross(2, 71);
    EXPECT_EQ(late.m_bCounted, 1);
    EXPECT_EQ(late.m_lap, 2u);
    Cross(2, 130);
    EXPECT_EQ(Racer(2).m_laps, 4u);
    EXPECT_EQ(Racer(2).m_bestLap, Ticks(59));
    EXPECT_EQ(Racer(2).m_totalTime, Ticks(190 - 10));
    EXPECT_EQ(race.m_crossings.back().m_lap, 4u); // the 190 s crossing, numbered again
    ASSERT_EQ(window.published.size(), 6u);
    EXPECT_EQ(window.published[4].m_lap, 2u);
    EXPECT_EQ(window.published[5].m_lap, 3u);

    const CrossingRecord again = engine.TakeCrossing(race.m_crossings[3]);
    EXPECT_EQ(again.m_bCounted, 0);
    EXPECT_EQ(window.published.size(), 6u);
    EXPECT_EQ(Racer(2).m_laps, 4u);
    EXPECT_EQ(Racer(2).m_crossingCount, 4);

    const CrossingRecord backup = Cross(12, 130.5);
    EXPECT_EQ(backup.m_bBackupDup, 1);
    EXPECT_EQ(backup.m_bCounted, 0);
    EXPECT_EQ(race.m_crossings.size(), 6u);
    EXPECT_EQ(window.published.size(), 6u);
}

TEST_F(HandOff, InsertCrossingKeepsTimeOrder)
{
    race.SetFlagState(FlagState::Green);
    for (double seconds : {10.0, 30.0, 20.0, 5.0, 30.0})
        Cross(static_cast<std::int32_t>(seconds), seconds);
    Cross(31, 30.0); // another car in the same tick is kept, after the one logged first

    std::vector<std::int32_t> order;
    for (const CrossingRecord &entry : race.m_crossings)
        order.push_back(entry.m_txId);
    EXPECT_EQ(order, (std::vector<std::int32_t>{5, 10, 20, 30, 31}));
}

TEST_F(HandOff, InsertCrossingOfALoggedPassingStillRecordsTheLapLeader)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    CrossingRecord lap = Cross(1, 70);
    race.m_lapLeaders.clear();
    engine.InsertCrossing(lap);
    EXPECT_EQ(race.m_crossings.size(), 2u);
    ASSERT_GE(race.m_lapLeaders.size(), 2u);
    EXPECT_EQ(race.m_lapLeaders[1].m_time, Ticks(70));
}

TEST_F(HandOff, LapLeaderCrossingClearsTheCountedSinceMarks)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    Cross(2, 11);
    Cross(1, 70); // leads lap 2
    EXPECT_EQ(Racer(2).m_bCountedSinceLeaderLap, 0);
    Cross(2, 71);
    EXPECT_EQ(Racer(2).m_bCountedSinceLeaderLap, 1);
    EXPECT_EQ(race.m_lapLeaders[1].m_txId, 1);
    Cross(1, 130); // leads lap 3
    EXPECT_EQ(Racer(2).m_bCountedSinceLeaderLap, 0);
    EXPECT_EQ(Racer(1).m_bCountedSinceLeaderLap, 1);
    EXPECT_EQ(race.m_highestLap, 3u);
}

TEST_F(HandOff, LapRecordsAndTimes)
{
    race.SetFlagState(FlagState::Green);
    race.m_elapsed = 321.5;
    for (double seconds : {10.0, 70.0, 120.0, 190.0, 245.0})
        Cross(1, seconds);
    const RacerRecord &racer = Racer(1);
    EXPECT_EQ(racer.m_bestLap, Ticks(50));
    EXPECT_EQ(racer.m_bestLapNo, 2);
    EXPECT_EQ(racer.m_secondBestLap, Ticks(55));
    EXPECT_EQ(racer.m_slowestLap, Ticks(70));
    EXPECT_EQ(racer.m_lapTimeSum, Ticks(235));
    EXPECT_EQ(racer.m_elapsedSum, Ticks(235));
    EXPECT_EQ(racer.m_totalTime, Ticks(235));
    EXPECT_EQ(racer.m_firstCountedTime, Ticks(10));
    EXPECT_EQ(racer.m_validCrossings, 5);

    // A racer whose first lap is his slowest.
    for (double seconds : {11.0, 91.0, 141.0})
        Cross(2, seconds);
    EXPECT_EQ(Racer(2).m_slowestLap, Ticks(80));
    EXPECT_EQ(Racer(2).m_secondBestLap, Ticks(80));

    race.SetFlagState(FlagState::Finish);
    Cross(1, 300);
    EXPECT_EQ(Racer(1).m_bFinished, 1);
    EXPECT_EQ(race.m_finishTime.load(), 321.5);
}

TEST_F(HandOff, FirstLapTimedFromTheStart)
{
    race.m_bLapFromStart = 1;
    race.m_startTimeDec = 100.75;
    race.SetFlagState(FlagState::Green);
    const CrossingRecord first = Cross(1, 110);
    EXPECT_EQ(race.m_raceStartTicks, Ticks(100));
    EXPECT_EQ(first.m_prevTime, Ticks(100));
    EXPECT_EQ(Cross(2, 111).m_prevTime, Ticks(100));
    EXPECT_EQ(Racer(2).m_totalTime, Ticks(11));
}

TEST_F(HandOff, MinimumLapTimeFollowsTheTicksPerSecond)
{
    race.m_minLapSeconds = 5;
    g_TicksPerSecond = 16000;
    EXPECT_EQ(race.MinLapTicks(), 80000);
    g_TicksPerSecond = 65536;
    EXPECT_EQ(race.MinLapTicks(), 327680);

    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    EXPECT_EQ(Cross(1, 14).m_bMinTimeOk, 0);
}

TEST_F(HandOff, FlagsAreStampedInTheHoldThatScores)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10);
    CrossingRecord scored;
    {
        // The operator calls caution while the crossing waits for the store.
        std::unique_lock lock(race.Mutex());
        std::thread reader([&] { scored = Cross(1, 70); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        race.SetFlagState(FlagState::Caution);
        lock.unlock();
        reader.join();
    }
    EXPECT_EQ(scored.m_bCaution, 1);
    EXPECT_EQ(scored.m_bCounted, 0);
}

} // namespace

namespace {

// The crossings of the published messages that waited at a window busy with something else,
// in the order they came, the messages answered.
std::vector<std::int32_t> HandleWaiting(QueuedWindow &window, const CRaceEngine &engine)
{
    std::vector<std::int32_t> crossings;
    for (const AppMessage &message : window.Take()) {
        if (message.message == WM_LAST_CROSSING)
            crossings.push_back(engine.PublishedCrossing(message.wParam)->m_txId);
        message.Reply(0);
    }
    return crossings;
}

} // namespace

TEST_F(HandOff, ABusyWindowHoldsTheReaderOnceForABoundedTimeAndGetsEveryCrossingInOrder)
{
    QueuedWindow window(engine);
    race.SetFlagState(FlagState::Green);
    // A pack long enough that a reader waiting for each crossing in turn would be held for
    // minutes: the margin against that holds on any machine, however busy.
    constexpr std::int32_t kPack = 4000;
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t tx = 1; tx <= kPack; ++tx)
        Cross(tx, 10.0 + tx);
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_GE(held, CRaceEngine::kWindowWait) << "the first crossing is waited for";
    EXPECT_LT(held, kPack * CRaceEngine::kWindowWait / 10) << "the others are not, while the window is busy";

    std::vector<std::int32_t> expected;
    for (std::int32_t tx = 1; tx <= kPack; ++tx)
        expected.push_back(tx);
    EXPECT_EQ(HandleWaiting(window, engine), expected);

    // Caught up, the window is waited for again: an answer in time keeps the reader waiting
    // no longer than the answer takes.
    std::thread answer([&] {
        for (int i = 0; i < 2000 && HandleWaiting(window, engine).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Cross(21, 40.0);
    answer.join();
    Cross(22, 41.0);
    EXPECT_EQ(HandleWaiting(window, engine), std::vector<std::int32_t>{22}) << "waited for, not posted past";
}
