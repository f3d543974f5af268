/*
 * Connects test clients to a running ViewerFeed and checks which messages reach them, in what
 * order and with which element values. The feed is moved along by the tests themselves: the wait
 * loops call its Pump, then read the client, until the awaited thing has come or kPatience has
 * passed. Most tests first join a viewer and take its greeting, so that later reads hold just what
 * the test caused. Lines are caused either by calling the feed directly or by scoring crossings,
 * which reach it through a recorder in the main window's place. The last test plays a whole race
 * while a second client misbehaves.
 */
#include "engine/options.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/crossingoutputs.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "tests/engine/racefixture.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/patience.h"
#include "tests/support/residentmemory.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>


using namespace std::chrono_literals;

namespace {

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.

MessageConnectionLimits TestLimits()
{
    // Small limits bring the time-outs and the full queue within reach of a short test. The small
    // socket buffer matters as much as the queue limit: a large one would absorb many lines for a
    // viewer that does not read before the feed's own queue began to grow.
    MessageConnectionLimits limits;
    limits.partialMessageTimeout = 200ms;
    limits.closeGrace = 200ms;
    limits.maxQueuedBytes = 8 * 1024;
    limits.socketSendBuffer = 4096;
    return limits;
}

// The feed is a member here while the race belongs to the base class, so the feed is destroyed
// before the race it reports on.
class ViewerFeedTest : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        // The switch is a global that outlives the test, so its old value is kept and put back in
        // TearDown. It must be on, or the feed's senders send nothing.
        m_savedOn = g_ViewerServerOn;
        g_ViewerServerOn = 1;
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // clients ask GetPort for the number.
        ASSERT_TRUE(feed.Start(0));
    }
    void TearDown() override
    {
        g_ViewerServerOn = m_savedOn;
        RaceFixture::TearDown();
    }

    // A client's connect can succeed before the feed has taken the connection in. So this pumps
    // until the user count rises above its earlier value, and a test that sends straight
    // afterwards has a viewer the feed knows.
    bool Connect(ViewerClient &client, int receiveBuffer = 0)
    {
        const int before = feed.GetUserCount();
        if (!client.Connect(feed.GetPort(), receiveBuffer))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (feed.GetUserCount() == before && std::chrono::steady_clock::now() < deadline)
            feed.Pump(5ms);
        // Asked again because the loop also ends on the deadline, when the count has not risen.
        return feed.GetUserCount() > before;
    }

    // What the client receives: the `expected` messages, waited for, and whatever follows them
    // within a quiet moment.
    std::vector<ViewerMessage> Drain(ViewerClient &client, std::size_t expected)
    {
        std::vector<ViewerMessage> all;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Ends after five rounds in a row that bring nothing. Rounds do not count as quiet while
        // expected messages are missing: with 2 expected and 1 in, the counter stays at 0 until
        // the second arrives or the deadline passes. The rounds after the last expected message
        // let a surplus one show up, which is why callers can compare whole lists. On a timeout
        // the result is simply shorter.
        for (int quiet = 0; quiet < 5;) {
            feed.Pump(2ms);
            std::vector<ViewerMessage> some = client.ReadAvailable();
            const bool waiting = all.size() < expected && std::chrono::steady_clock::now() < deadline;
            quiet = some.empty() && !waiting ? quiet + 1 : 0;
            for (ViewerMessage &message : some)
                all.push_back(std::move(message));
        }
        return all;
    }

    // Joins and takes what the feed sends a new viewer: its mode, the race state and one line
    // for each of the `racers` with laps.
    std::vector<ViewerMessage> Join(ViewerClient &client, std::size_t racers = 0,
                                    const std::string &name = "tower")
    {
        // These are EXPECT and not ASSERT because an ASSERT returns without a value, which a
        // function returning a vector cannot do.
        EXPECT_TRUE(Connect(client));
        EXPECT_TRUE(client.Send({kViewerJoin, {ViewerElement::Text(name)}}));
        return Drain(client, 2 + racers);
    }

    // Comparing the ids as a list checks the number, kind and order of messages in one step.
    static std::vector<int> Ids(const std::vector<ViewerMessage> &messages)
    {
        std::vector<int> ids;
        for (const ViewerMessage &message : messages)
            ids.push_back(message.id);
        return ids;
    }

    // Picks the transponder, element 4, out of the racer lines and passes over other messages, so
    // it can be given a whole greeting as well as plain lines.
    static std::vector<std::uint32_t> Transponders(const std::vector<ViewerMessage> &messages)
    {
        std::vector<std::uint32_t> ids;
        for (const ViewerMessage &message : messages)
            if (message.id == kViewerRacerLine)
                ids.push_back(message.elements.at(4).AsUInt());
        return ids;
    }

    ViewerFeed feed{race, TestLimits()};

