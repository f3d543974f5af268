// The full rescore after an edit of the past, and the two small standings edits: a rescore of an
// untouched race gives what live scoring gave, and each edit the operator can make (flags of a
// logged crossing, markers, assignments) comes out as it would have been scored live.

#include "tests/engine/racefixture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <ostream>
#include <vector>

namespace {

// The fields that live scoring and the rescore make equal. Left out: the total time (the
// rescore takes the race start from the first logged crossing, pre-start included), the first
// counted time (live scoring sets it only for a racer's first crossing) and the start flag.
struct Standing
{
    std::int32_t tx;
    std::uint32_t laps, countedLaps;
    std::int32_t bestLapNo, validCrossings, crossingCount;
    std::int64_t lapTimeSum, lastCountedTime, lastRawTime, best, secondBest, slowest, elapsedSum;
    std::uint8_t finished;
    std::string carNo, fullName;

    bool operator==(const Standing &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Standing &s)
{
    return out << "{tx " << s.tx << " laps " << s.laps << " counted " << s.countedLaps << " best "
               << s.best << " second " << s.secondBest << " slowest " << s.slowest << " valid "
               << s.validCrossings << " crossings " << s.crossingCount << " last "
               << s.lastCountedTime << " fin " << int(s.finished) << " car " << s.carNo << "}";
}

struct Entry
{
    std::int32_t tx;
    std::uint32_t lap;
    std::uint8_t counted, deleted, minTimeOk;

    bool operator==(const Entry &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Entry &e)
{
    return out << "{tx " << e.tx << " lap " << e.lap << " counted " << int(e.counted) << " deleted "
               << int(e.deleted) << " minTime " << int(e.minTimeOk) << "}";
}

class Rescoring : public RaceFixture
{
protected:
    std::vector<Standing> Standings()
    {
        std::vector<Standing> standings;
        for (const RacerRecord &r : race.m_racers)
            standings.push_back({r.m_txId, r.m_laps, r.m_countedLaps, r.m_bestLapNo,
                                 r.m_validCrossings, r.m_crossingCount, r.m_lapTimeSum,
                                 r.m_lastCountedTime, r.m_lastRawTime, r.m_bestLap, r.m_secondBestLap,
                                 r.m_slowestLap, r.m_elapsedSum, r.m_bFinished, r.m_carNo,
                                 r.m_fullName});
        return standings;
    }
    std::vector<Entry> Log()
    {
        std::vector<Entry> log;
        for (const CrossingRecord &c : race.m_crossings)
            log.push_back({c.m_txId, c.m_lap, c.m_bCounted, c.m_bDeleted, c.m_bMinTimeOk});
        return log;
    }
    std::vector<std::int32_t> Order()
    {
        std::vector<std::int32_t> order;
        for (const RacerRecord &r : race.m_racers)
            order.push_back(r.m_txId);
        return order;
    }

