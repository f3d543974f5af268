// A rescore runs on the user-interface thread after every operator edit, and the recovery file
// is rewritten every second while a session is timed: both must stay quick for a long race log.

#include "bench/benchrace.h"
#include "engine/resultsfiles.h"
#include "tests/engine/fakeresultspage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRacers = 200;
constexpr int kLaps = 500; // 200 racers x 500 laps = 100 000 crossings

CRaceData &BenchRace()
{
    return ScoredBenchRace(kRacers, kLaps);
}

void BM_Rescore(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    for (auto _ : state)
        race.Rescore(false);
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_Rescore)->Unit(benchmark::kMillisecond);

// One rewrite as the one-second timer makes it, the disk flush included.
void BM_WriteRecoveryFile(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    std::string folder = (std::filesystem::temp_directory_path() / "tavrick-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    g_WorkingDir = folder;
    race.m_bTiming = 1;
    // A repetition starts its count afresh: the file is rewritten from its first round on.
    race.m_recoverToSeq = 0;
    FakeResultsPage page;
    CResultsFiles files(page, race);
    for (auto _ : state) {
        ++page.sequence;
        files.WriteRecoveryFile();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(RecoveryFilePath()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteRecoveryFile)->Unit(benchmark::kMillisecond);

} // namespace
