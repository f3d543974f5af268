// The test shell replays a race as the program scores it: a script of 100 000 crossings of 200
// racers ("x" lines after "flag green"), fed to tavrick-sh on its standard input, each
// crossing printed back as it is published. The same crossings handed to the engine in one
// process, without the shell, are the floor it is measured against.
//
// Reported: seconds for the shell's replay (from its start to its end) and for the hand-offs
// alone, their ratio, and the lines the shell printed.

#include "bench/benchsupport.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "platform/cformat.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRacers = 200;
constexpr int kCrossings = 100000;
constexpr int kFirstTx = 1000;

struct Passing
{
    double seconds;
    std::int32_t tx;
};

// Every racer at a pace of his own with a little noise, in the order the decoder reports them.
std::vector<Passing> RacePassings()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-1.5, 1.5);
    std::vector<Passing> passings;
    const int laps = kCrossings / kRacers;
    for (int r = 0; r < kRacers; ++r) {
        double t = 100.0 + r * 0.05;
        const double pace = 60.0 + r * 0.02;
        for (int lap = 0; lap < laps; ++lap) {
            passings.push_back({t, kFirstTx + r});
            t += pace + noise(random);
        }
    }
    std::sort(passings.begin(), passings.end(),
              [](const Passing &a, const Passing &b) { return a.seconds < b.seconds; });
    return passings;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShellReplay(benchmark::State &state)
{
    const std::vector<Passing> passings = RacePassings();
    std::string script = "flag green\n";
    std::uint32_t seq = 0;
    for (const Passing &passing : passings)
        script += FormatC("x %u %d %.3f\n", ++seq, passing.tx, passing.seconds);
    script += "quit\n";

    double shellSeconds = 0.0, handOffSeconds = 0.0;
    std::size_t printed = 0;
    for (auto _ : state) {
        {
            TempDir dir;
            const auto start = Clock::now();
            printed = RunShellScript(TAVRICK_SH, dir, script).size();
            shellSeconds = SecondsSince(start);
        }
        {
            ImmediateWindow window;
            CRaceData race;
            CRaceEngine engine(race);
            g_TicksPerSecond = 65536;
            race.SetFlagState(FlagState::Green);
            const auto start = Clock::now();
            seq = 0;
            for (const Passing &passing : passings) {
                CrossingRecord crossing;
                crossing.m_seq = ++seq;
                crossing.m_txId = passing.tx;
                crossing.m_time = std::llround(passing.seconds * g_TicksPerSecond);
                crossing.m_power = 100;
                crossing.m_hits = 100;
                crossing.m_loop = 1;
                engine.TakeCrossing(crossing);
            }
            handOffSeconds = SecondsSince(start);
        }
    }
    state.counters["shell_s"] = shellSeconds;
    state.counters["handoffs_s"] = handOffSeconds;
    state.counters["ratio"] = shellSeconds / handOffSeconds;
    state.counters["lines"] = static_cast<double>(printed);
}
BENCHMARK(BM_ShellReplay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
