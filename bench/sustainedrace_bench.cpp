// A long, busy race through the real main window (offscreen) and the decoder link: a ZARN decoder
// on loopback TCP sends the crossings of 200 racers at 350 a second, as a full track delivers
// them, with a caution phase from 40 % to 60 % of the race; and a pack of 2 000 crossings sent at
// once, as a decoder hands over what it held while the line was down.
//
// Reported: for the race, the longest stall of the window's event loop (a 5 ms timer's longest
// gap) and the time from the last crossing's sending to its logging; for the pack, the time from
// its sending until the all-crossings pane shows its last crossing. Run it on a quiet machine.

#include "bench/timedwindow.h"
#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/tempdir.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr int kPerSecond = 350;

ZarnCrossing Crossing(std::uint32_t sequence)
{
    return FieldZarnCrossing(sequence, kRacers, (std::uint64_t(770000000) << 16) + std::uint64_t(sequence) * 13107);
}

std::size_t Logged(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    return race.m_crossings.size();
}

void PumpFor(std::chrono::milliseconds time)
{
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

// The program's main window on a settings store and data root of its own, connected to a ZARN
// decoder on loopback, with a session started.
class TimedWindow
{
public:
    TimedWindow()
        : m_previousHook(SetMessageBoxHook(
              [](const MessageBoxRequest &request) { return DefaultMessageBoxAnswer(request.buttons); })),
          m_store(m_dir.File("tavrick.QSX"))
    {
        SetSettingsStore(&m_store);
        g_WorkingDir = m_dir.Path() + "/data";
        MakeFolder(g_WorkingDir);
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
        // Every crossing counts as a lap, however close to the one before.
        WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 0);
        WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
        WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
        m_window = std::make_unique<CDlgMain>();
        StartTimingInWindow(*m_window, m_decoder, "ZARN-TEST-0000001", PumpFor);
        PumpFor(200ms);
    }
    ~TimedWindow()
    {
        Race().SetFlagState(FlagState::Stopped);
        m_window->close();
        m_window.reset();
        SetSettingsStore(nullptr);
        SetMessageBoxHook(m_previousHook);
    }
    TimedWindow(const TimedWindow &) = delete;
    TimedWindow &operator=(const TimedWindow &) = delete;

    CDlgTiming &Page() { return *m_window->TimingPage(); }
    CRaceData &Race() { return m_window->OwnSession().Race(); }
    ZarnDecoderPeer &Decoder() { return m_decoder; }

private:
    TempDir m_dir;
    MessageBoxHook m_previousHook;
    CSettingsStore m_store;
    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    std::unique_ptr<CDlgMain> m_window;
};

// Arg: the crossings of the race.
void BM_SustainedRace(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t cautionFrom = crossings * 4 / 10, cautionTo = crossings * 6 / 10;
    for (auto _ : state) {
        TimedWindow window;
        double longestStallMs = 0.0;
        QElapsedTimer pulse;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, pulse.nsecsElapsed() / 1e6);
            pulse.restart();
        });
        std::atomic<std::uint32_t> sent{0};
        std::atomic<Clock::rep> lastSentAt{0};
        std::thread decoder([&] {
            const auto start = Clock::now();
            for (std::uint32_t next = 1; next <= crossings;) {
                const auto due = static_cast<std::uint32_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() * kPerSecond /
                    1000);
                std::string frames;
                for (; next <= std::min(due, crossings); ++next)
                    frames += window.Decoder().Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(next)));
                if (!frames.empty())
                    window.Decoder().Send(frames);
                lastSentAt = Clock::now().time_since_epoch().count();
                sent = next - 1;
                std::this_thread::sleep_for(20ms);
            }
        });
        bool cautionPressed = false, greenPressed = false;
        double lastLoggedMs = 0.0;
        const auto end = Clock::now() + 300s;
        QEventLoop loop;
        QTimer operatorLooks;
        QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
            const std::size_t logged = Logged(window.Race());
            if (!cautionPressed && logged >= cautionFrom) {
                window.Page().Button(SessionCommand::Caution)->click();
                cautionPressed = true;
            }
            if (cautionPressed && !greenPressed && logged >= cautionTo) {
                window.Page().Button(SessionCommand::Start)->click();
                greenPressed = true;
            }
            if ((sent == crossings && logged >= crossings) || Clock::now() >= end) {
                lastLoggedMs = std::chrono::duration<double, std::milli>(
                                   Clock::now() - Clock::time_point(Clock::duration(lastSentAt.load())))
                                   .count();
                loop.quit();
            }
        });
        beat.start(5);
        pulse.start();
        operatorLooks.start(20);
        loop.exec();
        beat.stop();
        decoder.join();
        state.counters["loop_stall_max_ms"] = longestStallMs;
        state.counters["last_logged_after_ms"] = lastLoggedMs;
        state.counters["logged"] = static_cast<double>(Logged(window.Race()));
    }
}
BENCHMARK(BM_SustainedRace)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: the crossings of the pack.
void BM_PackShown(benchmark::State &state)
{
    const auto pack = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        TimedWindow window;
        std::string frames;
        for (std::uint32_t sequence = 1; sequence <= pack; ++sequence)
            frames += window.Decoder().Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(sequence)));
        CGridCtrl &pane = *window.Page().AllPane().Grid();
        const QString lastTx = QString::number(Crossing(pack).txId);
        const auto shown = [&] {
            return pane.GetRowCount() > static_cast<int>(pack) && pane.GetItemText(static_cast<int>(pack), 3) == lastTx;
        };
        const auto sentAt = Clock::now();
        window.Decoder().Send(frames);
        const auto end = sentAt + 60s;
        while (!shown() && Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sentAt).count());
        state.counters["logged"] = static_cast<double>(Logged(window.Race()));
    }
}
BENCHMARK(BM_PackShown)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
