// The restart line-up is computed on the user-interface thread when CAUTION or RED FLAG is
// pressed, and "Sort by Misc" regroups the official results there: both on a long race log.

#include "bench/benchrace.h"
#include "core/lineup.h"
#include "core/officialresults.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

constexpr int kRacers = 200;
constexpr int kLaps = 250; // 200 racers x 250 laps = 50 000 crossings

void BM_BuildLineup(benchmark::State &state)
{
    CRaceData &race = ScoredBenchRace(kRacers, kLaps);
    CLineup lineup(race);
    for (auto _ : state)
        benchmark::DoNotOptimize(lineup.BuildLineup());
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
    state.counters["placed"] = static_cast<double>(lineup.Original().size());
}
BENCHMARK(BM_BuildLineup)->Unit(benchmark::kMillisecond);

void BM_GroupOfficialListByMisc(benchmark::State &state)
{
    CRaceData &race = ScoredBenchRace(kRacers, kLaps);
    for (auto _ : state) {
        state.PauseTiming();
        race.BuildOfficialList(false);
        state.ResumeTiming();
        GroupOfficialListByMisc(race, false);
    }
}
BENCHMARK(BM_GroupOfficialListByMisc)->Unit(benchmark::kMicrosecond);

} // namespace
