// The live outputs with peers that never read: 200 viewers and 20 RMonitor clients connect
// and read nothing, one viewer reads, while crossings are handed over at 20 a second into a
// session of 200 racers. A thread stands in for the main window, handing each crossing to the
// outputs as the main window does and pumping the viewer server between.
//
// Reported: the time of each hand-off (the decoder reader waits for the window's handling),
// the window's handling of one crossing (every output queued), the arrival of the racer's line
// at the viewer that reads, and the resident memory the run added. Target: hand-off p99 under
// 5 ms, memory bounded by the queues' limits. The same run without the silent peers shows what
// they add.
//
// Then the RMonitor slots alone: how long twenty scoreboards that never read hold every slot
// once they may leave records untaken for half a second, and how long a scoreboard that
// connects while twenty that never read hold every slot waits for its first record.

#include "bench/fieldpassings.h"
#include "bench/latencies.h"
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
#include "tests/support/residentmemory.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRacers = 200;
constexpr int kFirstTx = 1000;
constexpr auto kCrossingGap = 50ms; // 20 crossings a second
constexpr int kMeasuredCrossings = 600;

CrossingRecord Passing(std::uint32_t seq)
{
    return FieldPassing(seq, kRacers, kFirstTx, 10, 3276);
}

void Report(benchmark::State &state, Latencies &latencies)
{
    const std::vector<double> sorted = latencies.Sorted();
    const std::string name = latencies.Name();
    state.counters[name + "_count"] = static_cast<double>(sorted.size());
    state.counters[name + "_p50_ms"] = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    state.counters[name + "_p99_ms"] = sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100];
    state.counters[name + "_max_ms"] = sorted.empty() ? 0.0 : sorted.back();
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_SilentPeers(benchmark::State &state)
{
    const auto kSilentViewers = static_cast<int>(state.range(0));
    const auto kSilentScoreboards = static_cast<int>(state.range(1));
    TempDir dir;
    CSettingsStore store(dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    const int rmonitorPort = FreeTcpPort();

    CRaceData race;
    CRaceEngine engine(race);
    AssignField(race, kRacers, kFirstTx);
    std::uint32_t seq = 0;
    for (; seq < 2 * kRacers; ++seq)
        engine.TakeCrossing(Passing(seq));

    ViewerFeed viewers(race);
    CRMonitorFeed rmonitor(race, engine);
    CLapReceiverPort lapReceiver;
    CrossingOutputs outputs(race, engine, viewers, rmonitor, lapReceiver);
    Latencies handling("outputs_queued");
    PumpedOwner window([&](const AppMessage &message) {
        if (message.message == WM_SOCKET_EVENT) {
            rmonitor.OnRMonitorSocketEvent(message.wParam, message.lParam);
        } else if (message.message == WM_LAST_CROSSING) {
            const auto start = Clock::now();
            outputs.OnLastCrossing();
            handling.Add(MsSince(start));
        }
    });
    rmonitor.SetOwner(&window);
    engine.SetCrossingTarget(&window);
    g_ViewerServerOn = 1;
    g_RMonitorTcpOn = 1;
    g_RMonRegField = 1;
    viewers.Start(0);
    rmonitor.StartRMonitorServer(rmonitorPort);

    const std::size_t memoryBefore = ResidentBytes();
    std::vector<std::unique_ptr<ViewerClient>> silent;
    for (int i = 0; i < kSilentViewers; ++i) {
        silent.push_back(std::make_unique<ViewerClient>());
        silent.back()->Connect(viewers.GetPort());
        silent.back()->Send({kViewerJoin, {ViewerElement::Text("silent")}});
        viewers.Pump(1ms);
    }
    std::vector<std::unique_ptr<RMonitorClient>> scoreboards;
    for (int i = 0; i < kSilentScoreboards; ++i) {
        scoreboards.push_back(std::make_unique<RMonitorClient>());
        scoreboards.back()->Connect(rmonitorPort);
        window.PumpUntil([&] { return rmonitor.ClientCount() > i; }, 2s);
    }
    ViewerClient reader;
    reader.Connect(viewers.GetPort());
    reader.Send({kViewerJoin, {ViewerElement::Text("reader")}});
    for (int i = 0; i < 200; ++i)
        viewers.Pump(5ms);
    reader.ReadAvailable();

    std::array<std::atomic<Clock::rep>, kRacers> handedAt{};
    Latencies handOffs("handoff"), arrivals("reader_arrival");
    std::atomic<bool> stop{false};
    std::thread readerThread([&] {
        while (!stop) {
            for (const ViewerMessage &message : reader.ReadAvailable()) {
                if (message.id != kViewerRacerLine || message.elements.size() < 5)
                    continue;
                const int racer = static_cast<int>(message.elements[4].AsUInt()) - kFirstTx;
                if (racer < 0 || racer >= kRacers)
                    continue;
                const auto then = Clock::time_point(Clock::duration(handedAt[static_cast<std::size_t>(racer)].load()));
                arrivals.Add(std::chrono::duration<double, std::milli>(Clock::now() - then).count());
            }
            std::this_thread::sleep_for(200us);
        }
    });

    for (auto _ : state) {
        std::atomic<bool> handedAll{false};
        std::thread decoder([&] {
            auto next = Clock::now();
            for (int i = 0; i < kMeasuredCrossings; ++i, ++seq) {
                const CrossingRecord passing = Passing(seq);
                const auto start = Clock::now();
                handedAt[static_cast<std::size_t>(passing.m_txId - kFirstTx)] = start.time_since_epoch().count();
                engine.TakeCrossing(passing);
                handOffs.Add(MsSince(start));
                next += kCrossingGap;
                std::this_thread::sleep_until(next);
            }
            handedAll = true;
        });
        while (!handedAll) {
            window.PumpUntil([] { return false; }, 5ms);
            viewers.Pump(0ms);
        }
        decoder.join();
        const auto settle = Clock::now() + 500ms;
        while (Clock::now() < settle) {
            window.PumpUntil([] { return false; }, 5ms);
            viewers.Pump(0ms);
        }
    }
    stop = true;
    readerThread.join();

    for (Latencies *latencies : {&handOffs, &handling, &arrivals})
        Report(state, *latencies);
    state.counters["memory_added_mb"] =
        (static_cast<double>(ResidentBytes()) - static_cast<double>(memoryBefore)) / (1024.0 * 1024.0);
    state.counters["viewers_connected"] = viewers.GetUserCount();
    state.counters["scoreboards_connected"] = rmonitor.ClientCount();

    g_ViewerServerOn = 0;
    g_RMonitorTcpOn = 0;
    engine.SetCrossingTarget(nullptr);
    rmonitor.StopRMonitorServer();
    viewers.Stop();
    race.SetFlagState(FlagState::Stopped);
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_SilentPeers)
    ->ArgNames({"silent_viewers", "silent_scoreboards"})
    ->Args({200, 20})
    ->Args({0, 0})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An RMonitor server on its own with the window that hands it its slots' events, counting the
// connections it has handled.
class RMonitorSlots
{
public:
    RMonitorSlots(std::chrono::milliseconds stallLimit, std::size_t queueLimit)
    {
        SetSettingsStore(&m_store);
        g_RMonitorTcpOn = 1;
        feed.SetOwner(&owner);
        feed.SetClientStallLimit(stallLimit);
        feed.SetClientQueueLimit(queueLimit);
        feed.StartRMonitorServer(m_port);
    }
    ~RMonitorSlots()
    {
        feed.StopRMonitorServer();
        g_RMonitorTcpOn = 0;
        SetSettingsStore(nullptr);
    }

    int Port() const { return m_port; }

    // Connects and waits until the feed has taken the connection and listens again.
    bool Join(RMonitorClient &client, int receiveBuffer = 0)
    {
        const int before = m_established;
        return client.Connect(m_port, receiveBuffer) &&
               owner.PumpUntil([&] { return m_established > before && feed.IsListening(); }, 30s);
    }

private:
    TempDir m_dir;
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    int m_port = FreeTcpPort();
    int m_established = 0;
    CRaceData m_race;
    CRaceEngine m_engine{m_race};

public:
    CRMonitorFeed feed{m_race, m_engine};
    PumpedOwner owner{[this](const AppMessage &message) {
        if (message.message != WM_SOCKET_EVENT)
            return;
        feed.OnRMonitorSocketEvent(message.wParam, message.lParam);
        m_established += message.wParam == CSocketChannel::ConnectionEstablished;
    }};
};

// Twenty clients with small buffers that never read, records going out every 2 ms: the time
// from the last one's connect until every slot is free again, with half a second allowed.
void BM_SilentScoreboardsGiveTheirSlotsBack(benchmark::State &state)
{
    const std::string misc(100, 'm');
    for (auto _ : state) {
        RMonitorSlots slots(500ms, std::size_t(1) << 30);
        std::array<RMonitorClient, CRMonitorFeed::kSlotCount> silent;
        for (RMonitorClient &client : silent)
            slots.Join(client, 2048);
        const auto joined = Clock::now();
        while (slots.feed.ClientCount() > 0 && Clock::now() - joined < 60s) {
            slots.feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, misc);
            slots.owner.Pump();
            std::this_thread::sleep_for(2ms);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - joined).count());
    }
}
BENCHMARK(BM_SilentScoreboardsGiveTheirSlotsBack)
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Twenty clients with the system's buffers that never read hold every slot, never let go for
// it; a scoreboard connects: the time until its first record arrives, the window pumping.
void BM_ScoreboardServedWhileSilentOnesHoldEverySlot(benchmark::State &state)
{
    RMonitorSlots slots(std::chrono::hours(1), 256 * 1024);
    std::array<RMonitorClient, CRMonitorFeed::kSlotCount> silent;
    for (RMonitorClient &client : silent)
        slots.Join(client);
    const std::string misc(100, 'm');
    for (int i = 0; i < 100; ++i) {
        slots.feed.SendRMonitorCompetitor("7", 1, "Ann", "Lee", "N/A", 1, misc);
        slots.owner.Pump();
        std::this_thread::sleep_for(2ms);
    }
    std::vector<std::unique_ptr<RMonitorClient>> scoreboards;
    for (auto _ : state) {
        scoreboards.push_back(std::make_unique<RMonitorClient>());
        RMonitorClient &scoreboard = *scoreboards.back();
        const auto connecting = Clock::now();
        bool served = false;
        if (scoreboard.Connect(slots.Port())) {
            while (!served && Clock::now() - connecting < 30s) {
                slots.owner.Pump();
                served = !scoreboard.ReadCount(1, 1ms).empty();
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - connecting).count());
        if (!served)
            state.SkipWithError("the scoreboard was never served");
    }
}
BENCHMARK(BM_ScoreboardServedWhileSilentOnesHoldEverySlot)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
