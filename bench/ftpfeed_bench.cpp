// The window's thread never waits on the network: the feed timer's tick only starts a worker,
// and closing the window while the worker waits on a server that never answers takes only the
// time the worker needs to leave its wait. For scale, one whole feed cycle against a real
// server on 127.0.0.1.

#include "engine/options.h"
#include "reports/ftp/ftpfeed.h"
#include "tests/peers/ftpserverpeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

const std::string kRaceData(20000, 'x');

class FeedOptions
{
public:
    FeedOptions()
    {
        g_EnableFtp = 1;
        g_FtpXmlServerIP = "127.0.0.1";
        g_FtpXmlUsername = "timer";
        g_FtpXmlPassword = "pit lane";
        g_FtpXmlPath = "/live";
    }
    ~FeedOptions()
    {
        g_EnableFtp = 0;
        g_FtpXmlServerIP.clear();
        g_FtpXmlUsername.clear();
        g_FtpXmlPassword.clear();
        g_FtpXmlPath.clear();
    }
};

double Microseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The tick that starts a worker, and the close while that worker waits for a greeting that
// never comes. Each is timed alone; the longest of the run is kept as a counter.
void BM_SilentServerTickAndClose(benchmark::State &state)
{
    FtpServerPeer silent({.users = {}, .silent = true});
    FeedOptions options;
    CFtpFeed feed([] { return [](std::string &text) { text = kRaceData; }; }, nullptr);
    feed.SetServerPort(silent.Port());
    double longestTick = 0;
    double longestClose = 0;
    for (auto _ : state) {
        const auto ticking = std::chrono::steady_clock::now();
        feed.OnFtpTimer(true, false);
        const double tick = Microseconds(std::chrono::steady_clock::now() - ticking);
        // Let the worker reach its wait on the server.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        const auto closing = std::chrono::steady_clock::now();
        feed.StopFtpXmlWorker();
        feed.DisconnectFtpXml();
        const double close = Microseconds(std::chrono::steady_clock::now() - closing);
        longestTick = std::max(longestTick, tick);
        longestClose = std::max(longestClose, close);
    }
    state.counters["longest_tick_us"] = longestTick;
    state.counters["longest_close_us"] = longestClose;
}
BENCHMARK(BM_SilentServerTickAndClose)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A tick while a worker is still waiting: it must do nothing at all.
void BM_TickWhileTheWorkerWaits(benchmark::State &state)
{
    FtpServerPeer silent({.users = {}, .silent = true});
    FeedOptions options;
    CFtpFeed feed([] { return [](std::string &text) { text = kRaceData; }; }, nullptr);
    feed.SetServerPort(silent.Port());
    feed.OnFtpTimer(true, false);
    for (auto _ : state)
        feed.OnFtpTimer(true, false);
    feed.StopFtpXmlWorker();
}
BENCHMARK(BM_TickWhileTheWorkerWaits);

// One feed cycle on the worker over an open connection: the check, the folder, the upload.
void BM_FeedCycleToARealServer(benchmark::State &state)
{
    FtpServerPeer server({.users = {{"timer", "pit lane"}}});
    mkdir(server.RootFile("live").c_str(), 0755);
    FeedOptions options;
    CFtpFeed feed([] { return [](std::string &text) { text = kRaceData; }; }, nullptr);
    feed.SetServerPort(server.Port());
    for (auto _ : state) {
        feed.OnFtpTimer(true, false);
        while (feed.IsFtpXmlWorkerRunning())
            std::this_thread::yield();
    }
}
BENCHMARK(BM_FeedCycleToARealServer)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
