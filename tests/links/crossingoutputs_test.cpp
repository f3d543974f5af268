// The outputs of each crossing handed to the main window, without a window: which outputs the
// flag state and the switches let through, and what the viewers, the RMonitor feed and the lap
// receiver get for the crossing.

#include "links/crossingoutputs.h"

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorfeed.h"
#include "links/rmonitorserial.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "tests/engine/racefixture.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.
constexpr int kPatienceMs = 30000;

// The number itself is arbitrary: SetUp maps this COM name to the test's pseudo terminal in the
// settings, and the port is then opened by the same number.
constexpr int kLapReceiverCom = 7;

// Both arguments must be seven digits, which with the two framing bytes makes 16 bytes a line; the
// tests therefore read 16, 32 or 48 bytes. The lap is in ten-thousandths of a second, so 30.5 s is
// "0305000".
std::string LapLine(const std::string &tx, const std::string &lap)
{
    return "\x02" + tx + lap + "\x03";
}

// Joins a race and its engine to real receiving ends: a viewer client on TCP, a pseudo terminal
// for the lap receiver, and the RMonitor serial sender, whose queue is read directly. A test
// scores crossings with Cross, hands them over with OnLastCrossing, then collects what came out of
// each end. Cross alone sends nothing to them, so a test can build up laps unseen.
class CrossingOutputsTest : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        SetSettingsStore(&m_store);
        // Must come after the store is installed and before m_lapPort.Open, which finds the device
        // by this entry.
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kLapReceiverCom),
                           m_receiver.SlavePath());
        // The expected RMonitor times, such as "00:00:30.500", are written with three decimals to
        // match.
        g_Precision = 3;
        g_PrecisionRMon = 3;
        g_RMonRegField = 1;
        SwitchOutputs(1, 1, 1);
        engine.SetRMonitorSerialOutput(&m_serial);
        ASSERT_EQ(m_lapPort.Open(kLapReceiverCom), 0);
        // Port 0 lets the system choose a free port, so the viewer has to ask for the real one.
        ASSERT_TRUE(m_viewers.Start(0));
        ASSERT_TRUE(m_viewer.Connect(m_viewers.GetPort()));
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // The server is driven from this thread, so the viewer is counted only while it is pumped.
        // Without this wait the first crossing could go out before there is a viewer to get it.
        while (m_viewers.GetUserCount() == 0 && std::chrono::steady_clock::now() < deadline)
            m_viewers.Pump(5ms);
        ASSERT_EQ(m_viewers.GetUserCount(), 1);
        Assign(1234, 0, "7", "Ann", "Lee");
        Assign(55, 0, "12", "Bo", "Ray");
        race.SetFlagState(FlagState::Green);
    }
    void TearDown() override
    {
        // The switches are globals and outlive the fixture, so they are put back for the next
        // test. The engine and the settings also hold pointers to members of this fixture, which
        // must be cleared before those members are destroyed.
        SwitchOutputs(0, 0, 0);
        m_lapPort.Close();
        m_viewers.Stop();
        engine.SetRMonitorSerialOutput(nullptr);
        SetSettingsStore(nullptr);
        RaceFixture::TearDown();
    }

    static void SwitchOutputs(std::uint32_t viewers, std::uint32_t rmonitor, std::uint32_t lapReceiver)
    {
        g_ViewerServerOn = viewers;
        g_RMonitorSerialOn = rmonitor;
        // The TCP side stays off throughout; the RMonitor output is judged by the serial sender's
        // queue alone.
        g_RMonitorTcpOn = 0;
        g_LapReceiverOn = lapReceiver;
    }

    // A crossing as the decoder link hands it over, then its outputs as the main window sends
    // them.
    CrossingRecord Hand(std::int32_t tx, double seconds)
    {
        const CrossingRecord scored = Cross(tx, seconds);
        // Without a number the hand-over takes the engine's last crossing, the one Cross has just
        // scored.
        outputs.OnLastCrossing();
        return scored;
    }

    // The racer lines that reached the viewer since the last call: the `expected` ones, waited
    // for, and whatever follows them within a quiet moment.
    std::vector<ViewerMessage> ViewerLines(std::size_t expected)
    {
        std::vector<ViewerMessage> lines;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // Ends after five empty rounds in a row, and these count only once the expected lines are
        // in or the deadline has passed. With `expected` 0 it just listens for five quiet rounds.
        // Lines beyond the expected ones are returned too, so a crossing sent twice shows up in
        // the size; after a timeout the result is short and the caller's size check fails.
        for (int quiet = 0; quiet < 5;) {
            m_viewers.Pump(2ms);
            std::vector<ViewerMessage> some = m_viewer.ReadAvailable();
            const bool waiting = lines.size() < expected && std::chrono::steady_clock::now() < deadline;
            // A message of another kind also restarts the quiet count, although it is not
            // collected.
            quiet = some.empty() && !waiting ? quiet + 1 : 0;
            for (ViewerMessage &message : some)
                if (message.id == kViewerRacerLine)
                    lines.push_back(std::move(message));
        }
        return lines;
    }

    // The RMonitor records queued since the last call.
    std::vector<RMonitorRecord> RMonitorRecords()
    {
        std::vector<RMonitorRecord> records;
        // Nothing is waited for here: the records are already in the queue when OnLastCrossing
        // returns. The last two characters of each line are its line end, which is cut off before
        // parsing.
        for (const std::string &line : m_serial.LineQueue())
            records.push_back(RMonitorClient::Parse(line.substr(0, line.size() - 2)));
        m_serial.ClearQueues();
        return records;
    }

    // What the lap receiver got; a short wait when nothing is expected.
    std::string LapLines(std::size_t bytes = 0)
    {
        // Zero bytes means that nothing particular is awaited: whatever arrives within 100 ms is
        // returned, which is how the tests show that the receiver got nothing.
        return bytes ? m_receiver.Read(bytes, kPatienceMs) : m_receiver.ReadAvailable(100);
    }

    bool QualifyingOrderEmpty()
    {
        std::lock_guard lock(race.Mutex());
        return race.m_sortedRacers.GetSize() == 0;
    }
    void ForgetQualifyingOrder()
    {
        std::lock_guard lock(race.Mutex());
        race.m_sortedRacers.RemoveAll();
    }

    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("settings.QSX")};
    PtyPair m_receiver;
    CLapReceiverPort m_lapPort;
    ViewerFeed m_viewers{race};
    ViewerClient m_viewer;
    CRMonitorSerialSender m_serial;
    CRMonitorFeed rmonitor{race, engine};
    // Declared last because it is built from the members above; being destroyed first, it never
    // outlives them.
    CrossingOutputs outputs{race, engine, m_viewers, rmonitor, m_lapPort};
};

} // namespace

