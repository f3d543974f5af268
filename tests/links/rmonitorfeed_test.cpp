// What the RMonitor feed sends, read from the serial queues: the bursts, the records of each
// crossing and the positions that a crossing sends again.

#include "links/rmonitorfeed.h"

#include "links/crossingoutputs.h"
#include "links/lapreceiverport.h"
#include "links/viewerfeed.h"
#include "engine/options.h"
#include "links/rmonitorserial.h"
#include "platform/cformat.h"
#include "tests/engine/racefixture.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/localtime.h"

#include <string>
#include <vector>

namespace {

// Crossings scored in a race fixture go through the same output step as in the program, and the
// records are read back from the serial sender's queues, so no port or client is needed.
// Assertions then compare tags, whole lines or position fields. Reading drains the queues, so each
// check sees just what was sent since the previous read, and a test must drain a burst before it
// looks at a single crossing. The feed also remembers what it has announced and where racers
// stood, so the order of crossings within a test decides which records follow.
class RMonitorFeedTest : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        // These switches are globals, not part of the fixture. With the serial one off nothing
        // would be queued, and TearDown turns it off again for the tests that follow.
        g_RMonitorSerialOn = 1;
        g_RMonitorTcpOn = 0;
        engine.SetRMonitorSerialOutput(&serial);
        // Transponder 1 gets car number 11 and the names First1 and Last1, up to transponder 5
        // with number 15. The expected records below rely on this pattern.
        for (std::int32_t tx = 1; tx <= 5; ++tx)
            Assign(tx, 0, std::to_string(10 + tx), "First" + std::to_string(tx),
                   "Last" + std::to_string(tx));
        race.m_strClass = "Junior";
        race.SetFlagState(FlagState::Green);
    }
    void TearDown() override
    {
        g_RMonitorSerialOn = 0;
        g_OrgName.clear();
        // The engine was given a pointer to a member of this fixture, so it is taken back before
        // that member is destroyed.
        engine.SetRMonitorSerialOutput(nullptr);
        RaceFixture::TearDown();
    }

    // The records queued for the serial line since the last call, the heartbeats apart.
    std::vector<RMonitorRecord> Sent()
    {
        std::vector<RMonitorRecord> records;
        for (const std::string &line : serial.LineQueue()) {
            // Each queued line carries its own line ending, which is checked here and cut off
            // before parsing.
            EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
            records.push_back(RMonitorClient::Parse(line.substr(0, line.size() - 2)));
            EXPECT_TRUE(records.back().IsValid()) << line << records.back().error;
        }
        // Clearing makes a second call straight afterwards return nothing.
        serial.ClearQueues();
        return records;
    }
    // The positions of the $G records, in order.
    static std::vector<int> Positions(const std::vector<RMonitorRecord> &records,
                                      const std::string &tag = "$G")
    {
        std::vector<int> positions;
        for (const RMonitorRecord &record : records)
            if (record.tag == tag)
                positions.push_back(std::stoi(record.Field(0)));
        return positions;
    }

    // A crossing scored as the decoder link hands it over, then its records, as the main
    // window sends them.
    std::vector<RMonitorRecord> CrossAndSend(std::int32_t tx, double seconds)
    {
        // Anything still queued from earlier calls is returned too, ahead of this crossing's
        // records.
        Cross(tx, seconds);
        outputs.OnLastCrossing();
        return Sent();
    }
    // Every racer's first lap, in transponder order.
    void FirstLaps()
    {
        // The crossings fall at 11 to 15 seconds, so the standings run 1 to 5. The records are
        // dropped, but the feed now has every racer announced and placed.
        for (std::int32_t tx = 1; tx <= 5; ++tx)
            CrossAndSend(tx, 10 + tx);
    }

    CRMonitorSerialSender serial;
    CRMonitorFeed feed{race, engine};
    // What the main window does with each crossing handed to it.
    ViewerFeed viewers{race};
    CLapReceiverPort lapReceiver;
    // Members are built in the order they are declared, so this one stays below the feeds and the
    // port it is given.
    CrossingOutputs outputs{race, engine, viewers, feed, lapReceiver};
};

} // namespace

TEST_F(RMonitorFeedTest, NewSessionBurstCarriesTheWholeStateInOrder)
{
    // Crossings alone are scored without being sent, so the burst has to bring everything. Racer 1
    // has one lap of 70 - 10 = 60 seconds, racer 2 has just a first crossing.
    Cross(1, 10);
    Cross(2, 11);
    Cross(1, 70);
    feed.RebuildQualifyingOrder();
    g_OrgName = "Speedway";
    race.m_trackLength = 0.75f;
    feed.SendRMonitorSessionStart();
    const auto records = Sent();
    EXPECT_EQ(Tags(records), "$I $B $E $E $C $A $COMP $A $COMP $G $G $H $H");
    EXPECT_EQ(records[1].line, R"($B,1,"Race ")");
    EXPECT_EQ(records[2].line, R"($E,"TRACKNAME","Speedway")");
    EXPECT_EQ(records[3].line, R"($E,"TRACKLENGTH","0.750")");
    EXPECT_EQ(records[4].line, R"($C,1,"Junior")");
    EXPECT_EQ(records[5].line, R"($A,"1","11",1,"First1","Last1","N/A",1)");
    EXPECT_EQ(records[6].line, R"($COMP,"1","11",1,"First1","Last1","N/A","     ")");
    // CountFirstCross is off: two crossings are one lap shown.
    EXPECT_EQ(records[9].line, R"($G,1,"1",1,"00:01:00.000")");
    EXPECT_EQ(records[11].line, R"($H,1,"1",1,"00:01:00.000")");

    // Their next crossings do not announce them a second time.
    EXPECT_EQ(Tags(CrossAndSend(2, 71)).find("$COMP"), std::string::npos);
    // Offset 3 is where $COMP begins in "$A $COMP", right after the four characters' worth of tag
    // and space less one.
    EXPECT_EQ(Tags(CrossAndSend(3, 72)).find("$COMP"), 3u) << "a new racer is announced";
}

