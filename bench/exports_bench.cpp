// Every output of a session written after the race, at 10 000, 100 000 and 1 000 000 crossings
// of 200 racers (the benchmark race: pre-start, green, cautions, a red flag, the finish). Each
// should cost about what writing its bytes costs, so that none grows faster than the race:
//   - the results file alone, the floor the others are measured against;
//   - the results XML, the document alone and the file (Export > XML, the upload's copy);
//   - Save Results with a file in hand and Save Results As, over the files of the save before
//     and to new names, through the session's results commands: the time the window waits for
//     its command, and the time until the results file and its XML copy for the upload (each
//     written on a thread of its own) are on the disk;
//   - the lap-times files of a full session, every racer's, as CSV files and as HTML pages,
//     into a new folder and over the files of the set before, and into a folder in memory
//     beside the floor of writing the same bytes there.
// Each reports the bytes it wrote.

#include "bench/benchrace.h"
#include "bench/benchsupport.h"
#include "core/resultsfilecommands.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "platform/files.h"
#include "platform/laterremovals.h"
#include "reports/csvexports.h"
#include "reports/htmlexports.h"
#include "reports/resultsxml.h"
#include "session/session.h"
#include "tests/links/pumpedowner.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/messageboxrecorder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The benchmark race timed through a session of the program, made at its first use and kept
// (one size at a time).
struct FlaggedBenchSession
{
    explicit FlaggedBenchSession(int crossings) { RunFlaggedBenchRace(session.Race(), session.Engine(), crossings); }

    PumpedOwner loop{[](const AppMessage &) {}};
    Session session{loop};
};

Session &SessionOf(const benchmark::State &state)
{
    return OfSize<FlaggedBenchSession>(static_cast<int>(state.range(0))).session;
}

CRaceData &RaceOf(const benchmark::State &state)
{
    return SessionOf(state).Race();
}

double FolderBytes(const std::string &folder)
{
    double bytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += static_cast<double>(entry.file_size());
    return bytes;
}

// Removes from the data root's results and upload folders every file but the results file
// given and its copy for the upload (which is named after it).
void RemoveFilesBesides(const std::string &root, const std::string &resultsFile)
{
    const std::filesystem::path kept(resultsFile);
    for (const char *folder : {"/Results", "/UploadXML"})
        for (const auto &entry : std::filesystem::directory_iterator(root + folder))
            if (entry.path().stem() != kept.stem())
                std::filesystem::remove(entry.path());
}

// The session of the program on the benchmark race, with its data root in a folder of its own
// and every box and chooser answered.
struct SavingSession
{
    explicit SavingSession(const benchmark::State &state) : session(SessionOf(state)), savedDir(g_WorkingDir)
    {
        g_WorkingDir = folder.Path();
        MakeFolder(folder.Path() + "/Results");
    }
    ~SavingSession() { g_WorkingDir = savedDir; }

    std::string ResultsPath() const { return folder.Path() + "/Results/race.csv"; }

    Session &session;
    BenchFolder folder;
    std::string savedDir;
    MessageBoxRecorder boxes;
    FileChooserRecorder chooser;
};

