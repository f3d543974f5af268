// The end of the real program through File > Exit: from the click on "Exit" until the process
// has ended (the settings written, every thread joined, the lock files gone), with the demo
// decoder, on the Timing page as the operator leaves it: at once after the start, and after a
// race timed, stopped, saved, opened again and timed on, with the viewer and RMonitor servers
// serving. And the end through SIGTERM (a logout, a shutdown) while a long day's printouts are
// made, which it gives up. The program is the test driver, the
// program's own start-up and main window driven from standard input, on Qt's offscreen platform.
// Its settings and data root are a folder of the machine's disk, whose flushes the end waits
// for.

#include "engine/settingsstore.h"
#include "platform/files.h"
#include "tests/support/freeport.h"
#include "tests/support/resultsfiletext.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the answer to a command that starts with `word`; the lines before it (boxes,
// choosers) are what the command brought up.
void Await(ShellProcess &program, const std::string &word)
{
    std::string line;
    while (!(line = program.ReadLine()).empty() && !line.starts_with(word)) {
    }
}

// A race of `seconds` timed, stopped into a results file, opened again and timed on.
void RunADay(ShellProcess &program, int seconds)
{
    program.Send("press green");
    Await(program, "PRESSED");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    program.Send("chooser Results/day.csv");
    program.Send("press stopped");
    Await(program, "PRESSED");
    program.Send("saved");
    Await(program, "SAVED");
    program.Send("chooser Results/day.csv");
    program.Send("menu open");
    Await(program, "MENU");
    program.Send("press continue");
    Await(program, "PRESSED");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

// The settings of the program in the folder: the demo decoder, and with servers the viewer and
// RMonitor servers serving.
void WriteSettings(const TempDir &dir, bool servers)
{
    CSettingsStore store(dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
    if (servers) {
        WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "Network", "Port", FreeTcpPort());
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port", FreeTcpPort());
    }
    SetSettingsStore(nullptr);
}

void MeasureExit(benchmark::State &state, int daySeconds)
{
    const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    std::vector<double> exits;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config").c_str());
        WriteSettings(dir, daySeconds > 0);
        ShellProcess program(TAVRICK_DRIVER, dir);
        program.Send("tab 2");
        Await(program, "TAB");
        if (daySeconds > 0)
            RunADay(program, daySeconds);
        state.ResumeTiming();
        const Clock::time_point clicked = Clock::now();
        program.Send("menu exit");
        const int status = program.Wait(std::chrono::minutes(1));
        exits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - clicked).count());
        if (status != 0)
            state.SkipWithError("the program did not end by itself");
    }
    std::sort(exits.begin(), exits.end());
    state.counters["exit_ms_median"] = exits[exits.size() / 2];
    state.counters["exit_ms_longest"] = exits.back();
}
void BM_ExitOfTheProgram(benchmark::State &state)
{
    MeasureExit(state, 0);
}
BENCHMARK(BM_ExitOfTheProgram)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExitAfterARaceSavedAndOpened(benchmark::State &state)
{
    MeasureExit(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ExitAfterARaceSavedAndOpened)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// SIGTERM after STOP at 1.08M crossings (the day's results file opened), while Print of ALL and
// Print of ALL in Grid Format are made into PDF files: from the signal until the process has
// ended, the printouts given up (end_ms, median and longest).
void BM_SigtermDuringPrintoutsOfALongDay(benchmark::State &state)
{
    const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    const std::string day = LongRaceText(1080000);
    std::vector<double> ends;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config").c_str());
        WriteSettings(dir, false);
        WriteFileBytes(dir.File("day.csv"), day);
        ShellProcess program(TAVRICK_DRIVER, dir);
        program.Send("chooser day.csv");
        program.Send("menu open");
        Await(program, "MENU");
        program.Send("tab 2");
        Await(program, "TAB");
        program.Send("print all all.pdf");
        Await(program, "PRINTING");
        program.Send("print grid grid.pdf");
        Await(program, "PRINTING");
        state.ResumeTiming();
        const Clock::time_point signalled = Clock::now();
        program.Terminate();
        const int status = program.Wait(std::chrono::minutes(5));
        ends.push_back(std::chrono::duration<double, std::milli>(Clock::now() - signalled).count());
        if (status != 0 || FileExists(dir.File("all.pdf")) || FileExists(dir.File("grid.pdf")))
            state.SkipWithError("the program did not end by itself, or wrote a printout");
    }
    std::sort(ends.begin(), ends.end());
    state.counters["end_ms_median"] = ends[ends.size() / 2];
    state.counters["end_ms_longest"] = ends.back();
}
BENCHMARK(BM_SigtermDuringPrintoutsOfALongDay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
