// The Assign page works on the user-interface thread: choosing a long list while a session is
// timed hands it to the session at once, and the list of lists is refreshed every two seconds.

#include "backoffice/assignfolder.h"
#include "backoffice/assignmodel.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "platform/files.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int kEntries = 2000;
constexpr int kRacers = 200;
constexpr int kLaps = 250; // 200 racers x 250 laps = 50 000 crossings
constexpr int kListFiles = 1000;

// A data root of its own for one benchmark, removed afterwards.
class DataRoot
{
public:
    DataRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrick-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
        m_savedRoot = g_WorkingDir;
        g_WorkingDir = m_path;
        MakeFolder(AssignFolderPath());
    }
    ~DataRoot()
    {
        g_WorkingDir = m_savedRoot;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    void Write(const std::string &name, const std::string &bytes) const
    {
        WriteFileAtomically(JoinPath(AssignFolderPath(), name), bytes);
    }

private:
    std::string m_path;
    std::string m_savedRoot;
};

std::string LongList()
{
    std::string csv;
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        csv += std::to_string(1000 + i) + "," + std::to_string(i + 1) + ",Lastname" + n + ",First" +
               n + ",Pro," + std::to_string(5000 + i) + "," + std::to_string(60 + i % 7) + ".125\r\n";
    }
    return csv;
}

// 200 racers of the list, 250 laps each, scored live under green.
void RunSession(CRaceData &race, CRaceEngine &engine)
{
    g_TicksPerSecond = 65536;
    race.SetFlagState(FlagState::Green);
    std::uint32_t seq = 0;
    for (int lap = 0; lap < kLaps; ++lap) {
        for (int r = 0; r < kRacers; ++r) {
            CrossingRecord crossing{};
            crossing.m_seq = ++seq;
            crossing.m_txId = 1000 + r;
            crossing.m_time = std::llround((100.0 + lap * 60.0 + r * 0.1) * g_TicksPerSecond);
            crossing.m_power = 100;
            crossing.m_hits = 100;
            crossing.m_loop = 1;
            engine.TakeCrossing(crossing);
        }
    }
}

// A timed session of 200 racers and 50 000 crossings with the 2 000-entry list chosen.
struct TimedSession
{
    TimedSession()
    {
        root.Write("BIG.CSV", LongList());
        root.Write("BIG.DAT", "Laps,250\r\nLength,402.500\r\nDuration,30\r\nBreakout,0.5\r\n");
        RunSession(race, engine);
        model.RefreshAssignmentList();
        model.OnSelChangeAssignList(model.FindEntry("BIG"));
    }

    DataRoot root;
    CRaceData race;
    CRaceEngine engine{race};
    CAssignModel model{race};
};

void BM_ChooseListWhileTimed(benchmark::State &state)
{
    TimedSession session;
    for (auto _ : state)
        session.model.LoadSelectedAssignment();
    state.counters["crossings"] = static_cast<double>(session.race.m_crossings.size());
    state.counters["assignments"] = static_cast<double>(session.race.m_assignments.size());
}
BENCHMARK(BM_ChooseListWhileTimed)->Unit(benchmark::kMillisecond);

// A name edited while timed: the same take-over, then the list's two files written to the disk.
void BM_NameEditWhileTimed(benchmark::State &state)
{
    TimedSession session;
    int edit = 0;
    for (auto _ : state)
        session.model.OnEndEdit(1, CAssignModel::kLastName, "Name" + std::to_string(++edit));
}
BENCHMARK(BM_NameEditWhileTimed)->Unit(benchmark::kMillisecond);

// A folder of 1 000 lists, already listed once.
struct ManyLists
{
    ManyLists()
    {
        for (int i = 0; i < kListFiles; ++i)
            root.Write("RACE " + std::to_string(i) + ".CSV", ",,,\r\n");
        model.RefreshAssignmentList();
    }

    DataRoot root;
    CRaceData race;
    CAssignModel model{race};
};

void BM_RefreshListOfLists(benchmark::State &state)
{
    ManyLists lists;
    for (auto _ : state)
        lists.model.RefreshAssignmentList();
    state.counters["lists"] = static_cast<double>(lists.model.Entries().size());
}
BENCHMARK(BM_RefreshListOfLists)->Unit(benchmark::kMillisecond);

// The timer's tick when nothing changed in the folder.
void BM_RefreshTickUnchanged(benchmark::State &state)
{
    ManyLists lists;
    for (auto _ : state)
        benchmark::DoNotOptimize(lists.model.OnRefreshTimer());
}
BENCHMARK(BM_RefreshTickUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
