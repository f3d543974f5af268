// The race-data documents are rebuilt every second while a session is timed (the live file on
// the user-interface thread, the feed text on the FTP worker), so both must stay far below a
// second for a long race; the results XML and a full HTML session set run on demand.

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "reports/htmlexports.h"
#include "reports/racedataxml.h"
#include "reports/resultsxml.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kRacers = 200;
constexpr int kLaps = 250; // 200 racers x 250 laps = 50 000 crossings

// The race with its official results and its display list, as after the place grid's refresh.
CRaceData &BenchRace()
{
    static CRaceData &race = ScoredBenchRace(kRacers, kLaps);
    static const bool ready = [] {
        race.BuildOfficialList(false);
        race.BuildDisplayList(0);
        race.m_bExportXML = 1;
        return true;
    }();
    (void)ready;
    return race;
}

// Arg: the crossings included (0 off, 1 on).
void BM_BuildRaceDataXml(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    g_WriteFtpXmlTimes = static_cast<std::uint32_t>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        BuildRaceDataXml(text, race);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_BuildRaceDataXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WriteLiveRaceData(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    BenchFolder folder;
    g_SaveWebPath = folder.Path();
    g_WriteXmlTimes = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        if (!WriteLiveRaceData(race))
            state.SkipWithError("the live file was not written");
    }
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(folder.Path() + "/racedata.xml"));
}
BENCHMARK(BM_WriteLiveRaceData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the decoder's reader thread waits for the race-data mutex while the live file with every
// crossing is rewritten: the writer holds it only to copy what it writes.
void BM_ReaderWaitDuringLiveWrite(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    BenchFolder folder;
    g_SaveWebPath = folder.Path();
    g_WriteXmlTimes = 1;
    const ReaderWaits reader(race);
    for (auto _ : state)
        WriteLiveRaceData(race);
    state.counters["longest_wait_ms"] = reader.LongestMs();
}
BENCHMARK(BM_ReaderWaitDuringLiveWrite)->Unit(benchmark::kMillisecond);

void BM_ExportXmlFile(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    BenchFolder folder;
    g_WorkingDir = folder.Path();
    const std::string path = folder.Path() + "/results.xml";
    for (auto _ : state) {
        if (!ExportXmlFile(true, path, false, {}, race))
            state.SkipWithError("the file was not written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_ExportXmlFile)->Unit(benchmark::kMillisecond);

// The official results page and one lap-times page per racer.
void BM_HtmlFullSession(benchmark::State &state)
{
    CRaceData &race = BenchRace();
    BenchFolder folder;
    int pages = 0;
    for (auto _ : state) {
        if (!WriteHtmlFullSession(folder.Path() + "/session.htm", race, &pages))
            state.SkipWithError("the set was not written");
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HtmlFullSession)->Unit(benchmark::kMillisecond);

} // namespace
