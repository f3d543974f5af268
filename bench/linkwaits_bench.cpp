// The waits of the links, as the window and the reader meet them: the calls the window makes
// that must not wait (a connect to a decoder that never answers, a poll meanwhile, a serial read
// with nothing there), the closes that must end a reader's wait at once, and the give-ups that
// must come when their time has passed: a receive on a silent socket, a send to a window that
// does not answer, a discovery that finds nothing, a decoder gone silent and a pulled cable.
//
// Reported: the time of each call alone (mean and longest of the run), and for the give-ups how
// long after its time each came.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/decoderconnect.h"
#include "links/decoderlink.h"
#include "links/devicediscovery.h"
#include "links/serialline.h"
#include "links/socketchannel.h"
#include "links/tonequeue.h"
#include "platform/sockets.h"
#include "tests/peers/unansweringhost.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/linksetup.h"
#include "tests/support/netnamespaces.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The mean and the longest of the times of one kind in a run, as counters.
class Times
{
public:
    explicit Times(std::string name) : m_name(std::move(name)) {}
    void Add(double value)
    {
        m_sum += value;
        m_longest = std::max(m_longest, value);
        ++m_count;
    }
    void Report(benchmark::State &state) const
    {
        state.counters[m_name + "_mean"] = m_count ? m_sum / m_count : 0.0;
        state.counters[m_name + "_max"] = m_longest;
    }

private:
    std::string m_name;
    double m_sum = 0;
    double m_longest = 0;
    int m_count = 0;
};

using LinkBench = LinkSetup;

// The window connects a TCP decoder that never answers, polls it, and closes the link while
// the connection is still being made.
void BM_WindowCallsWhileTheDecoderNeverAnswers(benchmark::State &state)
{
    LinkBench bench;
    UnansweringHost host;
    bench.link.m_decoderType = DecoderZarn;
    bench.link.SetConnectTimeout(60s);
    const DecoderEndpoint endpoint{.tcp = true, .address = "127.0.0.1", .port = host.port};
    Times connects("connect_us"), polls("poll_us"), closes("close_us");
    for (auto _ : state) {
        const auto start = Clock::now();
        ConnectDecoder(bench.link, endpoint);
        const auto connected = Clock::now();
        bench.link.PollDecoder();
        const auto polled = Clock::now();
        bench.link.Close();
        const auto closed = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(closed - start).count());
        connects.Add(Microseconds(connected - start));
        polls.Add(Microseconds(polled - connected));
        closes.Add(Microseconds(closed - polled));
    }
    for (const Times *times : {&connects, &polls, &closes})
        times->Report(state);
}
BENCHMARK(BM_WindowCallsWhileTheDecoderNeverAnswers)
    ->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Opens and closes of the link while the demo crossings run, the reader in any of its waits.
void BM_CloseWhileTheDemoRuns(benchmark::State &state)
{
    LinkBench bench;
    g_DemoMode = 1;
    bench.link.StartTiming(false);
    Times closes("close_us");
    int round = 0;
    for (auto _ : state) {
        ConnectDecoder(bench.link, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(round++ % 7 * 5));
        const auto start = Clock::now();
        bench.link.Close();
        const double took = Microseconds(Clock::now() - start);
        state.SetIterationTime(took / 1e6);
        closes.Add(took);
    }
    closes.Report(state);
}
BENCHMARK(BM_CloseWhileTheDemoRuns)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A close while the reader waits for the main window, which does not answer.
void BM_CloseWhileTheWindowDoesNotAnswer(benchmark::State &state)
{
    LinkBench bench;
    bench.window.HoldReplies(true);
    g_DemoMode = 1;
    bench.race.SetFlagState(FlagState::PreStart);
    bench.link.StartTiming(true);
    Times closes("close_us");
    for (auto _ : state) {
        const int before = bench.window.Count(WM_LAST_CROSSING);
        bench.link.StartReader();
        bench.window.WaitFor(WM_LAST_CROSSING, before + 1, 30s);
        const auto start = Clock::now();
        bench.link.Close();
        const double took = Microseconds(Clock::now() - start);
        state.SetIterationTime(took / 1e6);
        closes.Add(took);
    }
    bench.window.HoldReplies(false);
    closes.Report(state);
}
BENCHMARK(BM_CloseWhileTheWindowDoesNotAnswer)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A serial read with nothing waiting, one byte and two.
void BM_SerialReadWithNothingWaiting(benchmark::State &state)
{
    TempDir dir;
    CSettingsStore store(dir.File("settings.QSX"));
    SetSettingsStore(&store);
    PtyPair far;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM3", far.SlavePath());
    CSerialLine line;
    if (line.Open(3, 9600) != 1) {
        state.SkipWithError("the pseudo-terminal did not open");
        SetSettingsStore(nullptr);
        return;
    }
    char buffer[2] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(line.Read(buffer, 1));
        benchmark::DoNotOptimize(line.Read(buffer, 0));
    }
    line.Close();
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_SerialReadWithNothingWaiting);

