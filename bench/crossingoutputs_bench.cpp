// The main window's share of every crossing: the decoder reader hands a crossing over and
// waits while the window sends the racer's line to the viewers, his RMonitor records and his
// lap to the lap receiver. That share must not grow with the field: a club race has 200
// racers, an endurance field or a mass-start run 2 000.
//
// BM_WindowShareOfACrossing: a field laps at paces of its own (10 laps logged first); then
// 2 000 crossings are handed over twice, on two copies of the same session: once to a window
// that answers at once (the hand-off alone), once to a window that runs the outputs of each
// crossing before it answers, with a viewer and an RMonitor client connected, or with every
// output off. Reported: microseconds a crossing for each, and their ratio, and the RMonitor
// records the client received a crossing (a racer's $G and $H records are sent again for
// every racer whose place changed: in a larger field a lap passes more racers).
//
// BM_PackBehindTheWindow: a pack of 2 000 crossings of 200 racers arrives while the window is
// busy, so that it gets to them only after the whole pack was scored. Reported: how many of the
// RMonitor passing records ($J) the client received are distinct, and how many carry the lap
// and total time of their own crossing (all 2 000 of each when every record is its own), and the
// milliseconds the window took to get through the pack.

#include "bench/benchsupport.h"
#include "bench/fieldpassings.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "engine/windowmessages.h"
#include "links/crossingoutputs.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/freeport.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFirstTx = 1000;
constexpr int kLoggedLaps = 10;
constexpr int kMeasured = 2000;

void AssignRacers(CRaceData &race, int racers)
{
    AssignField(race, racers, kFirstTx);
    race.m_minLapSeconds = 20;
}

// The main window of a session: it runs the outputs of each crossing sent to it on the thread
// that sends (the benchmark's, standing in for the reader) when it is on, and keeps what other
// threads post (the RMonitor slots' events) for Pump.
class OutputsWindow : public MessageTarget
{
public:
    OutputsWindow(CRaceData &race, CRaceEngine &engine)
        : m_rmonitor(race, engine), m_viewers(race),
          m_outputs(race, engine, m_viewers, m_rmonitor, m_lapReceiver), m_thread(std::this_thread::get_id())
    {
        m_rmonitor.SetOwner(this);
        RegisterMessageTarget(this);
        engine.SetCrossingTarget(this);
    }
    ~OutputsWindow() override
    {
        UnregisterMessageTarget(this);
        m_rmonitor.StopRMonitorServer();
        m_viewers.StopViewerServer();
    }

    bool IsHandlerThread() const override { return std::this_thread::get_id() == m_thread; }
    void Deliver(AppMessage message) override
    {
        if (IsHandlerThread() && !m_busy) {
            Handle(message);
            return;
        }
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
    }
    // While busy the window gets to nothing sent to it until Pump.
    void SetBusy(bool busy) { m_busy = busy; }
    void Pump()
    {
        m_viewers.Pump();
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty())
                return;
            AppMessage message = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            Handle(message);
        }
    }

    ViewerFeed &Viewers() { return m_viewers; }
    CRMonitorFeed &RMonitor() { return m_rmonitor; }

private:
    void Handle(const AppMessage &message)
    {
        if (message.message == WM_LAST_CROSSING)
            m_outputs.OnLastCrossing(message.wParam);
        else if (message.message == WM_SOCKET_EVENT)
            m_rmonitor.OnRMonitorSocketEvent(message.wParam, message.lParam);
        message.Reply(0);
    }

    CRMonitorFeed m_rmonitor;
    ViewerFeed m_viewers;
    CLapReceiverPort m_lapReceiver;
    CrossingOutputs m_outputs;
    std::thread::id m_thread;
    bool m_busy = false;
    std::mutex m_mutex;
    std::deque<AppMessage> m_queue;
};

