// How the per-crossing and per-second costs grow with the log: a club's 24-hour race of 200
// cars is about 200 000 crossings. Each benchmark runs at 10 000, 100 000, 200 000 and
// 1 000 000 crossings of 200 racers:
//   - one hand-off in time order (the worst of them reported besides the mean), and that of a
//     racer back after standing still since the start;
//   - a rescore of the whole log, one rewrite of the recovery file and one save of the results
//     file, each write with the longest wait of a decoder reader for the race data meanwhile;
//   - the read of a saved results file with a notes row of 3 MB at its end, with the longest
//     wait of a decoder reader meanwhile;
//   - the feed text and the live file with every crossing listed, each with the heap it takes
//     beyond what the process held before (bytes a crossing, at its peak), and both documents
//     built without the disk into a text that keeps its room.

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "bench/fieldpassings.h"
#include "tests/support/heapcount.h"
#include "engine/resultsfiles.h"
#include "reports/racedataxml.h"
#include "tests/engine/fakeresultspage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kRacers = 200;
constexpr int kFirstTx = 1000;
constexpr int kAbsentTx = 50000;

// A green race lapping about once a minute, fed in time order, with as many racers again who
// crossed once at the start and have stood still since.
class GreenRace
{
public:
    GreenRace(int crossings, ImmediateWindow &window) : m_engine(m_data)
    {
        window.Takes(m_engine);
        m_data.m_minLapSeconds = 10;
        AssignField(m_data, kRacers, kFirstTx);
        for (int i = 0; i < kRacers; ++i) {
            CrossingRecord crossing;
            crossing.m_seq = ++m_seq;
            crossing.m_txId = kAbsentTx + i;
            crossing.m_time = 65536 / 2 + i;
            crossing.m_power = 120;
            crossing.m_hits = 40;
            m_engine.TakeCrossing(crossing);
        }
        for (int i = 0; i < crossings; ++i)
            HandOff();
    }

    void HandOff() { m_engine.TakeCrossing(Next()); }
    // The next racer who has stood still since the start crosses again; false when none is left.
    bool HandOffAbsent()
    {
        if (m_absentBack >= kRacers)
            return false;
        CrossingRecord crossing = Next();
        --m_passing;
        crossing.m_txId = kAbsentTx + m_absentBack++;
        m_engine.TakeCrossing(crossing);
        return true;
    }
    std::size_t LogLength() const { return m_data.m_crossings.size(); }

private:
    CrossingRecord Next()
    {
        const int racer = static_cast<int>(m_passing % kRacers);
        const std::int64_t lap = m_passing / kRacers;
        ++m_passing;
        CrossingRecord crossing;
        crossing.m_seq = ++m_seq;
        crossing.m_txId = kFirstTx + racer;
        crossing.m_time = (lap * 60 + 2) * 65536 + racer * 19000 + (racer * 7919 % 3000);
        crossing.m_power = 120;
        crossing.m_hits = 40;
        crossing.m_loop = 1;
        return crossing;
    }

    CRaceData m_data;
    CRaceEngine m_engine;
    std::uint32_t m_seq = 0;
    std::int64_t m_passing = 0;
    int m_absentBack = 0;
};

CRaceData &FlaggedRaceOf(int crossings)
{
    return FlaggedBenchRaceOf(crossings).race;
}

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The documents keep the texts of the crossings they list from one build to the next: the
// first build of a document of a race makes them all and is timed apart (first_ms), before the
// builds that follow it every second; a later run of the benchmark reports the first one's.
template<class Build>
void TimeFirstBuild(benchmark::State &state, const char *document, Build build)
{
    static std::map<std::pair<std::string, std::int64_t>, double> firstMs;
    const auto key = std::make_pair(std::string(document), state.range(0));
    const auto start = Clock::now();
    build();
    const double ms = MicrosecondsSince(start) / 1000.0;
    state.counters["first_ms"] = firstMs.emplace(key, ms).first->second;
}

void BM_HandOff(benchmark::State &state)
{
    ImmediateWindow window;
    GreenRace race(static_cast<int>(state.range(0)), window);
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        race.HandOff();
        worst = std::max(worst, MicrosecondsSince(start));
    }
    state.counters["log"] = static_cast<double>(race.LogLength());
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_HandOff)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_HandOffAfterLongAbsence(benchmark::State &state)
{
    ImmediateWindow window;
    GreenRace race(static_cast<int>(state.range(0)), window);
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!race.HandOffAbsent())
            state.SkipWithError("no racer left standing");
        worst = std::max(worst, MicrosecondsSince(start));
    }
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_HandOffAfterLongAbsence)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Iterations(kRacers)->Unit(benchmark::kMicrosecond);