private:
    std::uint32_t m_savedOn = 0;
};

// Even with a class name set, no racer lines come while nothing is timed. The mode is 0 here and 1
// in the qualifying test below.
TEST_F(ViewerFeedTest, ViewerJoiningWithNoSessionTimedGetsModeAndStoppedStateOnly)
{
    race.m_strClass = "Pro Stock";
    ViewerClient client;
    const std::vector<ViewerMessage> received = Join(client);
    ASSERT_EQ(Ids(received), (std::vector<int>{kViewerMode, kViewerRaceState}));
    ASSERT_EQ(received[0].elements.size(), 1u);
    EXPECT_EQ(received[0].elements[0].type, 5);
    EXPECT_EQ(received[0].elements[0].AsInt(), 0);
    ASSERT_EQ(received[1].elements.size(), 3u);
    EXPECT_EQ(received[1].elements[0].bytes, "Pro Stock");
    EXPECT_EQ(received[1].elements[1].AsInt(), 0);
    EXPECT_EQ(received[1].elements[2].AsInt(), ViewerRaceStopped);
}

TEST_F(ViewerFeedTest, RaceStateReportsGreenForEveryTimedStateButCaution)
{
    // A viewer knows fewer states than the race: a red flag and a scored caution are both shown as
    // green.
    const std::vector<std::pair<FlagState, int>> states = {
        {FlagState::PreStart, ViewerRaceGreen},     {FlagState::Green, ViewerRaceGreen},
        {FlagState::Caution, ViewerRaceCaution},    {FlagState::CautionScore, ViewerRaceGreen},
        {FlagState::RedFlag, ViewerRaceGreen},      {FlagState::Stopped, ViewerRaceStopped},
    };
    ViewerClient client;
    Join(client);
    for (const auto &[flag, expected] : states) {
        race.SetFlagState(flag);
        feed.SendRaceState(true, 0);
        // Exactly one message per round also shows that SetFlagState sends nothing by itself; the
        // state goes out on the SendRaceState call.
        const std::vector<ViewerMessage> received = Drain(client, 1);
        ASSERT_EQ(Ids(received), std::vector<int>{kViewerRaceState});
        EXPECT_EQ(received[0].elements[2].AsInt(), expected) << static_cast<int>(flag);
    }
}

TEST_F(ViewerFeedTest, TextFromOneViewerReachesOnlyTheOthers)
{
    ViewerClient first, second, third;
    Join(first);
    Join(second);
    Join(third);
    ASSERT_TRUE(third.Send({kViewerText, {ViewerElement::Text("box this lap")}}));
    for (ViewerClient *other : {&first, &second}) {
        const std::vector<ViewerMessage> received = Drain(*other, 1);
        ASSERT_EQ(Ids(received), std::vector<int>{kViewerText});
        // The sender gave one element and the others receive two: the feed puts one in front of
        // the text.
        ASSERT_EQ(received[0].elements.size(), 2u);
        EXPECT_EQ(received[0].elements[0].bytes, "");
        EXPECT_EQ(received[0].elements[1].bytes, "box this lap");
    }
    // With nothing expected, Drain just waits out the quiet rounds, so an echo to the sender would
    // be caught here.
    EXPECT_TRUE(Drain(third, 0).empty());

    // The test message and unknown ids are dropped without an answer.
    ASSERT_TRUE(first.Send({kViewerTestMessage, {ViewerElement::Buffer(std::string(300, 'b'))}}));
    ASSERT_TRUE(first.Send({6, {}}));
    EXPECT_TRUE(Drain(first, 0).empty());
    EXPECT_TRUE(Drain(second, 0).empty());
}