// A viewer and an RMonitor client connected to the window's servers, reading on a thread of
// their own; the RMonitor records are kept.
class Clients
{
public:
    Clients(OutputsWindow &window, int rmonitorPort)
    {
        m_viewer.Connect(window.Viewers().GetPort());
        m_viewer.Send({kViewerJoin, {ViewerElement::Text("bench")}});
        m_rmonitor.Connect(rmonitorPort);
        const auto deadline = Clock::now() + 5s;
        while (window.RMonitor().ClientCount() == 0 && Clock::now() < deadline) {
            window.Pump();
            std::this_thread::sleep_for(1ms);
        }
        for (int i = 0; i < 20; ++i) {
            window.Pump();
            std::this_thread::sleep_for(1ms);
        }
        m_reader = std::thread([this] {
            while (!m_stop) {
                m_viewer.ReadAvailable();
                std::vector<RMonitorRecord> records = m_rmonitor.ReadFor(1ms);
                std::lock_guard lock(m_mutex);
                for (RMonitorRecord &record : records)
                    m_records.push_back(std::move(record));
            }
        });
    }
    ~Clients()
    {
        m_stop = true;
        m_reader.join();
    }
    std::vector<RMonitorRecord> Records()
    {
        std::lock_guard lock(m_mutex);
        return m_records;
    }
    void Forget()
    {
        std::lock_guard lock(m_mutex);
        m_records.clear();
    }
    // The records received once no more have come for a while.
    std::size_t SettledCount(OutputsWindow &window)
    {
        std::size_t count = Records().size();
        for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
            window.Pump();
            std::this_thread::sleep_for(50ms);
            const std::size_t now = Records().size();
            if (now == count)
                break;
            count = now;
        }
        return count;
    }

private:
    ViewerClient m_viewer;
    RMonitorClient m_rmonitor;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<RMonitorRecord> m_records;
    std::thread m_reader;
};

void SwitchOutputs(bool on)
{
    g_ViewerServerOn = on ? 1 : 0;
    g_RMonitorTcpOn = on ? 1 : 0;
    g_RMonRegField = 1;
}

double MicrosecondsEach(Clock::duration took, int count)
{
    return std::chrono::duration<double, std::micro>(took).count() / count;
}

