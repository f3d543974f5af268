// The live path of a busy session: crossings handed over at 100 per second, as a decoder at a
// full track delivers them, into a session of 200 racers whose log already holds 50 000
// crossings, with the Timing page and its place grid on screen. Each crossing goes to a viewer
// and an RMonitor client on loopback and to the lap receiver on a pseudo-terminal. A second
// case is the end of a 24-hour race: 200 000 crossings logged, and the live race-data file
// rewritten every second with every crossing listed ("Include Times").
//
// Reported: the longest stall of the GUI event loop (a 5 ms timer's longest gap), and, over
// every output of every crossing, the time from the hand-off to the output's arrival at its
// client (the longest and the 99th percentile), and the time until the decoder reader is free
// again, when every output of the crossing has left the program's hands. The live path must
// keep them small: the loop below 50 ms, each output within 25 ms. The lap-receiver writer
// sends one line per 20 ms (a real 2400-baud line carries about 15 a second), so at 100
// crossings a second its lines queue up: its arrival times show that queue.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "bench/fieldpassings.h"
#include "bench/latencies.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/viewermessages.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/qt/qtmessagetarget.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/freeport.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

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
constexpr int kLapReceiverCom = 11;
constexpr auto kCrossingGap = 10ms; // 100 crossings a second
constexpr int kMeasuredCrossings = 500;

// When each racer's latest crossing was handed over; outputs are matched to it by transponder
// (a racer crosses again only two seconds later).
class HandOffTimes
{
public:
    void Mark(int tx) { m_times[Index(tx)].store(Clock::now().time_since_epoch().count()); }
    double SinceMs(int tx) const
    {
        const auto then = Clock::time_point(Clock::duration(m_times[Index(tx)].load()));
        return std::chrono::duration<double, std::milli>(Clock::now() - then).count();
    }
    // Whether the output is of a crossing handed over here (not, say, the running order a
    // viewer gets when it joins).
    bool Known(int tx) const
    {
        return tx >= kFirstTx && tx < kFirstTx + kRacers && m_times[Index(tx)].load() != 0;
    }

private:
    static std::size_t Index(int tx) { return static_cast<std::size_t>(tx - kFirstTx); }
    std::array<std::atomic<Clock::rep>, kRacers> m_times{};
};

CrossingRecord Passing(std::uint32_t seq)
{
    // Two seconds a lap for everyone, the racers 10 ms apart.
    return FieldPassing(seq, kRacers, kFirstTx, 2, 655);
}

