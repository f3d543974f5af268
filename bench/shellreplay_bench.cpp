// The test shell replays a race as the program scores it: a script of 100 000, 200 000 or
// 1 000 000 crossings of 200 racers ("x" lines after "flag green"), fed to tavrick-sh on its
// standard input, each crossing printed back as it is published. The same crossings handed to
// the engine in one process, without the shell, are the floor it is measured against.
//
// Reported: seconds for the shell's replay (from its start to its end) and for the hand-offs
// alone, their ratio, and the lines the shell printed.

#include "bench/benchsupport.h"
#include "bench/fieldpassings.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "platform/cformat.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRacers = 200;
constexpr int kFirstTx = 1000;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ShellReplay(benchmark::State &state)
{
    const int crossings = static_cast<int>(state.range(0));
    const std::vector<CrossingRecord> passings = PacedFieldPassings(kRacers, crossings / kRacers, kFirstTx);
    std::string script = "flag green\n";
    for (const CrossingRecord &passing : passings)
        script += FormatC("x %u %d %.3f\n", passing.m_seq, passing.m_txId, passing.m_time / 65536.0);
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
            window.Takes(engine);
            g_TicksPerSecond = 65536;
            race.SetFlagState(FlagState::Green);
            const auto start = Clock::now();
            for (const CrossingRecord &passing : passings)
                engine.TakeCrossing(passing);
            handOffSeconds = SecondsSince(start);
        }
    }
    state.counters["shell_s"] = shellSeconds;
    state.counters["handoffs_s"] = handOffSeconds;
    state.counters["ratio"] = shellSeconds / handOffSeconds;
    state.counters["lines"] = static_cast<double>(printed);
}
BENCHMARK(BM_ShellReplay)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