TEST_F(ViewerFeedTest, ViewerLeavingIsAnnouncedToTheOthers)
{
    ViewerClient staying, leaving;
    Join(staying);
    Join(leaving);
    ASSERT_TRUE(leaving.Send({kMessageViewerLeaving, {}}));
    // The list holds the removal alone, so the second viewer's joining was not announced to the
    // first.
    const std::vector<ViewerMessage> received = Drain(staying, 1);
    ASSERT_EQ(Ids(received), std::vector<int>{kViewerRemoved});
    EXPECT_EQ(received[0].elements.at(0).type, 10);
    EXPECT_EQ(received[0].elements.at(0).bytes, "");
}

TEST_F(ViewerFeedTest, StoppingTheServerSaysGoodbyeToEachViewer)
{
    ViewerClient first, second;
    Join(first);
    Join(second);
    feed.StopViewerServer();
    for (ViewerClient *client : {&first, &second}) {
        std::vector<ViewerMessage> received;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // StopViewerServer leaves work to be done by Pump, so the feed is pumped until the client
        // sees the connection closed. Waiting for the close and not for two messages means that
        // anything sent after the goodbye would fail the comparison below.
        while (!client->IsClosedByServer() && std::chrono::steady_clock::now() < deadline) {
            feed.Pump(2ms);
            for (ViewerMessage &message : client->ReadUntilClosed(5ms))
                received.push_back(std::move(message));
        }
        EXPECT_EQ(Ids(received), (std::vector<int>{kMessageServerStopping, kMessageDisconnected}));
        EXPECT_TRUE(client->IsClosedByServer());
    }
}

TEST(ViewerFeedStart, ListensOnlyWhenSwitchedOnAndOnTheSetPort)
{
    CRaceData race;
    ViewerFeed feed(race);
    int freePort = 0;
    {
        // The probe finds a free port and gives it up at the end of this block, before the feed
        // under test asks for the same one.
        ViewerFeed probe(race);
        ASSERT_TRUE(probe.Start(0));
        freePort = probe.GetPort();
    }
    // Switched off, it does not listen, whatever the port.
    EXPECT_EQ(feed.StartViewerServer(false, freePort), -1);
    EXPECT_FALSE(feed.IsRunning());
    EXPECT_EQ(feed.StartViewerServer(true, freePort), 0);
    EXPECT_EQ(feed.GetPort(), freePort);

    // A restart while switched off (a port change) leaves it closed.
    EXPECT_EQ(feed.StartViewerServer(false, freePort), -1);
    // Called with the switch off, StartViewerServer also closes a server that was already
    // listening.
    EXPECT_FALSE(feed.IsRunning());
}

// Three racers: 1 with three laps, 2 with one, 3 with none but an assignment.
class RunningOrder : public ViewerFeedTest
{
protected:
    // Racer 1 crosses at 10, 40 and 72.5, giving laps of 30 and 32.5; racer 2 crosses at 11 and
    // 50, giving one of 39. Times rise for each racer but not across the two, as the crossing at
    // 50 is played after the one at 72.5.
    void SetUp() override
    {
        ViewerFeedTest::SetUp();
        Assign(1, 0, "11", "Ann", "Lee");
        Assign(2, 0, "22", "Bo", "Ray");
        race.m_trackLength = 0.5f;
        race.SetFlagState(FlagState::Green);
        Cross(1, 10.0);
        Cross(2, 11.0);
        Cross(1, 40.0);
        Cross(1, 72.5);
        Cross(2, 50.0);
        race.RebuildQualifyingOrder();
        // Racer 3 is appended to the list by hand, so the race's lock is held for it.
        std::lock_guard lock(race.Mutex());
        RacerRecord idle;
        idle.m_txId = 3;
        race.m_racers.AddTail(idle);
    }
};

