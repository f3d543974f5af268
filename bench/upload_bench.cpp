// The results upload at the scale of a meeting's day: a results folder of twelve sessions of
// forty racers and twenty laps each converted into "UploadXML", and those files uploaded into an
// event on a real FTP server on 127.0.0.1 by the worker (its pause of 20 ms after each file
// included, as the operator's count shows it).

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "platform/files.h"
#include "reports/ftp/ftpsettings.h"
#include "reports/ftp/uploadserver.h"
#include "upload/eventmanagement.h"
#include "upload/resultsconversion.h"
#include "upload/uploadfolder.h"
#include "tests/peers/ftpserverpeer.h"
#include "tests/upload/sessionpage.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kSessions = 12;
constexpr int kRacers = 40;
constexpr int kLaps = 20;
// The decoder's clock runs at this many ticks a second in the results files.
constexpr long kTicksPerSecond = 65536;

const char *const kCrossingsHeading =
    "Tx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater than Min),MinPower(1=Greater than "
    "Min),Restart(1=True),Manual(1=True),PreStart(1=TRUE),CautionScore(1=TRUE),Delete(1=TRUE),"
    "Batt(1=TRUE),ForceCount(1=TRUE),Loop,Lap,Misc\r\n";

std::string ResultsFile(int session)
{
    std::string places;
    for (int racer = 1; racer <= kRacers; ++racer)
        places += std::to_string(racer) + "," + std::to_string(racer + 10) + "," +
                  std::to_string(racer + 100) + ",Driver" + std::to_string(racer) + ",Ann,0,---,0\r\n";
    std::string text = "DECODER_TYPE,ZARN\r\nClass,Heat " + std::to_string(session) +
                       ",RACE\r\nDate,06/01/24\r\nTime,02:35PM\r\nElapsed,900.000000\r\n"
                       "StartTime,5.000000\r\nStartTimeDec,0.000000\r\nFinishTime,850.000000\r\n"
                       "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n" +
                       places + "Official Results\r\nPlace,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n" +
                       places + "Crossing Records\r\n" + kCrossingsHeading;
    for (int lap = 0; lap <= kLaps; ++lap)
        for (int racer = 1; racer <= kRacers; ++racer) {
            const long time = (10 + lap * 40L + racer) * kTicksPerSecond;
            text += std::to_string(racer + 100) + "," + std::to_string(time) +
                    ",20,100,0,1,1,0,0,0,0,0,0,0,0," + (lap == 0 ? std::string("-") : std::to_string(lap)) +
                    ",---\r\n";
        }
    text += "\r\nCar,ID,Notes\r\n";
    for (int racer = 1; racer <= kRacers; ++racer)
        text += std::to_string(racer + 10) + "," + std::to_string(racer + 100) + ",---\r\n";
    return text;
}

// A data root and a settings store of the run's own.
class UploadRoot
{
public:
    UploadRoot() : m_saved(g_WorkingDir)
    {
        SetSettingsStore(&m_store);
        g_WorkingDir = m_dir.File("data");
        MakeFolder(g_WorkingDir);
        MakeFolder(m_dir.File("results"));
        for (int session = 1; session <= kSessions; ++session)
            WriteFileBytes(m_dir.File("results/heat" + std::to_string(session) + ".csv"),
                           ResultsFile(session));
    }
    ~UploadRoot()
    {
        g_AddRacesPath.clear();
        g_WorkingDir = m_saved;
        SetSettingsStore(nullptr);
    }
    std::string Results() const { return m_dir.File("results"); }

private:
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()};
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    std::string m_saved;
};

// The files of a run, and the wall time each took on average.
void PerFile(benchmark::State &state, std::size_t files, std::chrono::steady_clock::duration took)
{
    state.counters["files"] = static_cast<double>(files);
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(files);
    state.counters["ms_per_file"] =
        runs > 0 ? std::chrono::duration<double, std::milli>(took).count() / runs : 0;
}

// Every session of the folder read into the race data and written as results XML.
void BM_ConvertResultsFolder(benchmark::State &state)
{
    UploadRoot root;
    CRaceData race;
    SessionPage page(race);
    std::size_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        written = ConvertResultsFolder(root.Results(), page.Conversion()).written.size();
    PerFile(state, written, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_ConvertResultsFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The converted files uploaded into an event by the worker, start to end.
void BM_UploadRacesToARealServer(benchmark::State &state)
{
    UploadRoot root;
    CRaceData race;
    SessionPage page(race);
    const std::vector<std::string> written =
        ConvertResultsFolder(root.Results(), page.Conversion()).written;
    std::vector<std::string> files;
    for (const std::string &name : written)
        files.push_back(name.substr(0, name.size() - 4) + kUploadExtension);
    FtpServerPeer server({.users = {{"timer", "pit lane"}}});
    mkdir(server.RootFile("06-01-2024 HEATS").c_str(), 0755);
    StoreUploadSettings({.server = "127.0.0.1", .serverIp = "", .user = "timer", .password = "pit lane"});
    CUploadServer upload;
    upload.SetServerPort(server.Port());
    if (!upload.ConnectUploadServer()) {
        state.SkipWithError("no connection to the FTP server");
        return;
    }
    CEventManagement events(upload);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        events.StartUploadThread("06-01-2024 HEATS", files);
        events.WaitForUpload();
    }
    PerFile(state, files.size(), std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_UploadRacesToARealServer)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
