// The end of the real program through File > Exit: from the click on "Exit" until the process
// has ended (the settings written, every thread joined, the lock files gone), with the demo
// decoder, on the Timing page as the operator leaves it: at once after the start, and after a
// race timed, stopped, saved, opened again and timed on, with the viewer and RMonitor servers
// serving. The program is the test driver, the
// program's own start-up and main window driven from standard input, on Qt's offscreen platform.
// Its settings and data root are a folder of the machine's disk, whose flushes the end waits
// for.

#include "engine/settingsstore.h"
#include "tests/support/freeport.h"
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

void MeasureExit(benchmark::State &state, int daySeconds)
{
    const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    std::vector<double> exits;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config").c_str());
        {
            CSettingsStore store(dir.File("tavrick.QSX"));
            SetSettingsStore(&store);
            WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
            if (daySeconds > 0) {
                WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
                WriteSettingDword(kSettingsRoot, "Network", "Port", FreeTcpPort());
                WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
                WriteSettingDword(kSettingsRoot, "RMonitor", "Port", FreeTcpPort());
            }
            SetSettingsStore(nullptr);
        }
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

} // namespace