// Args: the crossings logged before, and the live file with every crossing (1) or none (0).
void BM_LivePath(benchmark::State &state)
{
    const auto loggedCrossings = static_cast<std::uint32_t>(state.range(0));
    const bool liveFileWithTimes = state.range(1) != 0;
    TempDir dir;
    // No decoder is connected here; its box is not part of the measure.
    const MessageBoxHook previousHook =
        SetMessageBoxHook([](const MessageBoxRequest &request) { return DefaultMessageBoxAnswer(request.buttons); });
    CSettingsStore store(dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    g_WorkingDir = dir.Path() + "/data";
    MakeFolder(g_WorkingDir);
    PtyPair receiver;
    const int rmonitorPort = FreeTcpPort();
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM1", dir.File("no-such-port"));
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kLapReceiverCom),
                       receiver.SlavePath());
    WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
    WriteSettingDword(kSettingsRoot, "Network", "Port", 0);
    WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
    WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(rmonitorPort));
    if (liveFileWithTimes) {
        MakeFolder(dir.Path() + "/web");
        WriteSettingString(kSettingsRoot, "Miscl", "SaveWebPath", dir.Path() + "/web");
        WriteSettingDword(kSettingsRoot, "Miscl", "ExportXML", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "WriteXmlTimes", 1);
    }

    auto window = std::make_unique<CDlgMain>();
    CRaceData &race = window->OwnSession().Race();
    CRaceEngine &engine = window->OwnSession().Engine();
    AssignField(race, kRacers, kFirstTx);
    // The session so far, before any window listens.
    std::uint32_t seq = 0;
    for (; seq < loggedCrossings; ++seq)
        engine.TakeCrossing(Passing(seq));
    window->OnInitDialog();
    window->show();
    window->Tabs()->SelectTab(2);
    QCoreApplication::processEvents();
    g_ViewerServerOn = 1;
    g_RMonitorTcpOn = 1;
    g_LapReceiverOn = 1;
    g_RMonRegField = 1;
    window->OwnSession().LapReceiver().Open(kLapReceiverCom);
    window->TimingPage()->OnPassingsChanged();
    const auto *placeGrid = window->TimingPage()->findChild<CGridCtrl *>(QStringLiteral("id1026"));

    ViewerClient viewer;
    RMonitorClient rmonitor;
    viewer.Connect(window->Viewers().GetPort());
    viewer.Send({kViewerJoin, {ViewerElement::Text("bench")}});
    rmonitor.Connect(rmonitorPort);
    // Until the viewer's join is answered (its running order is not part of the measure) and
    // the RMonitor client is in.
    bool joined = false;
    for (int i = 0; i < 600 && (!joined || window->TimingPage()->RMonitorFeed().ClientCount() == 0); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
        for (const ViewerMessage &message : viewer.ReadAvailable())
            joined = joined || message.id == kViewerRaceState;
    }

    HandOffTimes handOffs;
    // From the hand-off until the decoder reader is free again: the outputs have all been
    // written to their sockets and queued for the lap receiver.
    Latencies handOffLatencies("handed_out");
    Latencies viewerLatencies("viewer"), rmonitorLatencies("rmonitor"), receiverLatencies("lap_receiver");
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    clients.emplace_back([&] {
        while (!stop) {
            for (const ViewerMessage &message : viewer.ReadAvailable()) {
                const int tx = static_cast<int>(message.elements.size() > 4 ? message.elements[4].AsUInt() : 0);
                if (measuring && message.id == kViewerRacerLine && handOffs.Known(tx))
                    viewerLatencies.Add(handOffs.SinceMs(tx));
            }
            std::this_thread::sleep_for(200us);
        }
    });
    clients.emplace_back([&] {
        while (!stop) {
            for (const RMonitorRecord &record : rmonitor.ReadFor(1ms)) {
                if (!measuring || record.tag != "$J")
                    continue;
                const int tx = std::atoi(record.Field(0).c_str());
                if (handOffs.Known(tx))
                    rmonitorLatencies.Add(handOffs.SinceMs(tx));
            }
        }
    });
    clients.emplace_back([&] {
        std::string pending;
        while (!stop) {
            pending += receiver.ReadAvailable(5);
            std::size_t end;
            while ((end = pending.find('\x03')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                const std::size_t start = line.find('\x02');
                const int tx = start == std::string::npos ? 0 : std::atoi(line.substr(start + 1, 7).c_str());
                if (measuring && handOffs.Known(tx))
                    receiverLatencies.Add(handOffs.SinceMs(tx));
            }
        }
    });

    // The event loop's pulse: a 5 ms timer whose longest gap is the longest stall.
    double longestStallMs = 0.0;
    QElapsedTimer pulse;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (measuring)
            longestStallMs = std::max(longestStallMs, pulse.nsecsElapsed() / 1e6);
        pulse.restart();
    });
    beat.start(5);
    pulse.start();

    for (auto _ : state) {
        measuring = true;
        std::atomic<bool> handedAll{false};
        std::thread decoder([&] {
            auto next = Clock::now();
            for (int i = 0; i < kMeasuredCrossings; ++i, ++seq) {
                const CrossingRecord passing = Passing(seq);
                handOffs.Mark(passing.m_txId);
                const auto handedAt = Clock::now();
                engine.TakeCrossing(passing);
                // As the decoder link counts them: the recovery file follows at the next tick.
                ++g_DecoderSeq;
                handOffLatencies.Add(
                    std::chrono::duration<double, std::milli>(Clock::now() - handedAt).count());
                PostAppMessage(window->SessionNotices(), WM_DECODER_PASSINGS, 0, 0);
                next += kCrossingGap;
                std::this_thread::sleep_until(next);
            }
            handedAll = true;
        });
        while (!handedAll)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        decoder.join();
        const auto settle = Clock::now() + 500ms;
        while (Clock::now() < settle && viewerLatencies.Count() + rmonitorLatencies.Count() + receiverLatencies.Count() < 3u * kMeasuredCrossings)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        measuring = false;
    }

    stop = true;
    for (std::thread &client : clients)
        client.join();
    state.counters["crossings"] = kMeasuredCrossings;
    for (Latencies *output : {&handOffLatencies, &viewerLatencies, &rmonitorLatencies, &receiverLatencies}) {
        const std::vector<double> sorted = output->Sorted();
        const std::string name = output->Name();
        state.counters[name + "_count"] = static_cast<double>(sorted.size());
        state.counters[name + "_max_ms"] = sorted.empty() ? 0.0 : sorted.back();
        state.counters[name + "_p99_ms"] = sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100];
    }
    state.counters["loop_stall_max_ms"] = longestStallMs;
    state.counters["place_grid_rows"] = placeGrid && placeGrid->isVisible() ? placeGrid->GetRowCount() : 0;

    g_ViewerServerOn = 0;
    g_RMonitorTcpOn = 0;
    g_LapReceiverOn = 0;
    race.SetFlagState(FlagState::Stopped);
    window->close();
    // The race data is the window's session's: it goes with the window.
    window.reset();
    SetSettingsStore(nullptr);
    SetMessageBoxHook(previousHook);
}
BENCHMARK(BM_LivePath)
    ->ArgNames({"logged", "live_file_times"})
    ->Args({50000, 0})
    ->Args({200000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