TEST_F(CrossingOutputsTest, ACountedCrossingReachesEveryOutputAndTheCompetitorOnlyOnce)
{
    Hand(1234, 10.0);
    std::vector<ViewerMessage> lines = ViewerLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].elements[3].bytes, "7");
    EXPECT_EQ(lines[0].elements[5].AsUInt(), 0u);
    EXPECT_EQ(Tags(RMonitorRecords()), "$A $COMP $J $G $H");
    // The first crossing counts but shows no lap yet.
    EXPECT_EQ(LapLines(16), LapLine("0001234", "0000000"));

    Hand(1234, 40.5);
    lines = ViewerLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].elements[0].AsInt(), 1);
    EXPECT_EQ(lines[0].elements[4].AsUInt(), 1234u);
    EXPECT_EQ(lines[0].elements[5].AsUInt(), 1u);
    EXPECT_FLOAT_EQ(lines[0].elements[7].AsFloat(), 30.5f);
    const std::vector<RMonitorRecord> records = RMonitorRecords();
    ASSERT_EQ(Tags(records), "$J $G $H");
    // The first time is the lap, the second the total since the racer's first crossing. After one
    // lap both are 40.5 - 10.0 = 30.5 s.
    EXPECT_EQ(records[0].line, R"($J,"1234","00:00:30.500","00:00:30.500")");
    EXPECT_EQ(LapLines(16), LapLine("0001234", "0305000"));
}

