// A rescore runs on the user-interface thread after every operator edit and at the caution and
// red-flag keys, and the recovery file is rewritten every second while a session is timed: both
// must stay quick for a long race log. The rescore is measured against the least any walk of the
// log costs: one pass that reads every record and writes it back, over a log of the same size.

#include "bench/benchrace.h"
#include "engine/resultsfiles.h"
#include "tests/engine/fakeresultspage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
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

// The benchmark race of the size (pre-start, green, cautions, a red flag, the finish), scored
// live at its first use and kept until a race of another size is asked for.
CRaceData &RaceOf(int crossings)
{
    struct Race
    {
        explicit Race(int crossings) : engine(race) { RunBenchRace(race, engine, kRacers, crossings / kRacers); }
        CRaceData race;
        CRaceEngine engine;
    };
    return OfSize<Race>(crossings).race;
}

using Clock = std::chrono::steady_clock;

// Every word of the record read and written back changed, in registers: the least any walk
// that reads and writes a record costs, without the stall of a record copied through memory
// and changed in part before it is read back whole.
static_assert(sizeof(CrossingRecord) % sizeof(std::uint64_t) == 0);
template <std::size_t... Word>
void FlipEveryWord(CrossingRecord &entry, std::index_sequence<Word...>)
{
    auto *bytes = reinterpret_cast<unsigned char *>(&entry);
    std::uint64_t words[sizeof...(Word)];
    (std::memcpy(&words[Word], bytes + Word * sizeof(std::uint64_t), sizeof(std::uint64_t)), ...);
    ((words[Word] ^= 1), ...);
    (std::memcpy(bytes + Word * sizeof(std::uint64_t), &words[Word], sizeof(std::uint64_t)), ...);
}

// One pass over the log that reads every record whole and writes it back changed: what any
// walk of the log costs at least. The fastest of a few passes, in milliseconds; the passes
// come in pairs, so that the log ends as it was.
double LogPassMs(CrossingArray &log)
{
    double fastest = 1e30;
    for (int round = 0; round < 6; ++round) {
        const auto start = Clock::now();
        for (CrossingRecord &entry : log)
            FlipEveryWord(entry, std::make_index_sequence<sizeof(CrossingRecord) / sizeof(std::uint64_t)>());
        benchmark::ClobberMemory();
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return fastest;
}

// The rescore of the whole log, with the pass over it in the same run: times_pass is how many
// such passes the rescore takes (its mean against the pass's fastest).
void BM_RescoreAgainstLogPass(benchmark::State &state)
{
    CRaceData &race = RaceOf(static_cast<int>(state.range(0)));
    race.Rescore(false);
    const double passMs = LogPassMs(race.m_crossings);
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        race.Rescore(false);
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double rescoreMs = totalMs / static_cast<double>(state.iterations());
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
    state.counters["pass_ms"] = passMs;
    state.counters["times_pass"] = rescoreMs / passMs;
}
BENCHMARK(BM_RescoreAgainstLogPass)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
