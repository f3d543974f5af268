// A printout runs beside the decoder's reader, which keeps scoring: it must print quickly and
// hold the race-data mutex only while it copies the lists, and hold the window only for that
// copy. Measured: pages to a PDF file per second, the longest a reader waits for the mutex while
// the print runs, the time the copy holds it, and the window's share of a long printout.

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "grid/gridctrl.h"
#include "platform/qt/printjob.h"
#include "print/pdfprinter.h"
#include "print/printsnapshot.h"
#include "print/resultsprinter.h"
#include "tests/support/messageboxrecorder.h"
#include "ui/timing/crossingpanehost.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "widgets/commandtable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A race scored live under the green flag: every racer crossing the line the given number of
// times, a minute apart, the field spread over a few seconds.
void RunRace(CRaceData &race, CRaceEngine &engine, int racers, int crossings)
{
    g_TicksPerSecond = 65536;
    race.m_bCountFirstCross = 1;
    AddBenchField(race, racers);
    race.SetFlagState(FlagState::Green);
    std::uint32_t seq = 0;
    for (int lap = 0; lap < crossings; ++lap) {
        for (int r = 0; r < racers; ++r) {
            CrossingRecord crossing;
            crossing.m_seq = ++seq;
            crossing.m_txId = 1000 + r;
            crossing.m_time = static_cast<std::int64_t>((10.0 + lap * 60.0 + r * 0.05) * g_TicksPerSecond);
            crossing.m_power = 100;
            crossing.m_hits = 100;
            engine.TakeCrossing(crossing);
        }
    }
}

void PrintToPdf(benchmark::State &state, int racers, int crossings, int kind)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, racers, crossings);
    const std::string path = (std::filesystem::temp_directory_path() / "tavrick-print-bench.pdf").string();
    const auto previous = CResultsPrinter::SetPrintSetupHook([&path](QPrinter &printer) {
        SetUpPdfPrinter(printer, path);
        return true;
    });
    int pages = 0;
    double longest = 0.0;
    {
        const ReaderWaits watch(race);
        for (auto _ : state) {
            CResultsPrinter printer(race);
            printer.m_strSession = "Bench";
            printer.Print(kind);
            pages += printer.LastLayout().pages;
        }
        longest = watch.LongestMs();
    }
    CResultsPrinter::SetPrintSetupHook(previous);
    std::filesystem::remove(path);
    std::lock_guard lock(race.Mutex());
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["longest_mutex_wait_ms"] = longest;
}

// Crossings - All of a 20 000-crossing session: 100 racers, 200 crossings each.
void BM_CrossingsAllToPdf(benchmark::State &state) { PrintToPdf(state, 100, 200, 4); }
BENCHMARK(BM_CrossingsAllToPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The whole hold of the mutex by a printout: the copy of the 20 000-crossing log for Crossings -
// All, with who led each lap.
void BM_CopyUnderTheMutex(benchmark::State &state)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, 100, 200);
    double longest = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(TakePrintSnapshot(race, 4));
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_CopyUnderTheMutex)->Unit(benchmark::kMillisecond);

// The lap chart of a 60-lap race of 30 cars.
void BM_LapChartToPdf(benchmark::State &state) { PrintToPdf(state, 30, 60, 9); }
BENCHMARK(BM_LapChartToPdf)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The processor time of the calling thread, in ms.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Prints once an iteration: window_ms is the time the window is held (the call; the longest in
// window_ms_longest), window_cpu_ms the window's processor time in it (what a machine busy with
// other work does not add to), written_ms until every printout started is whole; the box that
// tells of it is shown after.
template <class Print> void MeasureWindowShare(benchmark::State &state, Print print)
{
    MessageBoxRecorder boxes;
    double windowMs = 0, writtenMs = 0, longestMs = 0, cpuMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        print();
        cpuMs += ThreadCpuMs() - cpuStart;
        const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        windowMs += heldMs;
        longestMs = std::max(longestMs, heldMs);
        WaitForPrintJobs();
        writtenMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        QCoreApplication::processEvents();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["window_ms"] = windowMs / runs;
    state.counters["window_ms_longest"] = longestMs;
    state.counters["window_cpu_ms"] = cpuMs / runs;
    state.counters["written_ms"] = writtenMs / runs;
}

// The window's share of Print of ALL (Crossings - All, every crossing) of a 100 000-crossing
// session, 200 racers of 500 crossings: arg 0 printed in place on the window's thread, 1 apart
// (the copy on the window's thread, the pages on a thread of their own). window_ms is the time
// the window is held, written_ms until the PDF file is whole.
void BM_PrintAllWindowShare(benchmark::State &state)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, 200, 500);
    const bool apart = state.range(0) != 0;
    const std::string path = (std::filesystem::temp_directory_path() / "tavrick-print-share.pdf").string();
    const auto previous = CResultsPrinter::SetPrintSetupHook([&path](QPrinter &printer) {
        SetUpPdfPrinter(printer, path);
        return true;
    });
    MeasureWindowShare(state, [&] {
        CResultsPrinter printer(race);
        printer.m_strSession = "Bench";
        if (apart)
            printer.PrintApart(4);
        else
            printer.Print(4);
    });
    CResultsPrinter::SetPrintSetupHook(previous);
    std::filesystem::remove(path);
}
BENCHMARK(BM_PrintAllWindowShare)->ArgName("apart")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The page the all-crossings pane sits in, reduced to what the pane asks of it.
class BenchPaneHost : public CrossingPaneHost
{
public:
    int ShownPaneTab() const override { return kAllTab; }
    void SetPrintPaneText(const std::string &) override {}
    const CommandTable &CrossingCommands() const override { return m_commands; }
    void MoveFinishFlag(int, int) override {}
    int DecoderType() const override { return 1; }

private:
    QObject m_owner;
    CommandTable m_commands{&m_owner, {}};
};