TEST_F(CrossingOutputsTest, TheFlagStateDecidesWhatGoesOutAndTheQualifyingOrderFollowsAlways)
{
    struct Case
    {
        const char *name;
        FlagState state;
        std::uint8_t updateScoredCaution;
        bool viewerAndRMonitor;
        bool lapReceiver;
    };
    // The scored caution with the board updated is the case that separates the outputs: viewers
    // and RMonitor get the crossing, the lap receiver does not.
    const Case cases[] = {
        {"green", FlagState::Green, 0, true, true},
        {"caution", FlagState::Caution, 0, false, false},
        {"red flag", FlagState::RedFlag, 0, false, false},
        {"scored caution", FlagState::CautionScore, 0, false, false},
        {"scored caution, board updated", FlagState::CautionScore, 1, true, false},
    };
    race.m_minLapSeconds = 0;
    // These two only give the racer a lap behind him. They are not handed over, so the first case
    // starts with nothing waiting at any output.
    Cross(1234, 10.0);
    Cross(1234, 40.0);
    double seconds = 40.0;
    for (const Case &c : cases) {
        race.SetFlagState(c.state);
        race.m_bUpdateScoreboardScoredCaution = c.updateScoredCaution;
        // Emptied for each case, so that an order found afterwards can only come from this case's
        // crossing.
        ForgetQualifyingOrder();
        seconds += 30.0;
        Hand(1234, seconds);
        EXPECT_FALSE(QualifyingOrderEmpty()) << c.name;
        const std::size_t lines = c.viewerAndRMonitor ? 1 : 0;
        EXPECT_EQ(ViewerLines(lines).size(), lines) << c.name;
        EXPECT_EQ(RMonitorRecords().empty(), !c.viewerAndRMonitor) << c.name;
        EXPECT_EQ(LapLines(c.lapReceiver ? 16 : 0).empty(), !c.lapReceiver) << c.name;
    }
}

// Only live crossings are published while stored ones are fetched back: they go out as always.
TEST_F(CrossingOutputsTest, LiveCrossingsGoOutWhileStoredOnesAreFetchedAgain)
{
    Cross(1234, 10.0);
    engine.m_bRecovering = 1;
    Hand(1234, 40.0);
    engine.m_bRecovering = 0;
    EXPECT_FALSE(ViewerLines(0).empty());
    EXPECT_FALSE(RMonitorRecords().empty());
    EXPECT_NE(LapLines(), "");
}

TEST_F(CrossingOutputsTest, WithEveryOutputOffOnlyTheQualifyingOrderFollows)
{
    Cross(1234, 10.0);
    // The crossing before may already have filled the order; emptied here, it shows whether the
    // next one fills it again.
    ForgetQualifyingOrder();
    SwitchOutputs(0, 0, 0);
    Hand(1234, 40.0);
    EXPECT_FALSE(QualifyingOrderEmpty());
    EXPECT_TRUE(ViewerLines(0).empty());
    EXPECT_EQ(LapLines(), "");
}

TEST_F(CrossingOutputsTest, EachOutputFollowsItsOwnSwitch)
{
    SwitchOutputs(0, 0, 1);
    Hand(1234, 10.0);
    Hand(1234, 22.345);
    EXPECT_TRUE(ViewerLines(0).empty());
    EXPECT_TRUE(RMonitorRecords().empty());
    // The second lap is 22.345 - 10.0 = 12.345 s, sent as "0123450".
    EXPECT_EQ(LapLines(32), LapLine("0001234", "0000000") + LapLine("0001234", "0123450"));
    EXPECT_EQ(LapLines(), "");

    SwitchOutputs(1, 1, 0);
    Hand(1234, 50.0);
    EXPECT_EQ(ViewerLines(1).size(), 1u);
    // No $A and $COMP although these are the first records sent for this racer: his first
    // hand-over came while the RMonitor switch was off, and they are not made up for later.
    EXPECT_EQ(Tags(RMonitorRecords()), "$J $G $H");
    EXPECT_EQ(LapLines(), "");
}

TEST_F(CrossingOutputsTest, AQualifyingRacerIsPlacedInTheOrderKeptForHisCrossing)
{
    race.m_bQualify = 1;
    Hand(1234, 10.0);
    Hand(1234, 40.0);
    Hand(55, 12.0);
    // Takes the lines of the first three crossings out of the way, so that the next call returns
    // the line of the fourth alone.
    ViewerLines(3);
    // His first lap, 25 s, beats the 30 s of the leader of the standings.
    Hand(55, 37.0);
    const std::vector<ViewerMessage> lines = ViewerLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].elements[0].AsInt(), 1);
    EXPECT_EQ(lines[0].elements[15].AsInt(), 1);
    const std::vector<RMonitorRecord> records = RMonitorRecords();
    ASSERT_GE(CountTag(records, "$H"), 1);
    // The queue still holds the records of all four crossings, so only the last one is compared.
    // It shows the former leader moved to second place with his 30 s.
    EXPECT_EQ(records.back().line, R"($H,2,"1234",1,"00:00:30.000")");
}