// A ZARN decoder on a serial line that sends nothing, no session timed: the processor time
// the link's reader takes while the desk idles, as a share of one core.
void BM_IdleZarnLinkWithNoSession(benchmark::State &state)
{
    LinkBench bench;
    PtyPair far;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM3", far.SlavePath());
    bench.link.m_decoderType = DecoderZarn;
    if (!bench.link.OpenChannel(0, 3, "", "") || bench.link.StartReader() != 0) {
        state.SkipWithError("the link did not start");
        return;
    }
    constexpr auto kIdle = 5s;
    double share = 0;
    for (auto _ : state) {
        const std::clock_t before = std::clock();
        std::this_thread::sleep_for(kIdle);
        share += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC /
                 std::chrono::duration<double>(kIdle).count();
    }
    state.counters["core_percent"] = 100.0 * share / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleZarnLinkWithNoSession)->Iterations(2)->Unit(benchmark::kSecond);

bool ConnectTo(CSocketChannel &client, const CSocketChannel &server)
{
    SocketAddress local;
    return server.GetSockName(local) &&
           client.Connect("127.0.0.1", std::to_string(local.HostPort()).c_str(), kFamilyIPv4,
                          kSocketStream);
}

// A receive of 300 ms on a socket whose peer sends nothing: how long after its time it gives up.
void BM_ReceiveGivesUpOnASilentSocket(benchmark::State &state)
{
    CSocketChannel server;
    server.SetServerMode(1);
    CSocketChannel client;
    if (!server.Listen("0", kFamilyIPv4, kSocketStream, 0) || !server.StartWorker() ||
        !ConnectTo(client, server)) {
        state.SkipWithError("no connection on the loopback");
        return;
    }
    Times late("late_ms");
    char buffer[16];
    for (auto _ : state) {
        const auto start = Clock::now();
        client.Receive(buffer, sizeof buffer, 300);
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        late.Add(Milliseconds(took) - 300);
    }
    late.Report(state);
    server.StopWorker();
}
BENCHMARK(BM_ReceiveGivesUpOnASilentSocket)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A receive without a time limit on a silent connection, ended by closing the channel: the
// time from the close to the receive's return.
void BM_CloseReleasesAReceiveWithoutTimeLimit(benchmark::State &state)
{
    CSocketChannel server;
    if (!server.Listen("0", kFamilyIPv4, kSocketStream, 0)) {
        state.SkipWithError("no listener on the loopback");
        return;
    }
    Times releases("release_us");
    for (auto _ : state) {
        CSocketChannel client;
        ConnectTo(client, server);
        auto waiting = std::async(std::launch::async, [&client] {
            char buffer[16];
            return client.Receive(buffer, sizeof buffer, -1);
        });
        waiting.wait_for(20ms);
        const auto start = Clock::now();
        client.Close();
        waiting.wait();
        const double took = Microseconds(Clock::now() - start);
        state.SetIterationTime(took / 1e6);
        releases.Add(took);
    }
    releases.Report(state);
}
BENCHMARK(BM_CloseReleasesAReceiveWithoutTimeLimit)
    ->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A send to a window that does not answer, given 30 ms: how long after them it gives up.
void BM_SendToAWindowThatDoesNotAnswer(benchmark::State &state)
{
    MessageRecorder window;
    window.HoldReplies(true);
    Times late("late_ms");
    for (auto _ : state) {
        LateReply reply;
        const auto start = Clock::now();
        SendAppMessageWithin(&window, WM_LAST_CROSSING, 0, 0, 30ms, &reply);
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        late.Add(Milliseconds(took) - 30);
    }
    window.HoldReplies(false);
    late.Report(state);
}
BENCHMARK(BM_SendToAWindowThatDoesNotAnswer)
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A discovery on a machine with only its loopback: it waits its three seconds, then gives up.
void BM_DiscoveryThatFindsNothing(benchmark::State &state)
{
    DiscoveryOptions options;
    options.listInterfaces = [](std::vector<NetInterface> *list) {
        NetInterface loopback;
        loopback.name = "lo";
        loopback.address = 0x7F000001;
        loopback.netmask = 0xFF000000;
        loopback.up = true;
        loopback.broadcast = true;
        loopback.loopback = true;
        *list = {loopback};
        return true;
    };
    Times late("late_ms");
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(FindDeviceServer(options));
        const auto took = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        late.Add(Milliseconds(took) - options.waitMs);
    }
    late.Report(state);
}
BENCHMARK(BM_DiscoveryThatFindsNothing)
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The system's sound output opened, one short tone played, and closed again.
void BM_ToneQueueOpenPlayClose(benchmark::State &state)
{
    for (auto _ : state) {
        CToneQueue queue;
        benchmark::DoNotOptimize(queue.PlayTone(1000, 0.01));
    }
}
BENCHMARK(BM_ToneQueueOpenPlayClose)->Iterations(5)->Unit(benchmark::kMillisecond);