// The window's share of a Grid Format printout of a pane's grid, as the Timing page prints it. Set
// TAVRICK_BENCH_KEEP_PDF to a file to keep the printout (to compare its text between trees).
void PrintGridShare(benchmark::State &state, CGridCtrl &grid, const QString &title)
{
    grid.SetPrintTitle(title);
    grid.SetWysiwygPrinting(true);
    grid.SetShadedPrinting(false);
    const char *const keep = std::getenv("TAVRICK_BENCH_KEEP_PDF");
    const std::string path = keep ? std::string(keep)
                                  : (std::filesystem::temp_directory_path() / "tavrick-grid-share.pdf").string();
    const auto previous = CGridCtrl::SetPrintSetupHook([&path](QPrinter &printer) {
        SetUpPdfPrinter(printer, path);
        return true;
    });
    MeasureWindowShare(state, [&grid] { grid.PrintGrid(); });
    CGridCtrl::SetPrintSetupHook(previous);
    if (!keep)
        std::filesystem::remove(path);
}

// Print of ALL in Grid Format (the all-crossings pane's own grid, every crossing) of a
// 100 000-crossing session, 200 racers of 500 crossings.
void BM_GridFormatWindowShare(benchmark::State &state)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, 200, 500);
    BenchPaneHost host;
    CDlgAllCrossings pane(host, race, nullptr);
    pane.resize(900, 600);
    pane.Refill();
    PrintGridShare(state, *pane.Grid(), QStringLiteral("Bench - ALL"));
}
BENCHMARK(BM_GridFormatWindowShare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Print of SINGLE in Grid Format: one racer's 500 crossings of the same session, the cells read
// through the pane's callback on the window's thread.
void BM_GridFormatSingleWindowShare(benchmark::State &state)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, 200, 500);
    BenchPaneHost host;
    CDlgSingleCrossings pane(host, race, nullptr);
    pane.resize(900, 600);
    pane.m_selectedTx = 1000;
    pane.FillRacerCrossings();
    PrintGridShare(state, *pane.Grid(), QStringLiteral("Bench - Single"));
}
BENCHMARK(BM_GridFormatSingleWindowShare)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

namespace {

// A printer that cannot start (a PDF without a file): the job ends as soon as it begins, so
// that only the window's part is measured, however long the printout would be.
bool SetUpPrinterThatCannotStart(QPrinter &printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName({});
    return true;
}

// The race of the long day: 200 racers of 5 400 crossings, 1.08M crossings.
constexpr int kLongDayRacers = 200;
constexpr int kLongDayCrossings = 5400;

// The window's share of Print of ALL at 1.08M crossings, the race stopped: arg 0 the results
// printer's Crossings - All (the copy of the log), 1 Grid Format (the all-crossings pane's
// copy and the grid's own). window_ms is the time the window is held.
void BM_PrintWindowShareOfALongDay(benchmark::State &state)
{
    CRaceData race;
    CRaceEngine engine(race);
    RunRace(race, engine, kLongDayRacers, kLongDayCrossings);
    race.SetFlagState(FlagState::Stopped);
    const bool gridFormat = state.range(0) != 0;
    const auto previousResults = CResultsPrinter::SetPrintSetupHook(SetUpPrinterThatCannotStart);
    const auto previousGrid = CGridCtrl::SetPrintSetupHook(SetUpPrinterThatCannotStart);
    BenchPaneHost host;
    CDlgAllCrossings pane(host, race, nullptr);
    pane.resize(900, 600);
    if (gridFormat)
        pane.Refill();
    MeasureWindowShare(state, [&] {
        if (gridFormat) {
            pane.Grid()->PrintGrid();
            return;
        }
        CResultsPrinter printer(race);
        printer.m_strSession = "Bench";
        printer.PrintApart(4);
    });
    CGridCtrl::SetPrintSetupHook(previousGrid);
    CResultsPrinter::SetPrintSetupHook(previousResults);
    std::lock_guard lock(race.Mutex());
    state.counters["crossings"] = static_cast<double>(race.m_crossings.size());
}
BENCHMARK(BM_PrintWindowShareOfALongDay)
    ->ArgName("grid")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace
