// The window's thread never waits on the network: the feed timer's tick only starts a worker,
// and closing the window while the worker waits on a server that never answers takes only the
// time the worker needs to leave its wait. The FTP client's cancel likewise ends a connect to a
// server that never greets and an upload to one that takes four kilobytes a second. For scale,
// one whole feed cycle against a real server on 127.0.0.1.

#include "engine/options.h"
#include "platform/ftpclient.h"
#include "reports/ftp/ftpfeed.h"
#include "tests/peers/ftpserverpeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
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

// The time from a cancel to the return of the operation it ends, with the client's own times
// far longer than any of these.
constexpr FtpTimeouts kLongTimeouts{.connectMs = 120000, .receiveMs = 120000, .sendMs = 120000};

template <class Operation>
double CancelTook(FtpCancel &cancel, std::future<bool> &running, Operation waitUntilUnderWay)
{
    waitUntilUnderWay();
    const auto cancelling = std::chrono::steady_clock::now();
    cancel.Request();
    running.wait();
    return Microseconds(std::chrono::steady_clock::now() - cancelling);
}

void BM_CancelAConnectToASilentServer(benchmark::State &state)
{
    FtpServerPeer silent({.users = {}, .silent = true});
    double longest = 0;
    for (auto _ : state) {
        FtpCancel cancel;
        FtpClient client(&cancel);
        client.SetTimeouts(kLongTimeouts);
        auto connecting = std::async(std::launch::async, [&] {
            return client.Connect({.host = "127.0.0.1", .port = silent.Port(), .user = "u",
                                   .password = "p"});
        });
        const double took = CancelTook(cancel, connecting, [&] {
            connecting.wait_for(std::chrono::milliseconds(50));
        });
        state.SetIterationTime(took / 1e6);
        longest = std::max(longest, took);
    }
    state.counters["longest_cancel_us"] = longest;
}
BENCHMARK(BM_CancelAConnectToASilentServer)
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CancelAnUploadToASlowServer(benchmark::State &state)
{
    FtpServerPeer slow({.users = {{"timer", "pit lane"}}, .throttle = 4096});
    const std::string bytes(4 << 20, 'x');
    double longest = 0;
    for (auto _ : state) {
        FtpCancel cancel;
        FtpClient client(&cancel);
        client.SetTimeouts(kLongTimeouts);
        client.Connect({.host = "127.0.0.1", .port = slow.Port(), .user = "timer",
                        .password = "pit lane"});
        std::promise<void> started;
        bool told = false;
        auto uploading = std::async(std::launch::async, [&] {
            return client.StoreBytes("big.xml", bytes, [&](std::uint64_t sent, std::uint64_t) {
                if (sent > 0 && !told) {
                    told = true;
                    started.set_value();
                }
            });
        });
        const double took = CancelTook(cancel, uploading, [&] {
            started.get_future().wait_for(std::chrono::seconds(30));
        });
        state.SetIterationTime(took / 1e6);
        longest = std::max(longest, took);
    }
    state.counters["longest_cancel_us"] = longest;
}
BENCHMARK(BM_CancelAnUploadToASlowServer)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
