// A race run end to end through the main window: a reader thread hands every crossing over as
// the decoder link does and waits for the window, and the viewers and RMonitor clients on
// loopback and the lap receiver on a pseudo-terminal get each counted crossing's records with
// the values the standings show at that moment.

#include "ui/main/dlgmain.h"

#include "engine/texthelpers.h"
#include "links/lapreceiverport.h"
#include "links/viewermessages.h"
#include "platform/cformat.h"
#include "tests/ui/livepeers.h"
#include "tests/ui/uifixture.h"
#include "ui/timing/dlgtiming.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The COM number given to LivePeers for the lap receiver, whose end the test reads through a
// pseudo-terminal.
constexpr int kLapReceiverCom = 9;

// What the standings showed of the racer right after his crossing was scored.
struct Shown
{
    std::int32_t tx = 0;
    int place = 0;
    // Full laps, one fewer than the racer's crossings, so his first crossing shows 0 here and
    // leaves lap at 0.0.
    std::uint32_t laps = 0;
    double lap = 0.0;
    std::string total;
};

class LiveWindow : public UiFixture
{
protected:
    // The settings are written here, before Open() creates the window, so the window starts with
    // the ports of the peers already in its settings.
    LiveWindow()
    {
        DriveTheSessionOf(window);
        NoSerialPorts();
        m_peers.WriteSettings();
    }
    // A test that stops at a failed assertion still has its window closed here, while m_peers is
    // alive.
    ~LiveWindow() override
    {
        if (window && window->isVisible())
            window->close();
    }

    void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

    // Runs the window's events on the test thread until done() holds. The condition is looked at
    // before the deadline, so one already met succeeds even with no time left; false means the
    // time ran out.
    template<typename Done>
    bool PumpUntil(Done done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Pump();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The peers connect last, since they need a window that has been through OnInitDialog.
    void Open()
    {
        window = std::make_unique<CDlgMain>();
        window->OnInitDialog();
        Pump();
        m_peers.Connect(*window);
    }

    // The racer lines that arrive within the time.
    std::vector<ViewerMessage> ViewerLines(std::chrono::milliseconds time)
    {
        // Collects for the whole time given, without stopping at an expected count, so a surplus
        // line is caught too. Messages with another id are read and dropped.
        std::vector<ViewerMessage> lines;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            for (ViewerMessage &message : viewer.ReadAvailable())
                if (message.id == kViewerRacerLine)
                    lines.push_back(std::move(message));
        }
        return lines;
    }

    // Declared before the window and the references below: members are destroyed in reverse order,
    // so the window goes first and the references never outlive what they name.
    LivePeers m_peers{kLapReceiverCom};
    std::unique_ptr<CDlgMain> window;
    ViewerClient &viewer = m_peers.viewer;
    RMonitorClient &rmonitor = m_peers.rmonitor;
    PtyPair &m_receiver = m_peers.receiver;
};

} // namespace