TEST_F(RunningOrder, SendsEachRacerWithLapsWithItsLine)
{
    // With the first crossing counted, racer 1's three crossings are sent as 3 laps and racer 2's
    // two as 2.
    race.m_bCountFirstCross = 1;
    ViewerClient client;
    const std::vector<ViewerMessage> received = Join(client, 2);
    ASSERT_EQ(Ids(received), (std::vector<int>{kViewerMode, kViewerRaceState, kViewerRacerLine, kViewerRacerLine}));
    EXPECT_EQ(received[1].elements[2].AsInt(), ViewerRaceGreen);

    const std::vector<ViewerElement> &line = received[2].elements;
    ASSERT_EQ(line.size(), 16u);
    // The type is checked apart from the value because a reader such as AsUInt takes more than one
    // type: element 4 has type 6 and element 5 has type 4.
    const std::vector<std::uint8_t> types = {5, 10, 10, 10, 6, 4, 9, 8, 5, 5, 8, 6, 8, 8, 8, 5};
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(line[i].type, types[i]) << "element " << i + 1;
    EXPECT_EQ(line[0].AsInt(), 1);
    EXPECT_EQ(line[1].bytes, "Ann");
    EXPECT_EQ(line[2].bytes, "Lee");
    EXPECT_EQ(line[3].bytes, "11");
    EXPECT_EQ(line[4].AsUInt(), 1u);
    EXPECT_EQ(line[5].AsUInt(), 3u);
    EXPECT_DOUBLE_EQ(line[6].AsDouble(), 72.5);
    // The last lap, 72.5 - 40 = 32.5; element 10 is the best one, 40 - 10 = 30.
    EXPECT_FLOAT_EQ(line[7].AsFloat(), 32.5f);
    EXPECT_EQ(line[8].AsInt(), 0);
    EXPECT_EQ(line[9].AsInt(), 0);
    EXPECT_FLOAT_EQ(line[10].AsFloat(), 30.0f);
    EXPECT_EQ(line[11].AsUInt(), static_cast<std::uint32_t>(Racer(1).m_bestLapNo));
    // Speed is the track length over the last lap in hours: 0.5 / (32.5 / 3600) is about 55.4.
    EXPECT_FLOAT_EQ(line[12].AsFloat(), static_cast<float>(0.5 / (32.5 / 3600.0)));
    EXPECT_FLOAT_EQ(line[13].AsFloat(), 30.0f);
    EXPECT_FLOAT_EQ(line[14].AsFloat(), 32.5f);
    // The place in the qualifying order, which SetUp rebuilt: a best lap of 30 comes before one of
    // 39, so racer 2 has 2 here.
    EXPECT_EQ(line[15].AsInt(), 1);

    const std::vector<ViewerElement> &second = received[3].elements;
    EXPECT_EQ(second[0].AsInt(), 2);
    EXPECT_EQ(second[4].AsUInt(), 2u);
    EXPECT_EQ(second[5].AsUInt(), 2u);
    EXPECT_EQ(second[15].AsInt(), 2);
}

TEST_F(RunningOrder, FirstCrossingIsNoLapWhenItDoesNotCount)
{
    race.m_bCountFirstCross = 0;
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord &two = race.m_racers.At(race.m_racers.FindPosition(2));
        // A stored count of 1 is just the first crossing. Racer 2 is therefore still sent, but
        // with 0 laps and with last lap, best lap and speed at 0, while its crossing time of 50
        // stays.
        two.m_laps = 1;
    }
    ViewerClient client;
    const std::vector<ViewerMessage> lines = Join(client, 2);
    ASSERT_EQ(Transponders(lines), (std::vector<std::uint32_t>{1, 2}));
    // Index 3 because the mode and the race state come before the two racer lines.
    const std::vector<ViewerElement> &two = lines[3].elements;
    EXPECT_EQ(two[0].AsInt(), 2);
    EXPECT_EQ(two[5].AsUInt(), 0u);
    EXPECT_DOUBLE_EQ(two[6].AsDouble(), 50.0);
    EXPECT_EQ(two[7].AsFloat(), 0.0f);
    EXPECT_EQ(two[10].AsFloat(), 0.0f);
    EXPECT_EQ(two[12].AsFloat(), 0.0f);
}

TEST_F(RunningOrder, RacersWithoutLapsAreLeftOutAndPositionsCloseUp)
{
    ViewerClient client;
    Join(client, 2);
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord empty;
        empty.m_txId = 9;
        // The record without laps goes ahead of the leader, so counting places by list index would
        // give 2 and 3 in place of 1 and 2.
        race.m_racers.InsertBefore(race.m_racers.FindIndex(0), empty);
    }
    feed.SendRunningOrder(true, 0);
    const std::vector<ViewerMessage> lines = Drain(client, 2);
    ASSERT_EQ(Transponders(lines), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(lines[0].elements[0].AsInt(), 1);
    EXPECT_EQ(lines[1].elements[0].AsInt(), 2);
}