    // FINISH as the flag button gives it: the finish marker goes into the log.
    void Finish()
    {
        {
            std::lock_guard lock(race.Mutex());
            race.m_crossings.push_back(MakeMarker(kFinishMarkerTx));
        }
        race.SetFlagState(FlagState::Finish);
    }
    // A counter marker at the time, with the state bytes of the entry before it.
    void InsertCounterMarker(double seconds)
    {
        const CrossingRecord marker = MakeMarker(kCounterMarkerTx, Ticks(seconds));
        auto at = race.m_crossings.begin();
        while (at != race.m_crossings.end() && at->m_time <= marker.m_time)
            ++at;
        race.m_crossings.insert(at, marker);
    }
    // Racers 1 and 2: two laps, a lap under the red flag, then the laps after the restart.
    void RedFlagRace(int lapsAfter)
    {
        race.SetFlagState(FlagState::Green);
        Laps(0, 2, {1, 2});
        race.SetFlagState(FlagState::RedFlag);
        Laps(120, 1, {1, 2});
        race.SetFlagState(FlagState::Green);
        Laps(180, lapsAfter, {1, 2});
    }
    // Racers crossing in turn, one lap apart.
    void Laps(double from, int laps, std::initializer_list<std::int32_t> racers, double lapTime = 60)
    {
        for (int lap = 0; lap < laps; ++lap) {
            double at = from + lap * lapTime;
            for (std::int32_t tx : racers)
                Cross(tx, at += 1.25 + tx * 0.01);
        }
    }
};

// A race through every flag state scored live: the rescore of the untouched log gives the same
// standings and crossings, and a second rescore changes nothing at all.
TEST_F(Rescoring, UntouchedRaceRescoresAsScoredLive)
{
    race.m_minLapSeconds = 10;
    for (std::int32_t tx : {1, 2, 3, 4})
        Assign(tx, 0, std::to_string(tx * 10), "First" + std::to_string(tx), "Last");

    race.SetFlagState(FlagState::PreStart);
    Laps(0, 1, {1, 2, 3, 4});
    race.SetFlagState(FlagState::Green);
    Laps(60, 3, {2, 1, 3, 4});
    Cross(3, 245); // under the minimum lap time
    Laps(240, 1, {1, 2, 4}, 58);
    race.SetFlagState(FlagState::Caution);
    Laps(300, 1, {1, 2, 3, 4}, 70);
    race.SetFlagState(FlagState::Green);
    Laps(380, 2, {1, 2, 3, 4});
    race.SetFlagState(FlagState::CautionScore);
    Laps(500, 1, {2, 1, 3, 4}, 65);
    race.SetFlagState(FlagState::Green);
    Laps(570, 1, {2, 1, 4, 3});
    race.SetFlagState(FlagState::RedFlag);
    Laps(640, 1, {1, 2, 3, 4});
    race.SetFlagState(FlagState::Green);
    Laps(900, 2, {1, 2, 3, 4});
    Finish();
    Laps(1030, 1, {1, 3, 2, 4});
    const std::int32_t validBefore = Racer(1).m_validCrossings;
    Cross(1, 1100); // after his finish: deleted, a valid crossing all the same
    EXPECT_EQ(Racer(1).m_validCrossings, validBefore + 1);

    const std::vector<Standing> live = Standings();
    const std::vector<Entry> liveLog = Log();
    ASSERT_EQ(live.size(), 4u);
    EXPECT_GT(live[0].laps, 5u);
    EXPECT_EQ(liveLog.back(), (Entry{1, liveLog.back().lap, 0, 1, 1}));

    race.Rescore(false);
    EXPECT_EQ(Standings(), live);
    EXPECT_EQ(Log(), liveLog);

    const RacerList first = race.m_racers;
    const CrossingArray firstLog = race.m_crossings;
    race.Rescore(false);
    ASSERT_EQ(race.m_crossings.size(), firstLog.size());
    for (std::size_t i = 0; i < firstLog.size(); ++i)
        EXPECT_EQ(std::memcmp(&race.m_crossings[i], &firstLog[i], sizeof(CrossingRecord)), 0) << i;
    for (std::size_t i = 0; i < first.GetCount(); ++i) {
        EXPECT_EQ(race.m_racers[i].m_totalTime, first[i].m_totalTime);
        EXPECT_EQ(race.m_racers[i].m_firstCountedTime, first[i].m_firstCountedTime);
    }
    EXPECT_EQ(Standings(), live);
}

TEST_F(Rescoring, CounterMarkersCreditEveryRacerAfterThem)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 3, {1, 2});
    InsertCounterMarker(61); // before both racers' second crossing
    InsertCounterMarker(100); // and before their third
    race.Rescore(false);