TEST_F(LiveWindow, EveryCountedCrossingOfARaceReachesViewersRMonitorAndTheLapReceiver)
{
    Open();
    CRaceData &race = Race();
    CRaceEngine &engine = Engine();
    {
        std::lock_guard lock(race.Mutex());
        for (std::int32_t tx : {101, 102, 103}) {
            TxAssignment assignment;
            assignment.m_txId = tx;
            // Transponder 101 gets car number 1, 102 gets 2 and 103 gets 3; the viewer check below
            // derives the number the same way.
            assignment.m_carNo = std::to_string(tx - 100);
            assignment.m_firstName = "Driver";
            assignment.m_lastName = std::to_string(tx);
            race.m_assignments.push_back(assignment);
        }
    }
    race.SetFlagState(FlagState::Green);

    // Four laps each; 103 is slowest at first and takes the lead on the last lap.
    struct Step
    {
        std::int32_t tx;
        double seconds;
    };
    // In crossing order, with seconds since the start of the decoder's time. Racer 103 passes at
    // 71.9 behind 70.2 and 70.8, then at 100.5 ahead of 100.7 and 101.2, a last lap of 28.6 s.
    const Step steps[] = {
        {101, 10.0},  {102, 10.5},  {103, 11.0},  {101, 40.1},  {102, 40.9},  {103, 42.3},
        {101, 70.2},  {102, 70.8},  {103, 71.9},  {103, 100.5}, {101, 100.7}, {102, 101.2},
    };
    // Filled by the reader thread alone and read by the test only after the join, so it needs no
    // lock; the flag beside it is polled while the thread runs and is therefore atomic.
    std::vector<Shown> shown;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::uint32_t seq = 0;
        for (const Step &step : steps) {
            CrossingRecord passing;
            passing.m_seq = ++seq;
            passing.m_txId = step.tx;
            passing.m_time = static_cast<std::int64_t>(step.seconds * g_TicksPerSecond);
            passing.m_hits = 100;
            passing.m_power = 100;
            passing.m_loop = 1;
            const CrossingRecord scored = engine.TakeCrossing(passing);
            // The reader is the only writer: what it reads now is what the window read.
            std::lock_guard lock(race.Mutex());
            // IndexOf counts from 0 and places count from 1, so the first in the list is place 1.
            const POSITION position = race.m_racers.FindPosition(step.tx);
            const RacerRecord racer = race.m_racers.GetAt(position);
            Shown values;
            values.tx = step.tx;
            values.place = race.m_racers.IndexOf(position) + 1;
            // The test before the subtraction keeps the unsigned count from wrapping at 0: an
            // m_laps of 4 gives 3, while 1 and 0 give 0.
            values.laps = racer.m_laps > 1 ? racer.m_laps - 1 : 0;
            if (values.laps > 0)
                values.lap = RoundToPrecision(
                    static_cast<double>(scored.m_time - scored.m_prevTime) / g_TicksPerSecond, 3);
            values.total = FormatElapsedHms(static_cast<double>(racer.m_totalTime) / g_TicksPerSecond, 3);
            shown.push_back(values);
        }
        done = true;
    });
    // The reader waits for the window inside TakeCrossing, so this thread has to keep handling
    // events until the last step is through; a plain join here would leave both waiting.
    const bool finished = PumpUntil([&] { return done.load(); }, 10s);
    // Joined ahead of the assertion, because leaving the test with a joinable std::thread ends the
    // process.
    reader.join();
    ASSERT_TRUE(finished);
    ASSERT_EQ(shown.size(), std::size(steps));

    const std::vector<ViewerMessage> lines = ViewerLines(300ms);
    // Equal sizes are asserted first, as the loop and the look at lines[9] index without a check
    // of their own.
    ASSERT_EQ(lines.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::vector<ViewerElement> &line = lines[i].elements;
        EXPECT_EQ(line[4].AsUInt(), static_cast<std::uint32_t>(shown[i].tx)) << i;
        EXPECT_EQ(line[0].AsInt(), shown[i].place) << i;
        EXPECT_EQ(line[3].bytes, std::to_string(shown[i].tx - 100)) << i;
        EXPECT_EQ(line[5].AsUInt(), shown[i].laps) << i;
        EXPECT_FLOAT_EQ(line[7].AsFloat(), static_cast<float>(shown[i].lap)) << i;
    }
    // The last lap moved 103 into the lead.
    EXPECT_EQ(lines[9].elements[0].AsInt(), 1);

    const std::vector<RMonitorRecord> records = rmonitor.ReadFor(300ms);
    EXPECT_EQ(CountTag(records, "$A"), 3);
    EXPECT_EQ(CountTag(records, "$COMP"), 3);
    std::vector<RMonitorRecord> passings;
    for (const RMonitorRecord &record : records) {
        EXPECT_TRUE(record.IsValid()) << record.line << record.error;
        if (record.tag == "$J")
            passings.push_back(record);
    }
    ASSERT_EQ(passings.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(passings[i].Field(0), std::to_string(shown[i].tx)) << i;
        // A first crossing has no lap yet and is compared as a time of 0.
        EXPECT_EQ(passings[i].Field(1), FormatElapsedHms(shown[i].lap, 3)) << i;
        EXPECT_EQ(passings[i].Field(2), shown[i].total) << i;
    }
    // The positions last sent are the standings at the end.
    std::map<int, std::string> lastRaceRecord;
    // Later records overwrite earlier ones for the same place, which leaves the transponder last
    // sent for each place.
    for (const RMonitorRecord &record : records)
        if (record.tag == "$G")
            lastRaceRecord[std::stoi(record.Field(0))] = record.Field(1);
    EXPECT_EQ(lastRaceRecord, (std::map<int, std::string>{{1, "103"}, {2, "101"}, {3, "102"}}));

    std::string expectedLines;
    // Each record runs from byte 0x02 to byte 0x03 with the transponder padded to seven digits,
    // 0000101 for 101, and then the lap time.
    for (const Shown &values : shown)
        expectedLines += "\x02" + FormatC("%07i", values.tx) + FormatLapTime7(values.lap) + "\x03";
    EXPECT_EQ(m_receiver.Read(expectedLines.size(), 3000), expectedLines);
}
