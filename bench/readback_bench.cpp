// The read-back of a ZARN recovery over loopback TCP: a decoder that stored 10 000 or 100 000
// crossings while the program was down and goes on timing at 700 crossings a second, and a
// session whose log already holds 10 000 or 1 000 000 crossings; and over a serial line at the
// decoder's baud rate, against what the line carries. Reported: the stored crossings fetched a
// second, how long after its sending a live crossing was in the log at the worst while the stored
// ones came back, and the stored crossings missing or doubled at the end (0 and 0).

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderconnect.h"
#include "links/decoderlink.h"
#include "links/zarnprotocol.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/linksetup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr double kLivePerSecond = 700;

// Crossings 5 ms apart on the decoder's clock.
ZarnCrossing Made(std::uint32_t sequence)
{
    return FieldZarnCrossing(sequence, kRacers, (std::uint64_t{780000000} << 16) + std::uint64_t{sequence} * 328);
}

CrossingRecord Logged(std::uint32_t sequence)
{
    const ZarnCrossing made = Made(sequence);
    CrossingRecord crossing;
    crossing.m_seq = sequence;
    crossing.m_txId = static_cast<std::int32_t>(made.txId);
    crossing.m_time = (std::int64_t{made.seconds} << 16) + made.fraction;
    crossing.m_hits = static_cast<std::int32_t>(made.hits);
    crossing.m_power = made.power;
    crossing.m_loop = made.loop;
    return crossing;
}

// The decoder's line: loopback TCP, or a serial line at the ZARN decoder's baud rate (a
// pseudo-terminal whose decoder end sends at that pace), on which the live crossings come at a
// club's rate or at 100 a second, 40 % of the line: at 700 a second they would need more than
// the line carries.
struct Line
{
    bool serial = false;
    double livePerSecond = kLivePerSecond;
};

constexpr int kSerialCom = 7;

// One read-back: the stored crossings fetched a second, the worst live lag, what is missing or
// doubled; on a serial line also what the line carries of crossings a second and how many times
// the read-back's pace that is.
void MeasureReadBack(benchmark::State &state, std::uint32_t stored, std::uint32_t logged, Line line)
{
    LinkSetup bench;
    {
        std::lock_guard lock(bench.race.Mutex());
        for (std::uint32_t sequence = 1; sequence <= logged; ++sequence)
            bench.race.m_crossings.push_back(Logged(sequence));
        bench.race.Rescore(false);
    }
    ZarnDecoderPeer decoder(line.serial ? DecoderPeerChannel::Kind::Serial : DecoderPeerChannel::Kind::Tcp, true);
    std::vector<ZarnCrossing> held;
    for (std::uint32_t sequence = logged + 1; sequence <= logged + stored; ++sequence)
        held.push_back(Made(sequence));
    decoder.Store(held);
    bench.link.m_decoderType = DecoderZarn;
    const int baud = CDecoderLink::BaudFor(DecoderZarn);
    if (line.serial) {
        decoder.Channel().PaceTo(baud);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSerialCom),
                           decoder.Channel().SerialPath());
        ConnectDecoder(bench.link, DecoderEndpoint{.comPort = kSerialCom});
    } else {
        ConnectDecoder(bench.link, DecoderEndpoint{.tcp = true, .address = "127.0.0.1",
                                                   .port = decoder.Channel().TcpPort()});
    }
    decoder.WaitForRequest([](const auto &requests) { return !requests.empty(); }, 10000);

    std::mutex sentMutex;
    std::map<std::uint32_t, Clock::time_point> sentAt;
    decoder.TimeOn(logged + stored + 1, line.livePerSecond, [&](std::uint32_t sequence) {
        std::lock_guard lock(sentMutex);
        sentAt[sequence] = Clock::now();
        return Made(sequence);
    });
    bench.race.m_nextSeq = logged + 1;
    const auto start = Clock::now();
    bench.link.StartRecovery();
    double worstLag = 0;
    auto nextPoll = start + 1s;
    while (bench.engine.m_bRecovering.load() && Clock::now() - start < 600s) {
        std::this_thread::sleep_for(10ms);
        if (Clock::now() >= nextPoll) {
            bench.link.PollDecoder();
            nextPoll += 1s;
        }
        std::uint32_t newest = 0;
        {
            std::lock_guard lock(bench.race.Mutex());
            newest = bench.race.m_crossings.empty() ? 0 : bench.race.m_crossings.back().m_seq;
        }
        std::lock_guard lock(sentMutex);
        // The newest entry by time is the newest live crossing taken; the one sent after it
        // is the one waiting longest.
        const auto waiting = sentAt.upper_bound(std::max(newest, logged + stored));
        if (waiting != sentAt.end())
            worstLag = std::max(worstLag, std::chrono::duration<double>(Clock::now() - waiting->second).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    decoder.StopTimingOn();
    state.SetIterationTime(seconds);

    std::vector<int> times(stored, 0);
    {
        std::lock_guard lock(bench.race.Mutex());
        for (const CrossingRecord &crossing : bench.race.m_crossings)
            if (crossing.m_seq > logged && crossing.m_seq <= logged + stored)
                ++times[crossing.m_seq - logged - 1];
    }
    const double storedPerSecond = stored / seconds;
    state.counters["stored_per_s"] = storedPerSecond;
    state.counters["worst_live_lag_ms"] = worstLag * 1000;
    state.counters["missing"] = static_cast<double>(std::count(times.begin(), times.end(), 0));
    state.counters["doubled"] = static_cast<double>(std::count_if(times.begin(), times.end(), [](int n) { return n > 1; }));
    if (line.serial) {
        // Each stored crossing comes as one crossing frame.
        const double recordBytes = static_cast<double>(decoder.Frame(ZarnProtocol::kResentCrossing, ZarnDecoderPeer::CrossingPayload(Made(1))).size());
        const double linePerSecond = baud / 10.0 / recordBytes;
        state.counters["line_per_s"] = linePerSecond;
        state.counters["line_over_stored"] = linePerSecond / storedPerSecond;
        // The same of what the live crossings leave of the line.
        state.counters["left_over_stored"] = (linePerSecond - line.livePerSecond) / storedPerSecond;
    }
}

// Args: stored crossings, crossings the log holds before.
void BM_ReadBackWhileTheDecoderTimesOn(benchmark::State &state)
{
    for (auto _ : state)
        MeasureReadBack(state, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)), Line{});
}
BENCHMARK(BM_ReadBackWhileTheDecoderTimesOn)
    ->Args({10000, 10000})->Args({100000, 10000})->Args({10000, 1000000})->Args({100000, 1000000})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Args: stored crossings, crossings the log holds before, live crossings a second.
void BM_ReadBackOverSerial(benchmark::State &state)
{
    for (auto _ : state)
        MeasureReadBack(state, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                        Line{.serial = true, .livePerSecond = static_cast<double>(state.range(2))});
}
BENCHMARK(BM_ReadBackOverSerial)
    ->Args({10000, 10000, 20})->Args({10000, 1000000, 20})->Args({10000, 10000, 100})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