TEST_F(CrossingOutputsTest, AZeroLengthLapSendsNoSpeed)
{
    race.m_trackLength = 0.5f;
    // Two passings logged at one tick, as an edit of the log can leave them.
    CrossingRecord first = Passing(1234, 10.0);
    first.m_bCounted = 1;
    first.m_lap = 1;
    // The lap time is the time less the previous time, here zero for both records, since the
    // second is copied from the first. A speed worked out by dividing by it would not be finite.
    first.m_prevTime = first.m_time;
    CrossingRecord second = first;
    second.m_lap = 2;
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings = {first, second};
        RacerRecord racer;
        racer.m_txId = 1234;
        racer.m_laps = 2;
        racer.m_countedLaps = 2;
        // The racer is entered by hand because the crossings did not go through scoring, and a
        // racer missing from the standings gets no output.
        race.m_racers.AddTail(racer);
    }
    // Takes the place of Cross, so that the hand-over finds the second passing as the last
    // crossing.
    engine.m_lastCrossing.Store(second);
    outputs.OnLastCrossing();

    const std::vector<ViewerMessage> lines = ViewerLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].elements[7].AsFloat(), 0.0f);
    EXPECT_EQ(lines[0].elements[12].AsFloat(), 0.0f);
    EXPECT_TRUE(std::isfinite(lines[0].elements[12].AsFloat()));
    // Index 2 is the $J record, after the $A and $COMP of a racer handed over for the first time;
    // its field 1 is the lap time.
    EXPECT_EQ(RMonitorRecords()[2].Field(1), "00:00:00.000");
    EXPECT_EQ(LapLines(16), LapLine("0001234", "0000000"));
}

TEST_F(CrossingOutputsTest, WithTheRMonitorOutputsOffTheOtherOutputsStillGoOut)
{
    SwitchOutputs(1, 0, 1);
    Cross(1234, 10.0);
    outputs.OnLastCrossing();
    EXPECT_EQ(ViewerLines(1).size(), 1u);
    EXPECT_TRUE(RMonitorRecords().empty());
    EXPECT_EQ(LapLines(16), LapLine("0001234", "0000000"));
}

TEST_F(CrossingOutputsTest, ARacerGoneFromTheStandingsGetsNothingAndIsNotMadeUp)
{
    Cross(1234, 10.0);
    {
        // A new session began between the scoring and the hand-over.
        std::lock_guard lock(race.Mutex());
        race.m_racers.RemoveAll();
    }
    outputs.OnLastCrossing();
    EXPECT_TRUE(ViewerLines(0).empty());
    EXPECT_TRUE(RMonitorRecords().empty());
    EXPECT_EQ(LapLines(), "");
    std::lock_guard lock(race.Mutex());
    // The hand-over must not put the racer back into the new session's standings while looking him
    // up.
    EXPECT_TRUE(race.m_racers.IsEmpty());
}

TEST_F(CrossingOutputsTest, EachCrossingGoesOutWithItsOwnLapWhenTheWindowGetsToItAfterTheNext)
{
    // Three laps of one racer scored before the window gets to the first of them.
    Cross(1234, 10.0);
    Cross(1234, 40.5);
    Cross(1234, 72.0);
    // Crossing numbers start at 1. The number picks out the crossing; without it each call would
    // take the last one, at 72.0 s.
    for (WPARAM number = 1; number <= 3; ++number)
        outputs.OnLastCrossing(number);

    const std::vector<ViewerMessage> lines = ViewerLines(3);
    ASSERT_EQ(lines.size(), 3u);
    const double times[] = {10.0, 40.5, 72.0};
    const float laps[] = {0.0f, 30.5f, 31.5f};
    for (std::size_t i = 0; i < 3; ++i) {
        // The first crossing shows no lap, so crossing i shows i laps. Values taken from the
        // racer's present standing would give 2 for all three.
        EXPECT_EQ(lines[i].elements[5].AsUInt(), i) << "shown laps of crossing " << i;
        EXPECT_NEAR(lines[i].elements[6].AsDouble(), times[i], 1e-4) << "crossing " << i;
        EXPECT_FLOAT_EQ(lines[i].elements[7].AsFloat(), laps[i]) << "crossing " << i;
    }
    std::vector<std::string> passings;
    for (const RMonitorRecord &record : RMonitorRecords())
        if (record.tag == "$J")
            passings.push_back(record.line);
    // The totals also belong to the crossing: the third has a lap of 72.0 - 40.5 = 31.5 s and a
    // total of 72.0 - 10.0 = 62 s, written as 00:01:02.000.
    EXPECT_EQ(passings, (std::vector<std::string>{R"($J,"1234","00:00:00.000","00:00:00.000")",
                                                  R"($J,"1234","00:00:30.500","00:00:30.500")",
                                                  R"($J,"1234","00:00:31.500","00:01:02.000")"}));
    EXPECT_EQ(LapLines(48), LapLine("0001234", "0000000") + LapLine("0001234", "0305000") +
                                LapLine("0001234", "0315000"));
}
