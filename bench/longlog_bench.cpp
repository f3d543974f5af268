// What the desk does on a long log must cost what it shows or reads, not a walk through the log
// for each racer. The benchmark race of 200 racers, ten of them retired after ten laps (the
// racers whose newest crossing lies furthest back), at 10 000, 100 000 and 1 000 000 crossings;
// each figure beside the full rescore of the same log in the same process (rescore_ms), and its
// share of it (of_rescore), since the machine these run on is shared:
//   - BM_SignRefresh: one refresh of the scoreboard, as after every batch of crossings, its rows
//     sent again (the board forgot them): the race board of sign type 0 with five positions, and
//     the time-attack board of type 5, which shows every racer;
//   - BM_OpenResults: Open of the race's results file, the session read back and rescored over
//     the session of an Open before (the first Open of the run apart: first_ms);
//   - BM_OpenInTheShell: the same in the test shell, the whole process from its start to its
//     end ("read-results").

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "engine/resultsfiles.h"
#include "engine/settingsstore.h"
#include "links/signwriter.h"
#include "links/signrow.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/ptypair.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kRetired = 10;
constexpr int kSignPort = 5;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The race of the size with its retired racers, scored live at its first use and kept.
struct RetiredRace
{
    explicit RetiredRace(int crossings) : engine(race) { RunFlaggedBenchRace(race, engine, crossings, kRetired); }

    CRaceData race;
    CRaceEngine engine;
};

CRaceData &RaceOf(const benchmark::State &state)
{
    return OfSize<RetiredRace>(static_cast<int>(state.range(0))).race;
}

// The least of three rescores of the log, and the figure's share of it.
void ReportBesideRescore(benchmark::State &state, CRaceData &race, double figureMs)
{
    double least = 0.0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        race.Rescore(false);
        const double ms = MsSince(start);
        least = i == 0 ? ms : std::min(least, ms);
    }
    state.counters["rescore_ms"] = least;
    state.counters["of_rescore"] = figureMs / least;
    state.counters["log"] = static_cast<double>(race.m_crossings.size());
}

// The scoreboard at the far end of a pseudo-terminal, read as fast as it is written.
class DrainedSign
{
public:
    explicit DrainedSign(CRaceData &race) : m_store(m_dir.File("settings.QSX")), m_writer(race)
    {
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignPort), m_pty.SlavePath());
        m_reader = std::thread([this] {
            while (!m_done)
                m_pty.ReadAvailable(20);
        });
    }
    ~DrainedSign()
    {
        m_writer.ClosePort();
        m_done = true;
        m_reader.join();
        g_SignRows.clear();
        SetSettingsStore(nullptr);
    }
    DrainedSign(const DrainedSign &) = delete;
    DrainedSign &operator=(const DrainedSign &) = delete;

    CSignWriter &Open(int type)
    {
        m_writer.SetSignType(type);
        m_writer.m_positions = 5;
        m_open = m_writer.OpenPort(kSignPort) == 1;
        return m_writer;
    }
    bool IsOpen() const { return m_open; }

private:
    TempDir m_dir;
    CSettingsStore m_store;
    PtyPair m_pty;
    CSignWriter m_writer;
    bool m_open = false;
    std::atomic<bool> m_done{false};
    std::thread m_reader;
};

// Arg 2: the sign type.
void BM_SignRefresh(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    DrainedSign sign(race);
    CSignWriter &writer = sign.Open(static_cast<int>(state.range(1)));
    if (!sign.IsOpen()) {
        state.SkipWithError("the sign's port did not open");
        return;
    }
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::lock_guard lock(race.Mutex());
        writer.ClearSignRows();
        writer.RefreshBoard();
        totalMs += MsSince(start);
    }
    ReportBesideRescore(state, race, totalMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SignRefresh)
    ->ArgNames({"crossings", "type"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 5}})
    ->Unit(benchmark::kMillisecond);

// The race's results file, written once into a folder of its own.
struct SavedRace
{
    explicit SavedRace(const benchmark::State &state) : race(RaceOf(state)), files(page, race)
    {
        files.WriteResultsFile(Path());
    }
    std::string Path() const { return dir.File("race.csv"); }

    CRaceData &race;
    TempDir dir;
    FakeResultsPage page;
    CResultsFiles files;
};

void BM_OpenResults(benchmark::State &state)
{
    const SavedRace saved(state);
    CRaceData copy;
    FakeResultsPage page(&copy);
    CResultsFiles reader(page, copy);
    reader.m_strResultsPath = saved.Path();
    // The first read of the run takes memory the process never held, a page at a time; the
    // others take it again from the session they replace, as an Open after the first does.
    const auto first = Clock::now();
    if (!reader.ReadResultsFile(false))
        state.SkipWithError("the file was not read");
    state.counters["first_ms"] = MsSince(first);
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!reader.ReadResultsFile(false))
            state.SkipWithError("the file was not read");
        totalMs += MsSince(start);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(saved.Path()));
    ReportBesideRescore(state, copy, totalMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OpenResults)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenInTheShell(benchmark::State &state)
{
    const SavedRace saved(state);
    TempDir dir;
    std::filesystem::copy_file(saved.Path(), dir.File("race.csv"));
    double totalMs = 0.0;
    std::size_t printed = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        printed = RunShellScript(TAVRICK_SH, dir, "read-results race.csv\nquit\n").size();
        totalMs += MsSince(start);
    }
    state.counters["lines"] = static_cast<double>(printed);
    ReportBesideRescore(state, saved.race, totalMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OpenInTheShell)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