TEST_F(RMonitorFeedTest, HeaderNamesTheRunByClassAndStartTimeUnlessPractice)
{
    // 14:05 appears as 02:05PM in the run name; practice below leaves the class alone.
    race.m_raceDate = {true, LocalTimeOf(2024, 5, 1, 14, 5)};
    feed.SendRMonitorRefresh();
    EXPECT_EQ(Sent()[0].line, R"($B,1,"Race Junior-02:05PM")");
    EXPECT_EQ(Sent().size(), 0u);

    race.m_bRMonPractice = 1;
    feed.ResendRMonitorHeader();
    const auto records = Sent();
    EXPECT_EQ(Tags(records), "$B $E $E $C");
    EXPECT_EQ(records[0].line, R"($B,1,"Junior")");
    EXPECT_EQ(records[1].line, R"($E,"TRACKNAME","N/A")");
}

TEST_F(RMonitorFeedTest, CompetitorGoesOutOncePerRacerThenPassingsAndPositions)
{
    feed.SendRMonitorSessionStart();
    // The burst is dropped here. No racer had crossed yet, so the next crossing still has to
    // announce racer 1.
    Sent();
    auto records = CrossAndSend(1, 10);
    EXPECT_EQ(Tags(records), "$A $COMP $J $G $H");
    EXPECT_EQ(records[2].line, R"($J,"1","00:00:00.000","00:00:00.000")");
    EXPECT_EQ(records[3].line, R"($G,1,"1",0,"00:00:00.000")");

    // 71.5 - 10 gives 61.5 seconds, both as the lap and as the total. The racer is already known,
    // so $A and $COMP are left out.
    records = CrossAndSend(1, 71.5);
    EXPECT_EQ(Tags(records), "$J $G $H");
    EXPECT_EQ(records[0].line, R"($J,"1","00:01:01.500","00:01:01.500")");
    EXPECT_EQ(records[1].line, R"($G,1,"1",1,"00:01:01.500")");
    EXPECT_EQ(records[2].line, R"($H,1,"1",1,"00:01:01.500")");
}

TEST_F(RMonitorFeedTest, RegistrationIsTheCarNumberWhenAsked)
{
    g_RMonRegField = 0;
    const auto records = CrossAndSend(3, 10);
    // TearDown does not restore this global, so it is put back before the checks.
    g_RMonRegField = 1;
    EXPECT_EQ(records[0].line, R"($A,"13","13",3,"First3","Last3","N/A",1)");
    EXPECT_EQ(records[2].Field(0), "13");
}

TEST_F(RMonitorFeedTest, OnlyPositionsThatMayHaveMovedAreSentAgain)
{
    FirstLaps();
    // The leader stays first: one position.
    EXPECT_EQ(Positions(CrossAndSend(1, 60)), std::vector<int>({1}));
    // From fifth to second: the racers passed moved down one each.
    EXPECT_EQ(Positions(CrossAndSend(5, 61)), std::vector<int>({2, 3, 4, 5}));
    // The order is now 1, 5, 2, 3, 4: racer 2 was third and stays third.
    EXPECT_EQ(Positions(CrossAndSend(2, 62)), std::vector<int>({3}));
    // From fifth to fourth.
    EXPECT_EQ(Positions(CrossAndSend(4, 63)), std::vector<int>({4, 5}));
}

TEST_F(RMonitorFeedTest, AfterAResetTheNextCrossingSendsEveryPositionFromItsOwn)
{
    FirstLaps();
    CrossAndSend(1, 60);
    // A new client's $I forgets what was sent: nothing tells where the racers stood.
    feed.SendRMonitorInit();
    Sent();
    // Positions run from the crosser's new place, second, down to the last; the leader above is
    // not repeated.
    EXPECT_EQ(Positions(CrossAndSend(5, 61)), std::vector<int>({2, 3, 4, 5}));
}