// The one-second poll, 250 ms apart here, until the link gives up on its decoder.
Clock::duration PollUntilLost(LinkBench &bench, Clock::duration limit)
{
    const auto start = Clock::now();
    while (Clock::now() - start < limit && bench.window.Count(WM_DECODER_LINK_LOST) == 0) {
        bench.link.PollDecoder();
        std::this_thread::sleep_for(250ms);
    }
    return Clock::now() - start;
}

// A decoder that stays connected and stops answering: how long after its last answer the link
// tells (it gives a silent decoder five seconds).
void BM_SilentDecoderIsGivenUp(benchmark::State &state)
{
    LinkBench bench;
    bench.link.StartTiming(false);
    ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false);
    bench.link.m_headerExtLen = 0;
    bench.link.m_decoderType = DecoderZarn;
    const DecoderEndpoint endpoint{.tcp = true, .address = "127.0.0.1",
                                   .port = decoder.Channel().TcpPort()};
    for (auto _ : state) {
        decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
        const int lost = bench.window.Count(WM_DECODER_LINK_LOST);
        ConnectDecoder(bench.link, endpoint);
        for (int i = 0; i < 8; ++i) {
            bench.link.PollDecoder();
            std::this_thread::sleep_for(250ms);
        }
        decoder.AnswerStatusWith("");
        const Clock::duration took = PollUntilLost(bench, 60s);
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (bench.window.Count(WM_DECODER_LINK_LOST) == lost)
            state.SkipWithError("the silent decoder was never given up");
        bench.link.Close();
    }
}
BENCHMARK(BM_SilentDecoderIsGivenUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A decoder on a network of its own whose cable is pulled: how long until the link tells (the
// link's own keep-alive: about eleven seconds).
void BM_PulledCableIsReported(benchmark::State &state)
{
    NetNamespaces spaces;
    if (!spaces.Unavailable().empty()) {
        state.SkipWithError(("no network namespaces here: " + spaces.Unavailable()).c_str());
        return;
    }
    const std::string desk = spaces.Add();
    const std::string track = spaces.Add();
    if (desk.empty() || track.empty() ||
        !spaces.Connect(desk, "10.78.1.1/24", track, "10.78.1.2/24")) {
        state.SkipWithError("the two networks could not be joined");
        return;
    }
    LinkBench bench;
    bench.link.StartTiming(false);
    std::unique_ptr<ZarnDecoderPeer> decoder;
    NetNamespaces::RunIn(track, [&] {
        decoder = std::make_unique<ZarnDecoderPeer>(DecoderPeerChannel::Kind::Tcp, false,
                                                    "10.78.1.2");
    });
    bench.link.m_headerExtLen = 0;
    bench.link.m_decoderType = DecoderZarn;
    const DecoderEndpoint endpoint{.tcp = true, .address = "10.78.1.2",
                                   .port = decoder->Channel().TcpPort()};
    for (auto _ : state) {
        NetNamespaces::RunIn(desk, [&] { ConnectDecoder(bench.link, endpoint); });
        ZarnCrossing crossing;
        crossing.sequence = 21;
        crossing.txId = 4001;
        crossing.seconds = 760000021;
        decoder->SendCrossing(crossing);
        const auto until = Clock::now() + 30s;
        while (bench.Logged().empty() && Clock::now() < until)
            std::this_thread::sleep_for(5ms);
        spaces.SetLinkUp(track, false);
        const auto pulled = Clock::now();
        const bool told = bench.window.WaitFor(WM_DECODER_LINK_LOST, 1, 120s);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pulled).count());
        if (!told)
            state.SkipWithError("the pulled cable was never reported");
        spaces.SetLinkUp(track, true);
        bench.link.Close();
    }
}
BENCHMARK(BM_PulledCableIsReported)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