// Args: the racers, and whether the outputs are on (with a client each) or all off.
void BM_WindowShareOfACrossing(benchmark::State &state)
{
    const int racers = static_cast<int>(state.range(0));
    const bool outputsOn = state.range(1) != 0;
    TempDir dir;
    CSettingsStore store(dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    const std::vector<CrossingRecord> passings = PacedFieldPassings(racers, kLoggedLaps + kMeasured / racers + 2, kFirstTx);
    const std::size_t logged = static_cast<std::size_t>(racers) * kLoggedLaps;

    // The same session twice: the crossings logged so far went out as they came.
    CRaceData alone, withWindow;
    CRaceEngine aloneEngine(alone), windowEngine(withWindow);
    AssignRacers(alone, racers);
    AssignRacers(withWindow, racers);
    {
        ImmediateWindow window;
        window.Takes(aloneEngine);
        window.Takes(windowEngine);
        for (std::size_t i = 0; i < logged; ++i) {
            aloneEngine.TakeCrossing(passings[i]);
            windowEngine.TakeCrossing(passings[i]);
        }
    }

    double handOffUs = 0.0, withWindowUs = 0.0, recordsEach = 0.0;
    for (auto _ : state) {
        {
            ImmediateWindow window;
            window.Takes(aloneEngine);
            const auto start = Clock::now();
            for (std::size_t i = logged; i < logged + kMeasured; ++i)
                aloneEngine.TakeCrossing(passings[i]);
            handOffUs = MicrosecondsEach(Clock::now() - start, kMeasured);
        }
        {
            OutputsWindow window(withWindow, windowEngine);
            const int rmonitorPort = FreeTcpPort();
            std::unique_ptr<Clients> clients;
            SwitchOutputs(outputsOn);
            if (outputsOn) {
                window.Viewers().StartViewerServer(true, 0);
                window.RMonitor().StartRMonitorServer(rmonitorPort);
                clients = std::make_unique<Clients>(window, rmonitorPort);
                clients->SettledCount(window);
                clients->Forget();
            }
            const auto start = Clock::now();
            for (std::size_t i = logged; i < logged + kMeasured; ++i) {
                windowEngine.TakeCrossing(passings[i]);
                // The window's event loop between crossings: the viewers' sockets.
                if (outputsOn && i % 50 == 0)
                    window.Pump();
            }
            withWindowUs = MicrosecondsEach(Clock::now() - start, kMeasured);
            if (clients)
                recordsEach = static_cast<double>(clients->SettledCount(window)) / kMeasured;
            SwitchOutputs(false);
        }
    }
    state.counters["handoff_us"] = handOffUs;
    state.counters["with_window_us"] = withWindowUs;
    state.counters["ratio"] = withWindowUs / handOffUs;
    state.counters["rmon_records"] = recordsEach;
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_WindowShareOfACrossing)
    ->ArgNames({"racers", "outputs"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PackBehindTheWindow(benchmark::State &state)
{
    constexpr int kRacers = 200;
    constexpr int kPack = 2000;
    TempDir dir;
    CSettingsStore store(dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    const std::vector<CrossingRecord> passings = PacedFieldPassings(kRacers, kLoggedLaps + kPack / kRacers + 1, kFirstTx);
    const std::size_t logged = static_cast<std::size_t>(kRacers) * kLoggedLaps;
    CRaceData race;
    CRaceEngine engine(race);
    AssignRacers(race, kRacers);
    {
        ImmediateWindow window;
        window.Takes(engine);
        for (std::size_t i = 0; i < logged; ++i)
            engine.TakeCrossing(passings[i]);
    }
    OutputsWindow window(race, engine);
    const int rmonitorPort = FreeTcpPort();
    SwitchOutputs(true);
    window.Viewers().StartViewerServer(true, 0);
    window.RMonitor().StartRMonitorServer(rmonitorPort);
    Clients clients(window, rmonitorPort);

    double windowMs = 0.0;
    std::size_t distinct = 0, right = 0, received = 0;
    for (auto _ : state) {
        clients.Forget();
        // What each crossing's passing record must say.
        std::vector<std::tuple<std::string, std::string, std::string>> expected;
        window.SetBusy(true);
        for (std::size_t i = logged; i < logged + kPack; ++i) {
            const CrossingRecord scored = engine.TakeCrossing(passings[i]);
            if (!scored.m_bCounted)
                continue;
            std::lock_guard lock(race.Mutex());
            const RacerRecord racer = race.m_racers.GetAt(race.m_racers.FindPosition(scored.m_txId));
            const double lap = static_cast<double>(scored.m_time - scored.m_prevTime) / g_TicksPerSecond;
            expected.emplace_back(std::to_string(scored.m_txId), FormatElapsedHms(lap, g_PrecisionRMon),
                                  FormatElapsedHms(static_cast<double>(racer.m_totalTime) / g_TicksPerSecond,
                                                   g_PrecisionRMon));
        }
        const auto start = Clock::now();
        window.SetBusy(false);
        window.Pump();
        windowMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::vector<RMonitorRecord> passingRecords;
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            passingRecords.clear();
            for (const RMonitorRecord &record : clients.Records())
                if (record.tag == "$J")
                    passingRecords.push_back(record);
            if (passingRecords.size() >= expected.size())
                break;
            window.Pump();
            std::this_thread::sleep_for(5ms);
        }
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (const RMonitorRecord &record : passingRecords)
            seen.emplace(record.Field(0), record.Field(1), record.Field(2));
        received = passingRecords.size();
        distinct = seen.size();
        right = 0;
        for (std::size_t i = 0; i < std::min(passingRecords.size(), expected.size()); ++i) {
            const RMonitorRecord &record = passingRecords[i];
            if (std::make_tuple(record.Field(0), record.Field(1), record.Field(2)) == expected[i])
                ++right;
        }
    }
    SwitchOutputs(false);
    state.counters["passings_received"] = static_cast<double>(received);
    state.counters["distinct"] = static_cast<double>(distinct);
    state.counters["own_crossing"] = static_cast<double>(right);
    state.counters["window_ms"] = windowMs;
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_PackBehindTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