    EXPECT_EQ(Racer(1).m_laps, 5u);
    EXPECT_EQ(Racer(1).m_countedLaps, 3u);
    EXPECT_EQ(Racer(2).m_laps, 5u);
    std::vector<std::uint32_t> laps;
    for (const CrossingRecord &c : race.m_crossings)
        if (!c.IsMarker())
            laps.push_back(c.m_lap);
    EXPECT_EQ(laps, (std::vector<std::uint32_t>{1, 1, 3, 3, 5, 5}));
    EXPECT_EQ(race.m_highestLap, 5u);
}

TEST_F(Rescoring, FinishMarkerInTheLogFinishesRacersInLogOrder)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 4, {1, 2, 3});
    // The flag moved back by hand to just before racer 2's third crossing.
    const auto third = std::find_if(race.m_crossings.begin(), race.m_crossings.end(),
                                    [](const CrossingRecord &c) { return c.m_txId == 2 && c.m_lap == 3; });
    race.m_crossings.insert(third, MakeMarker(kFinishMarkerTx));
    race.Rescore(false);

    EXPECT_EQ(race.m_bFinish, 1);
    // 2 and 3 take the finish on their third crossing, 1 on his fourth; what follows is deleted.
    EXPECT_EQ(Racer(1).m_countedLaps, 4u);
    EXPECT_EQ(Racer(2).m_countedLaps, 3u);
    EXPECT_EQ(Racer(3).m_countedLaps, 3u);
    for (std::int32_t tx : {1, 2, 3})
        EXPECT_EQ(Racer(tx).m_bFinished, 1) << tx;
    std::vector<std::int32_t> deleted;
    for (const CrossingRecord &c : race.m_crossings)
        if (c.m_bDeleted)
            deleted.push_back(c.m_txId);
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(Rescoring, BackupDuplicatesLeaveTheLog)
{
    race.SetFlagState(FlagState::Green);
    // Racer 1's backup transponder 5 and racer 2's 6 were read before they were assigned.
    Cross(1, 10);
    Cross(5, 10.2);
    Cross(5, 10.4);
    Cross(2, 10.5);
    Cross(6, 11.0);
    Cross(1, 70);
    Cross(2, 71);
    race.m_assignments.clear();
    Assign(1, 5);
    Assign(2, 6);
    race.Rescore(false);

    // The two duplicates next to each other both go, and racer 2's crossing after them is
    // scored as his start.
    std::vector<std::int32_t> log;
    for (const CrossingRecord &c : race.m_crossings)
        log.push_back(c.m_txId);
    EXPECT_EQ(log, (std::vector<std::int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(Racer(1).m_countedLaps, 2u);
    EXPECT_EQ(Racer(2).m_countedLaps, 2u);
    EXPECT_EQ(Racer(5).m_crossingCount, 0);
}

// A backup window widened takes a crossing for a duplicate, and set back gives it back where it
// stood, whatever the decoder and the operator added meanwhile: only the operator's delete takes
// a decoder crossing out of the session. Meanwhile it is nowhere in the log.
TEST_F(Rescoring, ABackupWindowSetBackGivesBackTheCrossingsItTook)
{
    Assign(11, 21);
    race.SetFlagState(FlagState::Green);
    Cross(11, 10);
    Cross(21, 11.5);
    Cross(11, 70);
    const std::vector<Entry> timed = Log();
    const std::vector<Standing> standings = Standings();
    ASSERT_EQ(Racer(11).m_countedLaps, 3u);

    race.m_backupIntervalSec = 2;
    race.Rescore(false);
    const std::vector<Entry> widened = Log();
    ASSERT_EQ(widened.size(), 2u);
    EXPECT_EQ(Racer(11).m_countedLaps, 2u);
    race.Rescore(false);
    EXPECT_EQ(Log(), widened);

    race.m_backupIntervalSec = 1;
    race.Rescore(false);
    EXPECT_EQ(Log(), timed);
    EXPECT_EQ(Standings(), standings);

    // Widened again, then a crossing at the line and a manual one put in at the head.
    race.m_backupIntervalSec = 2;
    race.Rescore(false);
    Cross(11, 100);
    CrossingRecord manual;
    manual.m_txId = 33;
    manual.m_time = Ticks(5);
    manual.m_bManual = 1;
    race.m_crossings.push_front(manual);
    race.LogChangedFrom(0);
    race.m_backupIntervalSec = 1;
    race.Rescore(false);
    std::vector<std::int64_t> times;
    for (const CrossingRecord &c : race.m_crossings)
        times.push_back(c.m_time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{Ticks(5), Ticks(10), Ticks(11.5), Ticks(70), Ticks(100)}));
    EXPECT_EQ(Racer(11).m_countedLaps, 4u);
}

// A duplicate scored live is kept as well: an option that no longer takes it for one brings it
// in. A new session begins without the last one's.
TEST_F(Rescoring, ADuplicateScoredLiveComesInWhenTheOptionLetsIt)
{
    Assign(11, 21);
    race.m_backupIntervalSec = 2;
    race.SetFlagState(FlagState::Green);
    Cross(11, 10);
    Cross(21, 11.5);
    Cross(11, 70);
    ASSERT_EQ(race.m_crossings.size(), 2u);
    race.m_backupIntervalSec = 1;
    race.Rescore(false);
    EXPECT_EQ(race.m_crossings.size(), 3u);
    EXPECT_EQ(Racer(11).m_countedLaps, 3u);

    race.m_backupIntervalSec = 2;
    race.Rescore(false);
    race.Reset();
    race.SetFlagState(FlagState::Green);
    Cross(11, 200);
    race.m_backupIntervalSec = 1;
    race.Rescore(false);
    EXPECT_EQ(race.m_crossings.size(), 1u);
}

TEST_F(Rescoring, CautionFlagSetOnALoggedCrossing)
{
    struct Case
    {
        const char *name;
        bool countFirstCrossOnGreen;
        bool forceNext;
        std::uint32_t laps;
    } cases[] = {
        {"the next crossing is re-timed", false, false, 2},
        {"CountFirstCrossOnGreen counts it", true, false, 3},
        {"a force-counted next crossing counts", false, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        race.Reset();
        race.m_bCountFirstCrossOnGreen = c.countFirstCrossOnGreen;
        race.SetFlagState(FlagState::Green);
        Laps(0, 4, {1});
        race.m_crossings[2].m_bCaution = 1;
        race.m_crossings[3].m_bForceCount = c.forceNext;
        race.Rescore(false);
        EXPECT_EQ(race.m_crossings[2].m_bCounted, 0);
        EXPECT_EQ(race.m_crossings[3].m_bCounted, c.laps == 3);
        EXPECT_EQ(Racer(1).m_laps, c.laps);
    }
}

TEST_F(Rescoring, RestartCrossingRetimesTheFirstLapAfterTheRedFlag)
{
    RedFlagRace(2);
    const std::vector<Standing> live = Standings();
    EXPECT_EQ(Racer(1).m_countedLaps, 3u);

    race.Rescore(false);
    EXPECT_EQ(Standings(), live);

    // With restart laps counted the same log gives every lap.
    race.m_bCountRestart = 1;
    race.Rescore(false);
    EXPECT_EQ(Racer(1).m_countedLaps, 5u);
}

TEST_F(Rescoring, OfficialListTakesTheRacersNewFigures)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 3, {1, 2});
    race.BuildOfficialList(false);
    RacerRecord gone;
    gone.m_txId = 9;
    gone.m_laps = 7;
    race.m_officialList.AddTail(gone);
    race.m_crossings[4].m_bDeleted = 1; // racer 1's third crossing
    race.Rescore(false);

    ASSERT_EQ(race.m_officialList.GetCount(), 3u);
    EXPECT_EQ(race.m_officialList[0].m_txId, 1); // the official order stays
    EXPECT_EQ(race.m_officialList[0].m_countedLaps, 2u);
    EXPECT_EQ(race.m_officialList[2].m_laps, 7u);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(Rescoring, ClearedNamesAreTakenAgainFromTheAssignments)
{
    Assign(1, 0, "11", "Ann", "Archer");
    Assign(2, 0, "22", "Bob", "Baker");
    race.SetFlagState(FlagState::Green);
    Laps(0, 2, {1, 2, 3});
    race.m_assignments[0].m_carNo = "111";
    race.m_assignments.pop_back();
    race.Rescore(true);

    EXPECT_EQ(Racer(1).m_carNo, "111");
    EXPECT_EQ(Racer(1).m_fullName, "Ann Archer");
    EXPECT_EQ(Racer(2).m_carNo, "");
    EXPECT_EQ(Racer(2).m_fullName, "");
    EXPECT_EQ(Racer(2).m_countedLaps, 2u);

    race.Rescore(false); // names stay as they are
    EXPECT_EQ(Racer(1).m_carNo, "111");
}

TEST_F(Rescoring, DeletedFirstCrossingMakesNoRacer)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 1, {1, 2});
    race.Reset();
    CrossingRecord deleted = Passing(3, 5);
    deleted.m_bDeleted = 1;
    race.m_crossings.push_back(Passing(1, 1));
    race.m_crossings.push_back(deleted);
    race.Rescore(false);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(race.m_raceStartTicks, Ticks(1));
}

