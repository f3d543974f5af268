// Clients that connect and never read, with the system's default socket buffers (which take
// every byte they are sent for a long time), on both live servers while crossings flow: a
// scoreboard and a viewer that read and connect afterwards are still served. The idle clients
// are never let go for what they have not taken, however long a busy machine takes to connect
// them all, so the real ones get in only by making one of them give way.

#include "bench/fieldpassings.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/crossingoutputs.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "tests/links/pumpedowner.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRacers = 40;
constexpr int kFirstTx = 1000;
constexpr int kIdleViewers = 300;
constexpr int kIdleScoreboards = CRMonitorFeed::kSlotCount;
// Three hundred idle viewers and twenty idle scoreboards joined one by one under a sanitizer on
// a busy machine take longer than most waits: twice the tests' patience.
constexpr auto kPatienceForTheCrowd = 2 * kPatience;

MessageConnectionLimits NoStallLimit()
{
    MessageConnectionLimits limits;
    limits.stallLimit = std::chrono::milliseconds(0);
    return limits;
}

// Every racer laps in 10 s, a tenth of a second behind the one before.
CrossingRecord Passing(std::uint32_t seq)
{
    return FieldPassing(seq, kRacers, kFirstTx, 10, 6554);
}

class IdlePeersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSettingsStore(&m_store);
        AssignField(m_race, kRacers, kFirstTx);
        m_rmonitor.SetOwner(&m_window);
        m_engine.SetCrossingTarget(&m_window);
        g_ViewerServerOn = 1;
        g_RMonitorTcpOn = 1;
        g_RMonRegField = 1;
        m_rmonitor.SetClientStallLimit(std::chrono::hours(1));
        ASSERT_TRUE(m_viewers.Start(0));
        ASSERT_TRUE(m_rmonitor.StartRMonitorServer(m_rmonitorPort));
    }
    void TearDown() override
    {
        // The decoder waits for the window to take each crossing: the window keeps serving
        // until it has ended.
        m_flowing = false;
        const auto until = Clock::now() + kPatienceForTheCrowd;
        while (!m_decoderDone && Clock::now() < until)
            m_window.PumpUntil([] { return false; }, 5ms);
        if (m_decoder.joinable())
            m_decoder.join();
        g_ViewerServerOn = 0;
        g_RMonitorTcpOn = 0;
        m_engine.SetCrossingTarget(nullptr);
        m_rmonitor.StopRMonitorServer();
        m_viewers.Stop();
        m_race.SetFlagState(FlagState::Stopped);
        SetSettingsStore(nullptr);
    }

    // Crossings handed over 50 a second, as the decoder's reader hands them, until the test ends.
    void StartCrossings()
    {
        m_decoder = std::thread([this] {
            std::uint32_t seq = 0;
            auto next = Clock::now();
            while (m_flowing) {
                m_engine.TakeCrossing(Passing(seq++));
                next += 20ms;
                std::this_thread::sleep_until(next);
            }
            m_decoderDone = true;
        });
    }

    // The window's loop and the viewer server's pump, for a while.
    void Serve(std::chrono::milliseconds duration)
    {
        ServeUntil([] { return false; }, duration);
    }

    // The same until the condition holds; false when it did not within the time.
    template <class Condition>
    bool ServeUntil(Condition done, std::chrono::milliseconds timeout = kPatienceForTheCrowd)
    {
        const auto until = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() >= until)
                return false;
            m_window.PumpUntil([] { return false; }, 5ms);
            m_viewers.Pump(0ms);
        }
        return true;
    }

    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    ViewerFeed m_viewers{m_race, NoStallLimit()};
    CRMonitorFeed m_rmonitor{m_race, m_engine};
    CLapReceiverPort m_lapReceiver;
    CrossingOutputs m_outputs{m_race, m_engine, m_viewers, m_rmonitor, m_lapReceiver};
    // The RMonitor connections the window has been told of and has handled.
    int m_established = 0;
    PumpedOwner m_window{[this](const AppMessage &message) {
        if (message.message == WM_SOCKET_EVENT) {
            m_rmonitor.OnRMonitorSocketEvent(message.wParam, message.lParam);
            m_established += message.wParam == CSocketChannel::ConnectionEstablished;
        } else if (message.message == WM_LAST_CROSSING) {
            m_outputs.OnLastCrossing();
        }
    }};
    int m_rmonitorPort = FreeTcpPort();
    std::atomic<bool> m_flowing{true};
    std::atomic<bool> m_decoderDone{false};
    std::thread m_decoder;
};

} // namespace

TEST_F(IdlePeersTest, ClientsThatNeverReadDoNotKeepARealScoreboardAndViewerOut)
{
    StartCrossings();
    std::vector<std::unique_ptr<ViewerClient>> idleViewers;
    for (int i = 0; i < kIdleViewers; ++i) {
        idleViewers.push_back(std::make_unique<ViewerClient>());
        ASSERT_TRUE(idleViewers.back()->Connect(m_viewers.GetPort()));
        idleViewers.back()->Send({kViewerJoin, {ViewerElement::Text("idle")}});
        m_viewers.Pump(1ms);
    }
    // Each connects once the window has handled the one before and a slot listens again.
    std::vector<std::unique_ptr<RMonitorClient>> idleScoreboards;
    for (int i = 0; i < kIdleScoreboards; ++i) {
        idleScoreboards.push_back(std::make_unique<RMonitorClient>());
        ASSERT_TRUE(idleScoreboards.back()->Connect(m_rmonitorPort));
        ASSERT_TRUE(ServeUntil([&] { return m_established > i && m_rmonitor.IsListening(); }))
            << "idle scoreboard " << i + 1;
    }
    // The crossings go on to all of them, and the workers look at what each has taken.
    Serve(2s);
    EXPECT_EQ(m_rmonitor.ClientCount(), kIdleScoreboards);

    // The real ones connect while every slot is held, and read as they go.
    RMonitorClient scoreboard;
    ASSERT_TRUE(scoreboard.Connect(m_rmonitorPort));
    ViewerClient viewer;
    ASSERT_TRUE(viewer.Connect(m_viewers.GetPort()));
    viewer.Send({kViewerJoin, {ViewerElement::Text("real")}});
    std::atomic<bool> reading{true};
    std::atomic<int> passings{0};
    std::atomic<int> racerLines{0};
    std::thread readers([&] {
        while (reading) {
            for (const RMonitorRecord &record : scoreboard.ReadFor(5ms))
                passings += record.tag == "$J";
            for (const ViewerMessage &message : viewer.ReadAvailable())
                racerLines += message.id == kViewerRacerLine;
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_TRUE(ServeUntil([&] { return passings >= 20 && racerLines >= 20; }))
        << passings << " passings, " << racerLines << " racer lines";
    reading = false;
    readers.join();

    EXPECT_FALSE(scoreboard.IsClosedByServer());
    EXPECT_FALSE(viewer.IsClosedByServer());
    // Never more than the servers hold.
    EXPECT_LE(m_rmonitor.ClientCount(), kIdleScoreboards);
    EXPECT_LE(m_viewers.GetUserCount(), MessageConnectionLimits().maxConnections);
}
