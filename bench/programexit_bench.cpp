// The end of the real program through File > Exit: from the click on "Exit" until the process
// has ended (the settings written, every thread joined, the lock files gone), with the demo
// decoder, on the Timing page as the operator leaves it. The program is the test driver, the
// program's own start-up and main window driven from standard input, on Qt's offscreen platform.
// Its settings and data root are a folder of the machine's disk, whose flushes the end waits
// for.

#include "engine/settingsstore.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_ExitOfTheProgram(benchmark::State &state)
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
            SetSettingsStore(nullptr);
        }
        ShellProcess program(TAVRICK_DRIVER, dir);
        program.Send("tab 2");
        std::string line;
        while (!(line = program.ReadLine()).empty() && !line.starts_with("TAB")) {
        }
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
BENCHMARK(BM_ExitOfTheProgram)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