void BM_ResultsFileAlone(benchmark::State &state)
{
    SavingSession saving(state);
    for (auto _ : state) {
        if (!saving.session.Files().WriteResultsFile(saving.ResultsPath()))
            state.SkipWithError("the results file was not written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(saving.ResultsPath()));
}
BENCHMARK(BM_ResultsFileAlone)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The document built in memory, the disk left out.
void BM_ResultsXmlDocument(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        {
            std::lock_guard lock(race.Mutex());
            text = BuildResultsXml(race, true, false);
        }
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ResultsXmlDocument)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ResultsXmlFile(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    BenchFolder folder;
    const std::string savedDir = g_WorkingDir;
    g_WorkingDir = folder.Path();
    const std::string path = folder.Path() + "/results.xml";
    for (auto _ : state) {
        if (!ExportXmlFile(true, path, false, {}, race))
            state.SkipWithError("the file was not written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    g_WorkingDir = savedDir;
}
BENCHMARK(BM_ResultsXmlFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Arg 1: 0 Save Results with the file in hand (its XML copy rewritten too), 1 Save Results As
// with the chooser answered with the same name, 2 Save Results As to new names each time (the
// files of the save before removed outside the time). Arg 2: 0 the window's time, 1 until both
// files are on the disk. A save over files on the disk has the old ones removed on a thread of
// their own after it: removals_ms is the time they take after the save, apart from its time.
void BM_SaveResults(benchmark::State &state)
{
    SavingSession saving(state);
    const bool saveAs = state.range(1) != 0;
    const bool newNames = state.range(1) == 2;
    CResultsFileCommands &commands = saving.session.FileCommands();
    saving.chooser.Choose({saving.ResultsPath()});
    if (!commands.OnSaveResultsAs() || !commands.FinishSave())
        state.SkipWithError("the first save failed");
    const bool untilWritten = state.range(2) != 0;
    int saves = 0;
    double removalsMs = 0;
    for (auto _ : state) {
        const std::string path = newNames ? saving.folder.Path() + "/Results/race " + std::to_string(++saves) + ".csv"
                                          : saving.ResultsPath();
        if (saveAs)
            saving.chooser.Choose({path});
        if (!(saveAs ? commands.OnSaveResultsAs() : commands.OnSaveResults()))
            state.SkipWithError("the save failed");
        // The two files go to the disk on threads of their own: timed until they are there, or
        // left out of the time and waited for before the next save.
        if (!untilWritten)
            state.PauseTiming();
        if (!commands.FinishSave())
            state.SkipWithError("the results file was not written");
        if (!saving.session.WaitForXmlCopies(std::chrono::minutes(2)))
            state.SkipWithError("the copy was not written");
        if (untilWritten)
            state.PauseTiming();
        const auto removing = std::chrono::steady_clock::now();
        WaitForLaterRemovals();
        removalsMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - removing).count();
        if (newNames)
            RemoveFilesBesides(saving.folder.Path(), path);
        // Each save starts with what the one before left for the disk written: a desk saves
        // now and then, never a hundred megabytes a second.
        sync();
        state.ResumeTiming();
    }
    state.counters["bytes"] = FolderBytes(saving.folder.Path());
    state.counters["removals_ms"] = removalsMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SaveResults)
    ->ArgNames({"crossings", "as", "written"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Save Results again and again while the session is timed, with the recovery file rewritten
// once a second beside it as the program's timer does (after a new crossing, on a thread of its
// own, the room of the save's copy kept). Each save is the window's time for the command; the
// saves are a second and a half apart, each after the one before is on the disk. first_ms is
// the process's first save of the size, later_max_ms the longest of the others.
void BM_SavesBesideRecoveryRewrites(benchmark::State &state)
{
    SavingSession saving(state);
    Session &session = saving.session;
    CRaceData &race = session.Race();
    CResultsFileCommands &commands = session.FileCommands();
    race.m_bTiming = 1;
    std::atomic<bool> done{false};
    std::thread rewrites([&] {
        while (!done) {
            session.Files().RewriteRecoveryFile();
            std::size_t logged = 0;
            {
                std::lock_guard lock(race.Mutex());
                logged = race.m_crossings.size();
            }
            KeepRoomForResultsCopy(logged);
            for (int tenth = 0; tenth < 10 && !done; ++tenth)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The race was timed with the rewrites beside it: the first save comes after some.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    saving.chooser.Choose({saving.ResultsPath()});
    double firstMs = -1, laterMax = 0, laterSum = 0;
    int later = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool saved = firstMs < 0 ? commands.OnSaveResultsAs() : commands.OnSaveResults();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!saved)
            state.SkipWithError("the save failed");
        if (firstMs < 0) {
            firstMs = ms;
        } else {
            laterMax = std::max(laterMax, ms);
            laterSum += ms;
            ++later;
        }
        state.PauseTiming();
        if (!commands.FinishSave() || !session.WaitForXmlCopies(std::chrono::minutes(2)))
            state.SkipWithError("the files were not written");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        state.ResumeTiming();
    }
    done = true;
    rewrites.join();
    race.m_bTiming = 0;
    state.counters["first_ms"] = firstMs;
    state.counters["later_max_ms"] = laterMax;
    state.counters["later_mean_ms"] = later > 0 ? laterSum / later : 0;
}
BENCHMARK(BM_SavesBesideRecoveryRewrites)->Arg(1000000)->Iterations(8)->Unit(benchmark::kMillisecond);

// A set of files written again and again into a folder: arg 2 is 0 for a new folder each time
// (the one before removed outside the time), 1 for the folder of the set before, its files
// written again with the same bytes, 2 the same with other bytes in every file (the class
// name changed between the sets).
template<class WriteSet>
void TimeSets(benchmark::State &state, CRaceData &race, WriteSet writeSet)
{
    const bool over = state.range(1) != 0;
    const bool otherBytes = state.range(1) == 2;
    const std::string className = race.m_strClass;
    auto folder = std::make_unique<BenchFolder>();
    int files = 0;
    double bytes = 0;
    double removalsMs = 0;
    for (auto _ : state) {
        if (otherBytes) {
            std::lock_guard lock(race.Mutex());
            race.m_strClass = race.m_strClass == className ? className + " B" : className;
        }
        if (!over) {
            state.PauseTiming();
            folder = std::make_unique<BenchFolder>();
            state.ResumeTiming();
        }
        files = 0;
        if (!writeSet(folder->Path(), files))
            state.SkipWithError("the files were not written");
        // The disk takes the set before the next one is written (a desk exports now and then),
        // in both cases alike; the old files the set replaced go first, on the thread that
        // removes them while the set's caller goes on (its time apart: removals_ms).
        state.PauseTiming();
        const auto removing = std::chrono::steady_clock::now();
        WaitForLaterRemovals();
        removalsMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - removing).count();
        bytes = FolderBytes(folder->Path());
        sync();
        state.ResumeTiming();
    }
    state.counters["files"] = files;
    state.counters["bytes"] = bytes;
    state.counters["removals_ms"] = removalsMs / static_cast<double>(state.iterations());
    std::lock_guard lock(race.Mutex());
    race.m_strClass = className;
}

// The sizes of the race, each with the three ways of writing a set.
void SetSizes(benchmark::internal::Benchmark *sets)
{
    sets->ArgNames({"crossings", "over"})
        ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}})
        ->Unit(benchmark::kMillisecond);
}

// Every racer's lap-times file of Export > CSV > Full Session Export (its results file left out).
void BM_CsvSessionLapTimes(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    TimeSets(state, race, [&race](const std::string &folder, int &files) {
        return WriteCsvSessionLapTimes(folder + "/session.csv", race, &files);
    });
}
BENCHMARK(BM_CsvSessionLapTimes)->Apply(SetSizes);

// Export > HTML > Full Session Export: the official results page and every racer's lap times.
void BM_HtmlSessionPages(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    TimeSets(state, race, [&race](const std::string &folder, int &pages) {
        return WriteHtmlFullSession(folder + "/session.htm", race, &pages);
    });
}
BENCHMARK(BM_HtmlSessionPages)->Apply(SetSizes);

// The bytes of every file in a folder, by name.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string bytes;
        ReadWholeFile(entry.path().string(), bytes);
        files.emplace_back(entry.path().filename().string(), std::move(bytes));
    }
    return files;
}

// The floor of a set: its bytes written as they stand, a plain write a file, into a new folder.
double MsToWriteFiles(const std::filesystem::path &parent, const std::vector<std::pair<std::string, std::string>> &files)
{
    BenchFolder folder(parent);
    const auto start = std::chrono::steady_clock::now();
    for (const auto &[name, bytes] : files) {
        std::FILE *file = std::fopen((folder.Path() + "/" + name).c_str(), "wb");
        if (!file)
            return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The process's page faults so far: a first store into new memory costs one a page.
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A set written into a new folder in memory (/dev/shm), beside the floor of the same bytes
// written there as they stand: floor_ms, and x_floor the set's time over it.
template<class WriteSet>
void TimeSetOverFloor(benchmark::State &state, WriteSet writeSet)
{
    const std::filesystem::path shm = "/dev/shm";
    double setMs = 0, floorMs = 0, bytes = 0, faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<BenchFolder>(shm);
        int files = 0;
        state.ResumeTiming();
        const long faultsBefore = PageFaults();
        const auto start = std::chrono::steady_clock::now();
        if (!writeSet(folder->Path(), files))
            state.SkipWithError("the files were not written");
        setMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        faults += static_cast<double>(PageFaults() - faultsBefore);
        state.PauseTiming();
        WaitForLaterRemovals();
        const auto written = FolderFiles(folder->Path());
        bytes = 0;
        for (const auto &file : written)
            bytes += static_cast<double>(file.second.size());
        folder.reset();
        floorMs += MsToWriteFiles(shm, written);
        state.ResumeTiming();
    }
    state.counters["bytes"] = bytes;
    state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
    state.counters["x_floor"] = floorMs > 0 ? setMs / floorMs : 0;
    state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
}

void BM_CsvLapTimesOverShmFloor(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    TimeSetOverFloor(state, [&race](const std::string &folder, int &files) {
        return WriteCsvSessionLapTimes(folder + "/session.csv", race, &files);
    });
}
BENCHMARK(BM_CsvLapTimesOverShmFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HtmlPagesOverShmFloor(benchmark::State &state)
{
    CRaceData &race = RaceOf(state);
    TimeSetOverFloor(state, [&race](const std::string &folder, int &pages) {
        return WriteHtmlFullSession(folder + "/session.htm", race, &pages);
    });
}
BENCHMARK(BM_HtmlPagesOverShmFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