TEST_F(RMonitorFeedTest, QualifyingPlacesGoOutOnlyWhileTimedButTheSnapshotFollows)
{
    FirstLaps();
    for (std::int32_t tx = 1; tx <= 5; ++tx)
        CrossAndSend(tx, 60 + 2 * tx); // lap times 61, 62, ... : qualifying order 1..5
    feed.RebuildQualifyingOrder();

    race.m_bTiming = 0;
    feed.SendRMonitorQualInfoAll(2);
    EXPECT_TRUE(Positions(Sent(), "$H").empty());
    race.m_bTiming = 1;
    // The snapshot was refreshed while not timed: racer 2 is where it was, so one place.
    feed.SendRMonitorQualInfoAll(2);
    EXPECT_EQ(Positions(Sent(), "$H"), std::vector<int>({2}));

    // 6 lies beyond the five racers and sends nothing, while 0 sends every place.
    feed.SendRMonitorQualInfoAll(6);
    EXPECT_TRUE(Sent().empty());
    feed.SendRMonitorQualInfoAll(0);
    EXPECT_EQ(Positions(Sent(), "$H"), std::vector<int>({1, 2, 3, 4, 5}));
}

TEST_F(RMonitorFeedTest, ShownLapsFollowCountFirstCross)
{
    // Five crossings, at 10 to 250 seconds, make four laps when the first one merely starts the
    // count.
    for (int lap = 0; lap < 5; ++lap)
        Cross(1, 10 + 60 * lap);
    feed.SendRMonitorRaceInfoAll(0);
    EXPECT_EQ(Sent()[0].Field(2), "4");
    race.m_bCountFirstCross = 1;
    feed.SendRMonitorRaceInfoAll(0);
    EXPECT_EQ(Sent()[0].Field(2), "5");
}

TEST_F(RMonitorFeedTest, CautionRedFlagAndOutputsOffSendNothing)
{
    FirstLaps();
    const struct
    {
        const char *name;
        std::function<void()> set;
        std::function<void()> clear;
    } cases[] = {
        {"caution", [&] { race.m_bCaution = 1; }, [&] { race.m_bCaution = 0; }},
        {"red flag", [&] { race.m_bRedFlag = 1; }, [&] { race.m_bRedFlag = 0; }},
        {"scored caution", [&] { race.m_bCautionScore = 1; }, [&] { race.m_bCautionScore = 0; }},
        {"outputs off", [&] { g_RMonitorSerialOn = 0; }, [&] { g_RMonitorSerialOn = 1; }},
    };
    double seconds = 60;
    for (const auto &c : cases) {
        c.set();
        // The standings are emptied first, so finding them filled afterwards shows that they are
        // still rebuilt while nothing is sent.
        race.m_sortedRacers.RemoveAll();
        engine.m_lastCrossing.Store(Cross(1, seconds += 60));
        outputs.OnLastCrossing();
        // Undone before the checks, so that one case does not carry into the next.
        c.clear();
        EXPECT_TRUE(Sent().empty()) << c.name;
        EXPECT_FALSE(race.m_sortedRacers.IsEmpty()) << c.name;
    }

    race.m_bCautionScore = 1;
    // With this option on, a scored caution no longer holds the records back.
    race.m_bUpdateScoreboardScoredCaution = 1;
    EXPECT_EQ(Tags(CrossAndSend(1, seconds + 60)), "$J $G $H");
}

TEST_F(RMonitorFeedTest, HeartbeatsJoinTheFlagQueueAndTheRestTheLineQueue)
{
    feed.SendRMonitorHeartbeat(9999, "00:00:00", "10:00:00", "00:00:00");
    // The "$F" texts are field values of a competitor: its two records must still join the line
    // queue, whatever they contain.
    feed.SendRMonitorCompetitor("$F", 1, "$F", "", "N/A", 1, "");
    ASSERT_EQ(serial.FlagQueue().size(), 1u);
    EXPECT_EQ(serial.FlagQueue()[0], "$F,9999,\"00:00:00\",\"10:00:00\",\"00:00:00\",\"Green \"\r\n");
    EXPECT_EQ(serial.LineQueue().size(), 2u);
}

TEST_F(RMonitorFeedTest, ResetEmptiesTheSerialQueues)
{
    feed.SendRMonitorHeartbeat(9999, "00:00:00", "10:00:00", "00:00:00");
    feed.SendRMonitorClassInfo(1, "Junior");
    feed.SendRMonitorInit();
    EXPECT_TRUE(serial.FlagQueue().empty());
    ASSERT_EQ(serial.LineQueue().size(), 1u);
    EXPECT_EQ(serial.LineQueue()[0].substr(0, 3), "$I,");
}

TEST_F(RMonitorFeedTest, SerialLineGetsLongRecordsWhole)
{
    // The long text travels in the second record, $COMP, which must not be cut short.
    feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, std::string(300, 'm'));
    ASSERT_EQ(serial.LineQueue().size(), 2u);
    EXPECT_GT(serial.LineQueue()[1].size(), 300u);
}

TEST_F(RMonitorFeedTest, CrossingOfARacerNoLongerInTheStandingsAddsNobody)
{
    engine.m_lastCrossing.Store(Cross(1, 10));
    // The stored crossing outlives its racer here; sending it must neither queue records nor enter
    // the racer again.
    race.Reset();
    outputs.OnLastCrossing();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(race.m_racers.IsEmpty());
}