TEST_F(RunningOrder, QualifyingSendsTheQualifyingOrder)
{
    race.m_bQualify = 1;
    ViewerClient client;
    const std::vector<ViewerMessage> received = Join(client, 2);
    EXPECT_EQ(received[0].elements[0].AsInt(), 1);
    EXPECT_EQ(received[1].elements[1].AsInt(), 1);
    // Racer 2's best lap (39 s) is slower than racer 1's (30 s).
    ASSERT_EQ(Transponders(received), (std::vector<std::uint32_t>{1, 2}));
    // The running order needs a timed session: with timing off nothing is sent, although the
    // output is still switched on.
    race.m_bTiming = 0;
    feed.SendRunningOrder(true, 0);
    EXPECT_TRUE(Drain(client, 0).empty());
}

TEST_F(RunningOrder, ResultsOrderWalksTheDisplayListWhetherTimedOrNot)
{
    ViewerClient client;
    Join(client, 2);
    race.SetFlagState(FlagState::Stopped);
    race.BuildDisplayList(0);
    {
        std::lock_guard lock(race.Mutex());
        // Taking racer 1 out of the display list alone tells the two lists apart: racer 2 is then
        // the single line, and its place is counted along the display list, so it becomes 1.
        race.m_displayList.RemoveAt(race.m_displayList.FindIndex(0));
    }
    feed.SendResultsOrder(true, 0);
    const std::vector<ViewerMessage> lines = Drain(client, 1);
    ASSERT_EQ(Transponders(lines), std::vector<std::uint32_t>{2});
    EXPECT_EQ(lines[0].elements[0].AsInt(), 1);
}

TEST_F(RunningOrder, NothingGoesOutWhileTheOutputIsOff)
{
    ViewerClient client;
    Join(client, 2);
    // The viewer stays connected and the server is not stopped, so this shows that the switch is
    // looked at on every send, ready-made broadcasts included.
    g_ViewerServerOn = 0;
    feed.SendRunningOrder(true, 0);
    feed.SendResultsOrder(true, 0);
    feed.SendRaceState(true, 0);
    feed.SendViewerMode(true, 0);
    feed.BroadcastViewerMessage(BuildViewerModeMessage(true));
    EXPECT_TRUE(Drain(client, 0).empty());
}

// The line sent for each crossing announced to the main window, among the outputs of the
// crossing (the others off).
class CrossingLine : public ViewerFeedTest
{
protected:
    void SetUp() override
    {
        ViewerFeedTest::SetUp();
        // Joining here takes the mode and race state off the connection, leaving the tests with
        // crossing lines only.
        Join(viewer);
        // The recorder plays the main window: when the engine announces a crossing, its wParam is
        // handed on to the outputs, which have the feed send the line.
        m_window.SetSendHandler([this](const MessageRecorder::Entry &entry) -> LRESULT {
            if (entry.message == WM_LAST_CROSSING)
                m_outputs.OnLastCrossing(entry.wParam);
            return 0;
        });
        engine.SetCrossingTarget(&m_window);
        m_savedPrecision = g_Precision;
        // Precision is a global too; a test that needs another one sets it after this, and
        // TearDown restores the old value.
        g_Precision = 3;
    }
    void TearDown() override
    {
        g_Precision = m_savedPrecision;
        // The recorder is destroyed before the engine of the base class, so the engine must not
        // keep pointing at it.
        engine.SetCrossingTarget(nullptr);
        ViewerFeedTest::TearDown();
    }

    ViewerClient viewer;

private:
    MessageRecorder m_window;
    CRMonitorFeed m_rmonitor{race, engine};
    CLapReceiverPort m_lapReceiver;
    // Built from the two members above, so it has to be declared after them.
    CrossingOutputs m_outputs{race, engine, feed, m_rmonitor, m_lapReceiver};
    std::uint32_t m_savedPrecision = 3;
};

