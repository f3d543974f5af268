// A long timed session through the session's own commands, as the window and the shell run
// them: a green race of 200 racers at 700 crossings a second.
//   - BM_FlagKeys: the caution, the red flag and the return to green, each pressed after another
//     second of crossings, the recovery file brought up to date by the one-second timer between
//     them, and STOP at the end (also the time until its save chooser opens, and the processor
//     time the window took until then). Each key's time
//     (the longest of the rounds) and the heap it takes beyond what the process held before it
//     (its peak, in MB) are printed; so are the timer's rewrite and the first whole write of
//     the file.
//   - BM_MemoryWhileTiming: 200 000 crossings taken with the one-second timer's work after each
//     second (the recovery file, the display list, the live race-data file with or without its
//     crossings), and the memory the session holds for them: the heap in use and at its peak,
//     and the resident memory, in bytes a crossing, beside the live file's own bytes a crossing.

#include "bench/benchsupport.h"
#include "bench/fieldpassings.h"
#include "tests/support/heapcount.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommands.h"
#include "core/sessionview.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "outputs/sessionoutputs.h"
#include "platform/tonesink.h"
#include "tests/core/quietcommandpage.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/residentmemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <time.h>

namespace {

constexpr int kRacers = 200;
constexpr int kFirstTx = 1000;
constexpr int kPerSecond = 700;

// The Timing page as the results files and their commands see it, with nothing to show.
class BenchPage : public QuietCommandPage
{
public:
    explicit BenchPage(CRaceData &race) : files(filePage, race) {}

    CResultsFiles &ResultsFiles() override { return files; }

    FakeResultsPage filePage;
    CResultsFiles files;
};

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time this thread has had, in ms: on a busy machine what the window did, apart
// from its waits for a core.
double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What a key or a rewrite cost: the longest time, and the largest heap it took.
struct Cost
{
    double ms = 0.0;
    std::size_t heap = 0;

    void Measure(const std::function<void()> &run)
    {
        const HeapPeak peak;
        const auto start = Clock::now();
        run();
        ms = std::max(ms, MsSince(start));
        heap = std::max(heap, peak.Added());
    }
    void Report(benchmark::State &state, const std::string &name) const
    {
        state.counters[name + "_ms"] = ms;
        state.counters[name + "_MB"] = static_cast<double>(heap) / 1e6;
    }
};

// The session of the benchmarks on race data of its own, with its files in a folder of its
// own and every box and chooser answered.
struct BenchSession
{
    BenchSession()
        : savedDir(g_WorkingDir), page(race), fileCommands(page, race), outputs(race, engine),
          session(race, engine, link, sign, outputs, view)
    {
        g_WorkingDir = folder.Path();
        window.Takes(engine);
        race.m_minLapSeconds = 10;
        race.m_bAutoCaution = 1;
        race.m_bAutoDeleteRestart = 1;
        AssignField(race, kRacers, kFirstTx);
        session.SetResultsFiles(&page.files, &fileCommands);
    }
    ~BenchSession() { g_WorkingDir = savedDir; }
    void Feed(std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            engine.TakeCrossing(FieldPassing(seq++, kRacers, kFirstTx, 60, 19000));
        page.filePage.sequence = seq;
    }

