// START after a stopped, saved session first asks whether the session changed since its last
// file: a session that did (a penalty after STOP) is kept in an autosave copy before the new one
// begins. The benchmark race of 200 racers at 100 000 and 1 000 000 crossings in the session the
// window and the shell own, stopped, its autosave copy written (the save chooser cancelled);
// then that question alone, as START asks it while nothing changed, run after run: its time
// (the mean, check_ms the median of the runs, and check_max_ms) and the longest wait of a
// decoder reader for the race data meanwhile (held_ms).

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "core/resultsfilecommands.h"
#include "engine/settingsstore.h"
#include "platform/files.h"
#include "platform/tonesink.h"
#include "session/session.h"
#include "tests/links/pumpedowner.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/messageboxrecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The session of the size, stopped and saved at its first use and kept.
struct StoppedSession
{
    explicit StoppedSession(int crossings)
    {
        SetSettingsStore(&store);
        g_WorkingDir = folder.Path();
        RunFlaggedBenchRace(session.Race(), session.Engine(), crossings);
        session.Race().SetFlagState(FlagState::Stopped);
        FileChooserRecorder cancelled;
        session.FileCommands().SaveAtStop();
    }
    ~StoppedSession() { SetSettingsStore(nullptr); }

    static std::size_t AutoSaveCopies()
    {
        const std::filesystem::path autoSave = std::filesystem::path(g_WorkingDir) / "AutoSave";
        return std::distance(std::filesystem::directory_iterator(autoSave), std::filesystem::directory_iterator());
    }

    BenchFolder folder;
    CSettingsStore store{folder.Path() + "/bench.QSX"};
    MessageBoxRecorder boxes;
    PumpedOwner loop{[](const AppMessage &) {}};
    Session session{loop, MakeNullToneSink()};
};

void BM_StartAfterSavedStop(benchmark::State &state)
{
    StoppedSession &stopped = OfSize<StoppedSession>(static_cast<int>(state.range(0)));
    const std::size_t copies = StoppedSession::AutoSaveCopies();
    std::vector<double> checks;
    double held = 0.0;
    for (auto _ : state) {
        ReaderWaits reader(stopped.session.Race());
        const auto start = std::chrono::steady_clock::now();
        stopped.session.FileCommands().KeepUnsavedSession();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        checks.push_back(took.count() * 1000.0);
        held = std::max(held, reader.LongestMs());
    }
    if (StoppedSession::AutoSaveCopies() != copies)
        state.SkipWithError("a copy was kept of a session that did not change");
    std::sort(checks.begin(), checks.end());
    state.counters["check_ms"] = checks[checks.size() / 2];
    state.counters["check_max_ms"] = checks.back();
    state.counters["held_ms"] = held;
}
BENCHMARK(BM_StartAfterSavedStop)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