TEST_F(CrossingLine, CarriesTheCrossingJustScoredRoundedToThePrecision)
{
    race.m_bCountFirstCross = 1;
    race.m_trackLength = 0.5f;
    // One decimal, so that the lap of 40.04 - 10 = 30.04 differs from its rounded form, 30.0. The
    // crossing time in element 6 is not rounded.
    g_Precision = 1;
    race.SetFlagState(FlagState::Green);
    Cross(1234, 10.0);
    Cross(1234, 40.04);
    Cross(1234, 70.04);
    const std::vector<ViewerMessage> lines = Drain(viewer, 3);
    ASSERT_EQ(Transponders(lines), (std::vector<std::uint32_t>{1234, 1234, 1234}));
    const std::vector<ViewerElement> &line = lines[1].elements;
    EXPECT_EQ(line[0].AsInt(), 1);
    EXPECT_EQ(line[5].AsUInt(), 2u);
    EXPECT_NEAR(line[6].AsDouble(), 40.04, 1e-4);
    EXPECT_FLOAT_EQ(line[7].AsFloat(), 30.0f);
    EXPECT_FLOAT_EQ(line[10].AsFloat(), 30.0f);
    // The speed is worked out from the unrounded lap and rounded afterwards: 0.5 / (30.04 / 3600)
    // is 59.92, sent as 59.9. A lap already rounded to 30.0 would have given 60.0.
    EXPECT_FLOAT_EQ(line[12].AsFloat(), 59.9f);
    // Element 13 carries the best lap unrounded, beside the rounded one in element 10.
    EXPECT_FLOAT_EQ(line[13].AsFloat(), 30.04f);
    EXPECT_EQ(line[15].AsInt(), 1);
    // Track length 0.5 over a lap of 30 s is 60 per hour.
    EXPECT_FLOAT_EQ(lines[2].elements[12].AsFloat(), 60.0f);
    // After laps of 30.04 and 30.0 this element holds the slower of the two, not the last one.
    EXPECT_FLOAT_EQ(lines[2].elements[14].AsFloat(), 30.04f);
}

TEST_F(CrossingLine, CautionAndRedFlagSendNothingAndScoredCautionOnlyWhenAsked)
{
    race.SetFlagState(FlagState::Green);
    Cross(1, 10.0);
    Cross(2, 11.0);
    // Takes the two green lines away, so that the check further down sees only what the three
    // crossings under other flags caused.
    Drain(viewer, 2);

    race.SetFlagState(FlagState::Caution);
    Cross(1, 40.0);
    race.SetFlagState(FlagState::RedFlag);
    Cross(2, 42.0);
    race.SetFlagState(FlagState::CautionScore);
    Cross(1, 70.0);
    EXPECT_TRUE(Drain(viewer, 0).empty());
    // The qualifying order followed every one of them all the same.
    EXPECT_EQ(race.m_sortedRacers.GetSize(), 2u);

    race.m_bUpdateScoreboardScoredCaution = 1;
    Cross(1, 100.0);
    const std::vector<ViewerMessage> lines = Drain(viewer, 1);
    ASSERT_EQ(Transponders(lines), std::vector<std::uint32_t>{1});
    // Element 8 is 1 for a crossing under scored caution; the lines sent under green in
    // RunningOrder have 0.
    EXPECT_EQ(lines[0].elements[8].AsInt(), 1);
}

TEST_F(CrossingLine, QualifyingPutsTheQualifyingPlaceFirst)
{
    race.m_bQualify = 1;
    race.m_bCountFirstCross = 1;
    race.SetFlagState(FlagState::Green);
    Cross(1, 10.0);
    Cross(2, 11.0);
    Cross(1, 50.0); // best 40
    Cross(2, 41.0); // best 30: first in qualifying, second in the standings
    const std::vector<ViewerMessage> lines = Drain(viewer, 4);
    ASSERT_EQ(lines.size(), 4u);
    // Makes sure the fourth line is racer 2's before its places are read.
    EXPECT_EQ(lines[3].elements[4].AsUInt(), 2u);
    EXPECT_EQ(lines[3].elements[0].AsInt(), 1);
    EXPECT_EQ(lines[3].elements[15].AsInt(), 1);
}

// A crossing before the start is still sent to viewers, but with laps, last lap, speed and
// qualifying place all at 0.
TEST_F(CrossingLine, PreStartCrossingHasNoLapValues)
{
    race.SetFlagState(FlagState::PreStart);
    Cross(5, 3.0);
    const std::vector<ViewerMessage> lines = Drain(viewer, 1);
    ASSERT_EQ(Transponders(lines), std::vector<std::uint32_t>{5});
    EXPECT_EQ(lines[0].elements[5].AsUInt(), 0u);
    EXPECT_EQ(lines[0].elements[7].AsFloat(), 0.0f);
    EXPECT_EQ(lines[0].elements[12].AsFloat(), 0.0f);
    EXPECT_EQ(lines[0].elements[15].AsInt(), 0);
}