void BM_Rescore(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        race.Rescore(false);
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_Rescore)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One rewrite as the one-second timer makes it, the disk flush included.
void BM_WriteRecoveryFile(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    BenchFolder folder;
    g_WorkingDir = folder.Path();
    race.m_bTiming = 1;
    race.m_recoverToSeq = 0;
    FakeResultsPage page;
    CResultsFiles files(page, race);
    std::size_t added = 0;
    const ReaderWaits reader(race);
    for (auto _ : state) {
        ++page.sequence;
        const HeapPeak peak;
        files.WriteRecoveryFile();
        added = std::max(added, peak.Added());
    }
    state.counters["reader_wait_ms"] = reader.LongestMs();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(RecoveryFilePath()));
    state.counters["heap_per_crossing"] = static_cast<double>(added) / static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_WriteRecoveryFile)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One save of the results file (Save, Save As and the autosave copy at STOP write it alike), the
// disk flush included, with the longest wait of a decoder reader for the race data meanwhile.
void BM_WriteResultsFile(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    BenchFolder folder;
    FakeResultsPage page;
    CResultsFiles files(page, race);
    const std::string path = folder.Path() + "/results.csv";
    const ReaderWaits reader(race);
    for (auto _ : state)
        files.WriteResultsFile(path);
    state.counters["reader_wait_ms"] = reader.LongestMs();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_WriteResultsFile)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Open of a saved results file, the whole session read back, with a notes row of 3 MB at its end
// (a pasted document): the time of the read and the longest wait of a decoder reader for the race
// data meanwhile, which the parse, done before the race data is taken, leaves short.
void BM_ReadResultsFileWithHugeNotes(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    BenchFolder folder;
    FakeResultsPage page;
    CResultsFiles files(page, race);
    const std::string path = folder.Path() + "/results.csv";
    files.WriteResultsFile(path);
    std::string notes;
    for (int i = 0; notes.size() < 3 * 1024 * 1024; ++i)
        notes += "piece " + std::to_string(i) + ",";
    {
        std::FILE *file = std::fopen(path.c_str(), "ab");
        std::fprintf(file, "%d,1,%send\r\n", kFirstTx, notes.c_str());
        std::fclose(file);
    }
    CRaceData copy;
    FakeResultsPage readPage;
    CResultsFiles reader(readPage, copy);
    reader.m_strResultsPath = path;
    const ReaderWaits waits(copy);
    for (auto _ : state)
        reader.ReadResultsFile(false);
    state.counters["reader_wait_ms"] = waits.LongestMs();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_ReadResultsFileWithHugeNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FeedTextWithCrossings(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    g_WriteFtpXmlTimes = 1;
    TimeFirstBuild(state, "feed", [&race] {
        std::string text;
        BuildRaceDataXml(text, race);
    });
    std::size_t bytes = 0, added = 0;
    for (auto _ : state) {
        const HeapPeak peak;
        std::string text;
        BuildRaceDataXml(text, race);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        added = std::max(added, peak.Added());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["heap_per_crossing"] = static_cast<double>(added) / static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_FeedTextWithCrossings)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same text built into one that keeps its room from one build to the next.
void BM_FeedTextKeptWithCrossings(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    g_WriteFtpXmlTimes = 1;
    std::string text;
    TimeFirstBuild(state, "kept feed", [&race, &text] { BuildRaceDataXml(text, race); });
    for (auto _ : state) {
        text.clear();
        BuildRaceDataXml(text, race);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FeedTextKeptWithCrossings)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LiveFileWithCrossings(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    BenchFolder folder;
    g_SaveWebPath = folder.Path();
    g_WriteXmlTimes = 1;
    TimeFirstBuild(state, "live file", [&race] { WriteLiveRaceData(race); });
    std::size_t added = 0;
    const ReaderWaits reader(race);
    for (auto _ : state) {
        const HeapPeak peak;
        if (!WriteLiveRaceData(race))
            state.SkipWithError("the live file was not written");
        added = std::max(added, peak.Added());
    }
    state.counters["reader_wait_ms"] = reader.LongestMs();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder.Path() + "/racedata.xml"));
    state.counters["heap_per_crossing"] = static_cast<double>(added) / static_cast<double>(race.m_crossings.size());
}
// The same document built into a text that keeps its room, the disk left out.
void BM_LiveDocumentWithCrossings(benchmark::State &state)
{
    CRaceData &race = FlaggedRaceOf(static_cast<int>(state.range(0)));
    g_WriteXmlTimes = 1;
    std::string text;
    TimeFirstBuild(state, "live document", [&race, &text] {
        AppendRaceDataXml(text, RaceDataVersion::LiveFile, race);
    });
    for (auto _ : state) {
        text.clear();
        AppendRaceDataXml(text, RaceDataVersion::LiveFile, race);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LiveDocumentWithCrossings)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LiveFileWithCrossings)->Arg(10000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
