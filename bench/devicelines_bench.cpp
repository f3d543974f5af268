// What a device line that does not drain costs: a scoreboard, a lap receiver and an RMonitor
// serial output whose pseudo-terminals are held by flow control from before the port opens.
// The window's share is the time of the call that queues (a lap line, a board's refresh, an
// RMonitor line); the end is the close or the destruction that lets the held line go.

#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "links/lapreceiverline.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorserial.h"
#include "links/signwriter.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 4;

// A settings store whose COM port is a held pseudo-terminal.
struct HeldLine
{
    HeldLine() : store(dir.File("settings.QSX"))
    {
        SetSettingsStore(&store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           device.SlavePath());
        device.Hold();
    }
    ~HeldLine()
    {
        device.Release();
        SetSettingsStore(nullptr);
    }

    TempDir dir;
    CSettingsStore store;
    PtyPair device;
};

// Time for the line's writer to take what was queued and find the line held.
void GiveTheWriterItsTurn()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

double Ms(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void BM_LapLineToAHeldReceiver(benchmark::State &state)
{
    HeldLine held;
    CLapReceiverPort port;
    if (port.Open(kPort) != 0) {
        state.SkipWithError("the port did not open");
        return;
    }
    std::int32_t tx = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GiveTheWriterItsTurn();
        state.ResumeTiming();
        port.QueueLine(FormatLapReceiverLine(++tx, 60.0));
    }
    port.Close();
}
BENCHMARK(BM_LapLineToAHeldReceiver)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_RefreshToAHeldBoard(benchmark::State &state)
{
    HeldLine held;
    CRaceData race;
    for (std::int32_t i = 0; i < 10; ++i) {
        RacerRecord racer;
        racer.m_txId = 100 + i;
        racer.m_carNo = std::to_string(i + 1);
        race.m_racers.AddTail(racer);
    }
    CSignWriter sign(race);
    sign.SetSignType(0);
    sign.m_positions = 10;
    if (!sign.OpenPort(kPort)) {
        state.SkipWithError("the port did not open");
        return;
    }
    std::uint32_t laps = 0;
    for (auto _ : state) {
        ++laps;
        for (std::int32_t i = 0; i < 10; ++i)
            race.m_racers[static_cast<std::size_t>(i)].m_laps = laps + 10 - static_cast<std::uint32_t>(i);
        sign.RefreshBoard();
    }
}
BENCHMARK(BM_RefreshToAHeldBoard)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_EndWithAHeldBoard(benchmark::State &state)
{
    HeldLine held;
    CRaceData race;
    for (auto _ : state) {
        state.PauseTiming();
        auto sign = std::make_unique<CSignWriter>(race);
        sign->SetSignType(0);
        sign->m_positions = 10;
        if (!sign->OpenPort(kPort)) {
            state.SkipWithError("the port did not open");
            return;
        }
        sign->ClearBoard();
        GiveTheWriterItsTurn();
        state.ResumeTiming();
        sign.reset();
    }
}
BENCHMARK(BM_EndWithAHeldBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseOfAHeldLapReceiver(benchmark::State &state)
{
    HeldLine held;
    CLapReceiverPort port;
    for (auto _ : state) {
        state.PauseTiming();
        if (port.Open(kPort) != 0) {
            state.SkipWithError("the port did not open");
            return;
        }
        port.QueueLine(FormatLapReceiverLine(1, 60.0));
        GiveTheWriterItsTurn();
        state.ResumeTiming();
        port.Close();
    }
}
BENCHMARK(BM_CloseOfAHeldLapReceiver)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StopOfAHeldRMonitorSerial(benchmark::State &state)
{
    HeldLine held;
    CRMonitorSerialSender sender;
    const std::string line = "$J,\"1234\",\"00:01:23.456\",\"00:10:00.000\"\r\n";
    double queueMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (sender.Start(kPort) != 0) {
            state.SkipWithError("the port did not open");
            return;
        }
        const Clock::time_point queued = Clock::now();
        for (int n = 0; n < 100; ++n)
            sender.QueueLine(line);
        queueMs += Ms(Clock::now() - queued);
        GiveTheWriterItsTurn();
        state.ResumeTiming();
        sender.Stop();
    }
    state.counters["queue_100_ms"] = queueMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StopOfAHeldRMonitorSerial)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