struct HostileCase
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::string bytes;
    // A viewer that never reads: it only joins, with a small receive buffer.
    bool neverReads = false;
};

// The viewer that CrossingLine joins in SetUp serves as the well-behaved one; the hostile one is
// connected by the test.
class HostileViewerDuringARace : public CrossingLine, public ::testing::WithParamInterface<HostileCase>
{
};

// One viewer sends or does something harmful and the race goes on around it. The other viewer must
// miss no line, and the process must not grow by what a message merely claims to contain.
TEST_P(HostileViewerDuringARace, IsDroppedWhileTheOtherViewerGetsEveryLine)
{
    const std::size_t residentBefore = ResidentBytes();
    ViewerClient hostile;
    // The small receive buffer makes the backlog of a viewer that does not read pile up on the
    // feed's side soon.
    ASSERT_TRUE(Connect(hostile, GetParam().neverReads ? 4096 : 0));
    ASSERT_TRUE(hostile.SendRaw(GetParam().bytes));

    // Eight racers, forty laps each, all under green; the good viewer reads as it goes.
    race.SetFlagState(FlagState::Green);
    std::vector<std::uint32_t> expected;
    std::vector<ViewerMessage> received;
    // Called after every crossing, so that the good viewer's own queue stays far from the limit
    // set in TestLimits.
    const auto take = [&] {
        for (ViewerMessage &message : viewer.ReadAvailable())
            received.push_back(std::move(message));
    };
    for (int lap = 0; lap < 40; ++lap) {
        for (int tx = 101; tx <= 108; ++tx) {
            // Keeps the eight in the same order on every lap: transponder 101 crosses at 10.5, 108
            // at 14.0, and 101 again at 40.5. In all 320 lines are expected.
            Cross(tx, 10.0 + lap * 30.0 + (tx - 100) * 0.5);
            expected.push_back(static_cast<std::uint32_t>(tx));
            feed.Pump(1ms);
            take();
        }
    }
    const auto removed = [&] {
        int count = 0;
        for (const ViewerMessage &message : received)
            count += message.id == kViewerRemoved;
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Three things may finish in any order: the hostile connection is gone, all lines are in, and
    // the removal has been announced. Leaving the loop at the first of them would make the checks
    // below depend on timing.
    while ((feed.GetUserCount() > 1 || Transponders(received).size() < expected.size() ||
            removed() == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        feed.Pump(2ms);
        take();
    }
    EXPECT_EQ(feed.GetUserCount(), 1);
    // One more quiet moment, so that a repeated line or a second removal would be noticed.
    for (ViewerMessage &message : Drain(viewer, 0))
        received.push_back(std::move(message));

    // The good viewer saw every line, in order, and the hostile one leave.
    EXPECT_EQ(Transponders(received), expected);
    // This holds for the cases that never complete a join as well: their removal is announced to
    // the other viewer just the same.
    EXPECT_EQ(removed(), 1);
    // The margin leaves room for ordinary growth during the race, but not for memory reserved on
    // the strength of a huge announced count or length.
    EXPECT_LT(ResidentBytes(), residentBefore + 32 * 1024 * 1024);
}

// The first two announce far more than they send. The third stops in the middle of a message,
// which the 200 ms partial message limit is there to end. The last sends a complete join and then
// lets its lines pile up against the 8 KB queue limit. Strings with raw bytes are given an
// explicit length, so that it does not depend on a terminating zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileViewerDuringARace,
    ::testing::Values(
        HostileCase{"huge_element_count", ViewerClient::EncodeHeader(2, 0x7FFFFFF0)},
        HostileCase{"huge_string", ViewerClient::EncodeHeader(2, 1) + std::string("\x0A\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8)},
        HostileCase{"half_a_message_then_silence", ViewerClient::EncodeHeader(2, 2) + std::string("\x0A\x10", 2) + "only part"},
        HostileCase{"never_reads", ViewerClient::Encode({kViewerJoin, {ViewerElement::Text("sleeper")}}), true}),
    [](const auto &info) { return std::string(info.param.name); });

}
