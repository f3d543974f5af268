// The time texts are formatted for every cell of every grid repaint and every scoreboard row.

#include "engine/texthelpers.h"

#include <benchmark/benchmark.h>

static void BM_FormatElapsed(benchmark::State &state)
{
    double seconds = 83.4567;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatElapsed(seconds, 3));
        seconds += 0.001;
    }
}
BENCHMARK(BM_FormatElapsed);

static void BM_FormatElapsedHms(benchmark::State &state)
{
    double seconds = 3725.4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatElapsedHms(seconds, 3));
        seconds += 0.001;
    }
}
BENCHMARK(BM_FormatElapsedHms);

static void BM_CompareNatural(benchmark::State &state)
{
    const std::string a = "Moto 12 Heat 3 Pro", b = "Moto 12 Heat 10 Pro";
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareNatural(&a, &b));
}
BENCHMARK(BM_CompareNatural);