    CRaceData race;
    CRaceEngine engine{race};
    CDecoderLink link{engine, MakeNullToneSink()};
    CSignWriter sign{race};
    BenchFolder folder;
    std::string savedDir;
    ImmediateWindow window;
    MessageBoxRecorder boxes;
    FileChooserRecorder chooser;
    BenchPage page;
    CResultsFileCommands fileCommands;
    SessionOutputs outputs;
    SessionView view;
    SessionCommands session;
    std::uint32_t seq = 0;
};

void BM_FlagKeys(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    BenchSession bench;
    CRaceData &race = bench.race;
    SessionCommands &session = bench.session;
    BenchPage &page = bench.page;
    const auto feed = [&bench](std::uint32_t count) { bench.Feed(count); };
    feed(crossings);
    Cost first, timer, caution, redFlag, green, stop;
    first.Measure([&] { page.files.WriteRecoveryFile(); });
    const ReaderWaits reader(race);
    for (auto _ : state) {
        const auto pressAfterASecond = [&](Cost &cost, void (SessionCommands::*key)()) {
            feed(kPerSecond);
            timer.Measure([&] { page.files.WriteRecoveryFile(); });
            cost.Measure([&] { (session.*key)(); });
        };
        pressAfterASecond(caution, &SessionCommands::Caution);
        pressAfterASecond(green, &SessionCommands::Start);
        pressAfterASecond(redFlag, &SessionCommands::RedFlag);
        pressAfterASecond(green, &SessionCommands::Start);
    }
    // The window has answered STOP once its save chooser is open (the chooser cancelled at once,
    // what STOP still does after it is in stop_ms); the processor time the window took for it
    // beside.
    double stopToChooserMs = 0.0, stopToChooserCpuMs = 0.0, stoppedCpuMs = 0.0;
    Clock::time_point stopped;
    const FileChooserHook previous = SetFileChooserHook([&](const FileChooserRequest &) {
        stopToChooserMs = MsSince(stopped);
        stopToChooserCpuMs = ThreadCpuMs() - stoppedCpuMs;
        return FileChooserAnswer{};
    });
    stop.Measure([&] {
        stopped = Clock::now();
        stoppedCpuMs = ThreadCpuMs();
        session.Stop();
    });
    SetFileChooserHook(previous);
    state.counters["stop_to_chooser_ms"] = stopToChooserMs;
    state.counters["stop_to_chooser_cpu_ms"] = stopToChooserCpuMs;
    state.counters["log"] = static_cast<double>(race.m_crossings.size());
    first.Report(state, "first_write");
    timer.Report(state, "timer_write");
    caution.Report(state, "caution");
    redFlag.Report(state, "red");
    green.Report(state, "green");
    stop.Report(state, "stop");
    state.counters["reader_wait_ms"] = reader.LongestMs();
}
BENCHMARK(BM_FlagKeys)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryWhileTiming(benchmark::State &state)
{
    const bool crossingTimes = state.range(0) != 0;
    constexpr std::uint32_t kCrossings = 200000;
    for (auto _ : state) {
        BenchSession bench;
        g_SaveWebPath = bench.folder.Path();
        g_WriteXmlTimes = crossingTimes ? 1 : 0;
        bench.race.m_bExportXML = 1;
        bench.race.m_bTiming = 1;
        // A few crossings first, so that what every session holds anyway is not counted.
        bench.Feed(kRacers);
        bench.session.OnOneSecond();
        bench.outputs.WaitForLiveRaceData(std::chrono::seconds(60));
        const std::size_t heapBefore = g_heapInUse.load();
        const std::size_t residentBefore = ResidentBytes();
        const HeapPeak peak;
        for (std::uint32_t taken = 0; taken < kCrossings; taken += kPerSecond) {
            bench.Feed(kPerSecond);
            bench.session.OnOneSecond();
            bench.outputs.WaitForLiveRaceData(std::chrono::seconds(60));
        }
        const double perCrossing = 1.0 / kCrossings;
        state.counters["heap_B"] = static_cast<double>(g_heapInUse.load() - heapBefore) * perCrossing;
        state.counters["heap_peak_B"] = static_cast<double>(peak.Added()) * perCrossing;
        state.counters["resident_B"] =
            (static_cast<double>(ResidentBytes()) - static_cast<double>(residentBefore)) * perCrossing;
        state.counters["live_file_B"] =
            static_cast<double>(std::filesystem::file_size(bench.folder.Path() + "/racedata.xml")) * perCrossing;
        g_SaveWebPath = "";
        g_WriteXmlTimes = 0;
    }
}
// 0: the live file without its crossings, 1: with them.
BENCHMARK(BM_MemoryWhileTiming)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
