// The program's main window (offscreen) at a long race's end with every output on: a ZARN
// decoder on loopback TCP through the session's decoder link, 200 racers; the viewer server and
// the RMonitor feed each read by a client; the live race-data file written each second beside
// the recovery file's rewrite. The log is first filled as fast as the program takes the
// crossings (the decoder a second's crossings ahead of the log at most), then:
//   - BM_WindowAnswersThroughSaves: the race goes on at 700 crossings a second while the
//     operator saves (a Save As, then Save Results over the files in hand, 3 s apart), and a
//     ping posted to the window's loop every 10 ms measures how long the window takes to
//     answer. Reported: for each save (from its command until its results file and its copy for
//     the upload are on the disk) the longest answer, their median and longest, the count over
//     100 ms, the longest answer outside the saves, and the saves' own time.
//   - BM_MemoryWithOutputs: the memory the program holds at the end of the feed, while STOP's
//     save chooser is open (sampled every 10 ms for 3 s: its autosave copy is made and written
//     meanwhile) and after STOP, in bytes a crossing over what it held with the session started
//     before its first crossing: resident memory and the heap in use.

#include "bench/processholding.h"
#include "bench/timedwindow.h"
#include "core/resultsfilecommands.h"
#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "engine/settingsstore.h"
#include "links/viewermessages.h"
#include "platform/controlnotify.h"
#include "platform/filechooser.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "session/session.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/freeport.h"
#include "tests/support/tempdir.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;
using Span = std::pair<Clock::time_point, Clock::time_point>;
using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr int kPerSecond = 700;
// Decoder time: a crossing every 0.2 s, a lap of 40 s.
constexpr std::uint64_t kFirstTicks = std::uint64_t(770000000) << 16;
constexpr std::uint64_t kTicksApart = 13107;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void PumpFor(std::chrono::milliseconds time)
{
    const auto end = Clock::now() + time;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The main window on a settings store and data root of its own with every output on,
// connected to a ZARN decoder on loopback, its session started, and a client on each feed.
class DeskWindow
{
public:
    DeskWindow()
        : m_previousBoxes(SetMessageBoxHook(
              [](const MessageBoxRequest &request) { return DefaultMessageBoxAnswer(request.buttons); })),
          m_previousChooser(SetFileChooserHook([this](const FileChooserRequest &request) { return Choose(request); })),
          m_store(m_dir.File("tavrick.QSX"))
    {
        SetSettingsStore(&m_store);
        g_WorkingDir = m_dir.Path() + "/data";
        MakeFolder(g_WorkingDir);
        MakeFolder(m_dir.Path() + "/web");
        const int rmonitorPort = FreeTcpPort();
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
        WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
        WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
        WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 10);
        WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "Network", "Port", 0);
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(rmonitorPort));
        WriteSettingDword(kSettingsRoot, "Miscl", "ExportXML", 1);
        WriteSettingString(kSettingsRoot, "Miscl", "SaveWebPath", m_dir.Path() + "/web");
        m_window = std::make_unique<CDlgMain>();
        StartTimingInWindow(*m_window, m_decoder, "ZARN-DESK-0000001", PumpFor);
        m_viewer.Connect(m_window->Viewers().GetPort());
        m_viewer.Send({kViewerJoin, {ViewerElement::Text("desk")}});
        m_rmonitor.Connect(rmonitorPort);
        m_clients.emplace_back([this] {
            while (!m_stop) {
                m_viewer.ReadAvailable();
                std::this_thread::sleep_for(5ms);
            }
        });
        m_clients.emplace_back([this] {
            while (!m_stop)
                m_rmonitor.Discard(20ms);
        });
        PumpFor(500ms);
    }
    ~DeskWindow()
    {
        m_stop = true;
        for (std::thread &client : m_clients)
            client.join();
        Race().SetFlagState(FlagState::Stopped);
        m_window->close();
        m_window.reset();
        SetSettingsStore(nullptr);
        SetFileChooserHook(m_previousChooser);
        SetMessageBoxHook(m_previousBoxes);
    }
    DeskWindow(const DeskWindow &) = delete;
    DeskWindow &operator=(const DeskWindow &) = delete;

    CDlgMain &Window() { return *m_window; }
    Session &TheSession() { return m_window->OwnSession(); }
    CRaceData &Race() { return TheSession().Race(); }
    std::string DataPath(const std::string &name) const { return m_dir.Path() + "/data/" + name; }

    std::size_t Logged()
    {
        std::lock_guard lock(Race().Mutex());
        return Race().m_crossings.size();
    }

    // Sends the crossings up to the one given, as fast as the program logs them (a second's at
    // most ahead of the log, as a decoder at a full track is), while the window's loop runs.
    void FeedFast(std::uint32_t last)
    {
        std::atomic<bool> sent{false};
        std::thread decoder([&] {
            while (m_next <= last) {
                std::string frames;
                for (int i = 0; i < kPerSecond && m_next <= last; ++i, ++m_next)
                    frames += Frame(m_next);
                m_decoder.Send(frames);
                while (m_next - 1 > Logged() + kPerSecond)
                    std::this_thread::sleep_for(5ms);
            }
            sent = true;
        });
        while (!sent || Logged() < last)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        decoder.join();
    }

    // The race going on at 700 crossings a second on a thread of its own, until Stop.
    void StartLiveFeed()
    {
        m_live = std::thread([this] {
            const auto started = Clock::now();
            const std::uint32_t first = m_next;
            while (!m_liveStop) {
                const auto due =
                    first + static_cast<std::uint32_t>(MsBetween(started, Clock::now()) * kPerSecond / 1000);
                std::string frames;
                for (; m_next <= due; ++m_next)
                    frames += Frame(m_next);
                if (!frames.empty())
                    m_decoder.Send(frames);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void StopLiveFeed()
    {
        m_liveStop = true;
        if (m_live.joinable())
            m_live.join();
    }

    // The save chooser's answer: the name set, or cancelled; while it is open, `whileOpen` runs
    // (on the window's thread, as the chooser's own loop would run the window).
    std::string chosen;
    std::function<void()> whileOpen;

private:
    std::string Frame(std::uint32_t sequence) const
    {
        return m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(
                                      FieldZarnCrossing(sequence, kRacers, kFirstTicks + sequence * kTicksApart)));
    }
    FileChooserAnswer Choose(const FileChooserRequest &)
    {
        if (whileOpen)
            whileOpen();
        FileChooserAnswer answer;
        if (!chosen.empty()) {
            answer.chosen = true;
            answer.paths = {chosen};
        }
        return answer;
    }

    TempDir m_dir;
    MessageBoxHook m_previousBoxes;
    FileChooserHook m_previousChooser;
    CSettingsStore m_store;
    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    std::unique_ptr<CDlgMain> m_window;
    ViewerClient m_viewer;
    RMonitorClient m_rmonitor;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_clients;
    std::atomic<std::uint32_t> m_next{1};
    std::thread m_live;
    std::atomic<bool> m_liveStop{false};
};

// Each ping: when it was posted to the window's loop and how long the loop took to run it.
class Pings
{
public:
    explicit Pings(QObject &window)
        : m_thread([this, &window] {
              while (!m_stop) {
                  const Clock::time_point posted = Clock::now();
                  QMetaObject::invokeMethod(
                      &window,
                      [this, posted] {
                          std::lock_guard lock(m_mutex);
                          m_answers.push_back({posted, Clock::now()});
                      },
                      Qt::QueuedConnection);
                  std::this_thread::sleep_for(10ms);
              }
          })
    {
    }
    ~Pings()
    {
        m_stop = true;
        m_thread.join();
    }
    // The longest answer of the pings waiting at some moment from `from` to `to`.
    double LongestMs(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(m_mutex);
        double longest = 0.0;
        for (const auto &[posted, answered] : m_answers)
            if (answered >= from && posted <= to)
                longest = std::max(longest, MsBetween(posted, answered));
        return longest;
    }
    // The longest answer of the pings after `from` that waited through none of the spans.
    double LongestOutsideMs(Clock::time_point from, const std::vector<Span> &spans)
    {
        std::lock_guard lock(m_mutex);
        double longest = 0.0;
        for (const auto &[posted, answered] : m_answers) {
            const bool inSpan = std::any_of(spans.begin(), spans.end(), [&](const auto &span) {
                return answered >= span.first && posted <= span.second;
            });
            if (posted >= from && !inSpan)
                longest = std::max(longest, MsBetween(posted, answered));
        }
        return longest;
    }

private:
    std::mutex m_mutex;
    std::vector<Span> m_answers; // each ping's posting and answer
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::optional<FileStamp> StampOf(const std::string &path)
{
    FileStamp stamp;
    if (!GetFileStamp(path, stamp))
        return std::nullopt;
    return stamp;
}

double Longest(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Args: the crossings logged before the saves, and the saves.
void BM_WindowAnswersThroughSaves(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    const auto saves = static_cast<int>(state.range(1));
    for (auto _ : state) {
        DeskWindow desk;
        desk.FeedFast(crossings);
        desk.StartLiveFeed();
        Pings pings(desk.Window());
        PumpFor(3s);
        const Clock::time_point measured = Clock::now();
        const std::string results = desk.DataPath("race.csv");
        const std::string copy = desk.DataPath("UploadXML/race.xml");
        desk.chosen = results;
        std::vector<Span> spans;
        std::vector<double> longest, saveMs, commandMs;
        for (int save = 0; save < saves; ++save) {
            const std::optional<FileStamp> resultsBefore = StampOf(results), copyBefore = StampOf(copy);
            const Clock::time_point start = Clock::now();
            // As the File menu runs it.
            desk.Window().OnCommand(MakeCommandParam(save == 0 ? ID_FILE_SAVE_RESULTS_AS : ID_FILE_SAVE_RESULTS), 0);
            commandMs.push_back(MsBetween(start, Clock::now()));
            const auto giveUp = start + 120s;
            while ((StampOf(results) == resultsBefore || StampOf(copy) == copyBefore) && Clock::now() < giveUp)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const Clock::time_point end = Clock::now();
            spans.emplace_back(start, end);
            saveMs.push_back(MsBetween(start, end));
            PumpFor(std::chrono::milliseconds(std::max(0, 3000 - static_cast<int>(MsBetween(start, end)))));
        }
        for (const auto &[start, end] : spans)
            longest.push_back(pings.LongestMs(start, end));
        desk.StopLiveFeed();
        state.counters["saves"] = static_cast<double>(saves);
        state.counters["logged"] = static_cast<double>(desk.Logged());
        state.counters["save_answer_median_ms"] = Median(longest);
        state.counters["save_answer_max_ms"] = Longest(longest);
        state.counters["saves_over_100ms"] =
            static_cast<double>(std::count_if(longest.begin(), longest.end(), [](double ms) { return ms > 100.0; }));
        state.counters["between_saves_max_ms"] = pings.LongestOutsideMs(measured, spans);
        state.counters["save_median_ms"] = Median(saveMs);
        state.counters["command_median_ms"] = Median(commandMs);
        state.counters["command_max_ms"] = Longest(commandMs);
    }
}
BENCHMARK(BM_WindowAnswersThroughSaves)
    ->ArgNames({"crossings", "saves"})
    ->Args({100000, 5})
    ->Args({1000000, 20})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_MemoryWithOutputs(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        DeskWindow desk;
        const Holding before = Holding::Now();
        desk.FeedFast(crossings);
        // Every crossing shown, the live file and the recovery file rewritten after the last.
        desk.TheSession().FollowNewCrossings();
        PumpFor(3s);
        const Holding fed = Holding::Now();
        const double logged = static_cast<double>(desk.Logged());

        // The chooser STOP opens, held open while its autosave copy is made and written.
        Holding chooser;
        desk.whileOpen = [&chooser] {
            std::atomic<bool> open{true};
            std::thread sampler([&] {
                while (open) {
                    const Holding now = Holding::Now();
                    chooser.heap = std::max(chooser.heap, now.heap);
                    chooser.resident = std::max(chooser.resident, now.resident);
                    chooser.allocatorFree = std::max(chooser.allocatorFree, now.allocatorFree);
                    std::this_thread::sleep_for(10ms);
                }
            });
            PumpFor(3s);
            open = false;
            sampler.join();
        };
        desk.Window().TimingPage()->Button(SessionCommand::Stop)->click();
        desk.whileOpen = nullptr;
        desk.TheSession().WaitForXmlCopies(std::chrono::minutes(1));
        PumpFor(1s);
        const Holding stopped = Holding::Now();

        fed.Report(state, "fed", before, logged);
        chooser.Report(state, "chooser_peak", before, logged);
        stopped.Report(state, "stop", before, logged);
        state.counters["logged"] = logged;
    }
}
BENCHMARK(BM_MemoryWithOutputs)
    ->ArgName("crossings")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