TEST_F(Rescoring, ResortRacerPlacesHimByAdjustedLaps)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 3, {1, 2, 3});
    InsertCounterMarker(100);
    race.Rescore(false);
    ASSERT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 3}));

    race.m_racers.At(race.m_racers.FindPosition(3)).m_adjust = 1;
    engine.ResortRacer(3);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{3, 1, 2}));
    // The counter marker stays credited: 3 counted + 1 adjusted + 1 marker.
    EXPECT_EQ(Racer(3).m_laps, 5u);

    engine.ResortRacer(42); // an id that no racer has is added at the end
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{3, 1, 2, 42}));
}

TEST_F(Rescoring, SetRacersStartFlagMarksEveryRacerAndRescoreClearsIt)
{
    race.SetFlagState(FlagState::Green);
    Laps(0, 1, {1, 2});
    engine.SetRacersStartFlag(1);
    EXPECT_EQ(Racer(1).m_startFlag, 1);
    EXPECT_EQ(Racer(2).m_startFlag, 1);
    race.Rescore(false);
    EXPECT_EQ(Racer(1).m_startFlag, 0);
}

// The history scans asked directly about a logged crossing walk the log as the rescore sees it.
TEST_F(Rescoring, HistoryScansAtALoggedCrossing)
{
    RedFlagRace(1);
    // 0:1 1:2 2:1 3:2 4:1R 5:2R 6:1 7:2
    EXPECT_TRUE(race.IsFirstAfterRestartAt(1, 6));
    EXPECT_TRUE(race.IsFirstAfterRestartAt(2, 7));
    EXPECT_FALSE(race.IsFirstAfterRestartAt(1, 2));
    race.m_crossings[6].m_bManual = 1;
    EXPECT_TRUE(race.IsFirstAfterRestartAt(1, 6)); // no leader lap since
    race.m_crossings[7].m_bManual = 1;
    race.m_crossings[7].m_bForceCount = 1;
    EXPECT_FALSE(race.IsFirstAfterRestartAt(2, 7));

    EXPECT_FALSE(race.CautionSinceLastCrossingAt(1, 2));
    race.m_crossings[1].m_bCaution = 1;
    EXPECT_TRUE(race.CautionSinceLastCrossingAt(1, 2));
    EXPECT_TRUE(race.CautionSinceLastCrossingAt(2, 3)); // his own previous crossing
    race.m_crossings[1].m_bCaution = 0;
    race.m_crossings[1].m_bCautionScore = 1;
    EXPECT_FALSE(race.CautionSinceLastCrossingAt(1, 2));
    race.m_raceToYellow = 1;
    EXPECT_TRUE(race.CautionSinceLastCrossingAt(1, 2));
}

} // namespace
