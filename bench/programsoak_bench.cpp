// The real program through a long race at the rate of a full track: the program (a copy of it
// in a folder of its own, with its settings beside it) under a virtual display, fed by a ZARN
// decoder over TCP at 700 crossings a second (200 racers, a lap of 40 s of decoder time), its
// viewer server and RMonitor feed each read by a client, its live race-data file and recovery
// file written. The operator presses START, then CAUTION and GREEN, CAUTION - SCORE and GREEN,
// RED FLAG and GREEN at 30, 50 and 70 % of the race.
//
// Reported: for each crossing's viewer line and RMonitor passing record, the time from the
// decoder's sending it to the client's receiving it (99th percentile and longest; only green
// crossings go out); the longest gap between two records of each while the flag is green, and
// between two rewrites of each file; the time from each flag key to the viewers' new race state;
// the program's processor time in cores (over the whole run, and the busiest 10 s); its resident
// memory at the end; and the crossings the recovery file holds at the end against those sent.
//
// BM_ProgramMemory: the same program's memory at a long race's end and at STOP (below).
//
// Needs Xvfb and xdotool (or a display of one's own in DISPLAY). Run it alone on a quiet
// machine: BM_ProgramSoak/crossings:1000000 takes about 24 minutes. TAVRICK_PROGRAM names
// another build of the program to run in its place (the tree before a change).

#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "links/viewermessages.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/childprocess.h"
#include "tests/support/freeport.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr int kPerSecond = 700;
// Decoder time: a crossing every 0.2 s, a lap of 40 s; from 2024 on.
constexpr std::uint64_t kFirstTicks = std::uint64_t(770000000) << 16;
constexpr std::uint64_t kTicksApart = 13107;
constexpr int kDisplay = 97;

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor seconds and resident bytes of a process, from /proc.
struct ProcessUse
{
    double cpuSeconds = 0.0;
    double residentBytes = 0.0;
};

ProcessUse UseOf(pid_t pid)
{
    ProcessUse use;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos)
        return use;
    std::vector<std::string> fields;
    std::size_t at = end + 2;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    // After the name: state is field 3; utime 14, stime 15, rss 24 (1-based).
    if (fields.size() > 21) {
        const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        use.cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
        use.residentBytes = std::stod(fields[21]) * static_cast<double>(sysconf(_SC_PAGESIZE));
    }
    return use;
}

std::optional<std::int64_t> ModifiedNs(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The percentile (0 to 100) of the values; 0 without values.
double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(percent / 100.0 * static_cast<double>(values.size() - 1));
    return values[index];
}

// When each crossing was sent, and the green phases, shared with the clients' threads.
class Race
{
public:
    explicit Race(std::uint32_t crossings) : m_sentAt(crossings + 1) {}

    static std::uint64_t Ticks(std::uint32_t sequence) { return kFirstTicks + std::uint64_t(sequence) * kTicksApart; }
    static std::int32_t Tx(std::uint32_t sequence) { return static_cast<std::int32_t>(1000 + (sequence - 1) % kRacers); }

    void Sent(std::uint32_t sequence, Clock::time_point at)
    {
        m_sentAt[sequence] = at.time_since_epoch().count();
        m_lastSent = sequence;
    }
    std::optional<Clock::time_point> SentAt(std::uint32_t sequence) const
    {
        if (sequence == 0 || sequence >= m_sentAt.size() || m_sentAt[sequence].load() == 0)
            return std::nullopt;
        return Clock::time_point(Clock::duration(m_sentAt[sequence].load()));
    }
    // The first record of a crossing that reaches a client (the running order sent after a
    // flag key brings older crossings' lines again).
    bool FirstRecordOf(std::uint32_t sequence, std::vector<bool> &seen) const
    {
        if (seen.empty())
            seen.resize(m_sentAt.size());
        if (sequence >= seen.size() || seen[sequence])
            return false;
        seen[sequence] = true;
        return true;
    }
    std::uint32_t LastSent() const { return m_lastSent; }

    // The sequence of the crossing of the transponder at the decoder time (seconds, as the
    // viewer line carries it), or of the total time from the race start (RMonitor).
    static std::uint32_t SequenceAt(double decoderSeconds)
    {
        const double ticks = decoderSeconds * 65536.0 - static_cast<double>(kFirstTicks);
        return static_cast<std::uint32_t>(std::llround(ticks / static_cast<double>(kTicksApart)));
    }
    std::uint32_t SequenceAfterStart(double totalSeconds) const
    {
        const double ticks = totalSeconds * 65536.0 + static_cast<double>(Ticks(m_firstAfterStart) - kFirstTicks);
        return static_cast<std::uint32_t>(std::llround(ticks / static_cast<double>(kTicksApart)));
    }
    void SetFirstAfterStart(std::uint32_t sequence) { m_firstAfterStart = sequence; }

    std::atomic<bool> green{false};

private:
    std::vector<std::atomic<Clock::rep>> m_sentAt;
    std::atomic<std::uint32_t> m_lastSent{0};
    std::atomic<std::uint32_t> m_firstAfterStart{1};
};

// What a client measured: the delay of each crossing's record, the longest green gap.
struct Measured
{
    std::mutex mutex;
    std::vector<double> delaysMs;
    double longestGreenGapMs = 0.0;
    std::size_t records = 0;

    void Add(double delay, Clock::time_point now, std::optional<Clock::time_point> &last, bool green)
    {
        std::lock_guard lock(mutex);
        delaysMs.push_back(delay);
        ++records;
        if (last && green)
            longestGreenGapMs = std::max(longestGreenGapMs, MsBetween(*last, now));
        last = green ? std::optional(now) : std::nullopt;
    }
};

bool RunQuiet(const std::vector<std::string> &argv, const std::string &display)
{
    std::vector<std::string> command = {"env", "DISPLAY=" + display};
    command.insert(command.end(), argv.begin(), argv.end());
    return RunProgram(command, 10s).status == 0;
}

std::string MainWindowId(const std::string &display)
{
    for (int i = 0; i < 100; ++i) {
        const ProgramResult found =
            RunProgram({"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name", "^Tavrick"}, 5s);
        if (found.status == 0 && !found.output.empty())
            return found.output.substr(0, found.output.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

// The display of one's own (DISPLAY), or a virtual one started for the run.
std::string DisplayFor(const TempDir &dir, std::optional<BackgroundProgram> &xvfb)
{
    const char *ownDisplay = std::getenv("DISPLAY");
    if (ownDisplay && *ownDisplay)
        return ownDisplay;
    const std::string display = ":" + std::to_string(kDisplay);
    xvfb.emplace(std::vector<std::string>{"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                 dir.Path() + "/xvfb.log");
    for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(kDisplay)); ++i)
        std::this_thread::sleep_for(50ms);
    return display;
}

// The program built with the benchmark, or another build of it named in TAVRICK_PROGRAM (the
// figures of the tree before a change, through the same runs).
std::string ProgramUnderTest()
{
    const char *other = std::getenv("TAVRICK_PROGRAM");
    return other && *other ? other : TAVRICK_PROGRAM;
}

// The copy of the program in `app`, started in its data root `data` on the display.
std::vector<std::string> ProgramCommand(const std::string &display, const std::string &app, const std::string &data)
{
    return {"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=" + display, "sh", "-c",
            "cd '" + data + "' && exec '" + app + "/tavrick'"};
}

// A ZARN decoder over TCP on this machine, no demo decoder.
void WriteZarnOverTcp(int port)
{
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
    WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
    WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(port));
}

// The copy of the program under test in a folder of its own with every output on (the viewer
// server and the RMonitor feed on ports of their own, the live race-data file), connected to a
// ZARN decoder over TCP (which answers the link's status polls, as one that is up does, when
// asked to), its window shown on the Timing page, whose keys the flag keys are.
struct ProgramWithOutputs
{
    ProgramWithOutputs(const std::string &decoderSerial, bool answerStatus)
    {
        for (const std::string &folder : {app, data, web})
            std::filesystem::create_directories(folder);
        std::filesystem::copy_file(ProgramUnderTest(), app + "/tavrick");
        if (answerStatus)
            decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x24A, 1, false, "00", "", ""));
        {
            CSettingsStore store(app + "/tavrick.QSX");
            SetSettingsStore(&store);
            WriteZarnOverTcp(decoder.Channel().TcpPort());
            WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 10);
            WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
            WriteSettingDword(kSettingsRoot, "Network", "Port", static_cast<std::uint32_t>(viewerPort));
            WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
            WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(rmonitorPort));
            WriteSettingDword(kSettingsRoot, "Miscl", "ExportXML", 1);
            WriteSettingString(kSettingsRoot, "Miscl", "SaveWebPath", web);
            SetSettingsStore(nullptr);
        }
        display = DisplayFor(dir, xvfb);
        // The data root is the working directory it starts in.
        program.emplace(ProgramCommand(display, app, data), dir.Path() + "/program.log");
        // The decoder tells who it is once the program has connected (Send waits for it).
        decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload(decoderSerial, "0417", "12:00:00 Jun 01, 2024", "", false));
        window = MainWindowId(display);
        if (window.empty())
            return;
        std::this_thread::sleep_for(2s);
        // The Timing page's tab is the third at the window's foot.
        const ProgramResult geometry =
            RunProgram({"env", "DISPLAY=" + display, "xdotool", "getwindowgeometry", "--shell", window}, 5s);
        const std::size_t height = geometry.output.find("HEIGHT=");
        const int windowHeight = height == std::string::npos ? 0 : std::atoi(geometry.output.c_str() + height + 7);
        RunQuiet({"xdotool", "mousemove", "--window", window, "155", std::to_string(windowHeight - 15), "click", "1"},
                 display);
        std::this_thread::sleep_for(500ms);
    }

    TempDir dir;
    const std::string app = dir.Path() + "/app";
    const std::string data = dir.Path() + "/data";
    const std::string web = dir.Path() + "/web";
    ZarnDecoderPeer decoder{DecoderPeerChannel::Kind::Tcp, false};
    const int viewerPort = FreeTcpPort();
    const int rmonitorPort = FreeTcpPort();
    std::optional<BackgroundProgram> xvfb;
    std::string display;
    std::optional<BackgroundProgram> program;
    std::string window; // empty when it did not show
};

void BM_ProgramSoak(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    ProgramWithOutputs started("ZARN-SOAK-0000001", false);
    if (started.window.empty()) {
        state.SkipWithError("the program's window did not show");
        return;
    }
    const std::string &data = started.data;
    const std::string &web = started.web;
    ZarnDecoderPeer &decoder = started.decoder;
    const int viewerPort = started.viewerPort;
    const int rmonitorPort = started.rmonitorPort;
    const std::string &display = started.display;
    BackgroundProgram &program = *started.program;
    const std::string &window = started.window;

    Race race(crossings);
    Measured viewerDelays, rmonitorDelays;
    std::mutex statesMutex;
    std::vector<std::pair<int, Clock::time_point>> states; // race state, when the viewer got it
    ViewerClient viewer;
    RMonitorClient rmonitor;
    viewer.Connect(viewerPort);
    viewer.Send({kViewerJoin, {ViewerElement::Text("soak")}});
    rmonitor.Connect(rmonitorPort);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        std::optional<Clock::time_point> last;
        std::vector<bool> seen;
        while (!stop) {
            const std::optional<ViewerMessage> message = viewer.Read(20ms);
            if (!message)
                continue;
            const Clock::time_point now = Clock::now();
            if (message->id == kViewerRaceState && message->elements.size() == 3) {
                std::lock_guard lock(statesMutex);
                states.emplace_back(message->elements[2].AsInt(), now);
            } else if (message->id == kViewerRacerLine && message->elements.size() >= 7) {
                const std::uint32_t sequence = Race::SequenceAt(message->elements[6].AsDouble());
                const auto sent = race.SentAt(sequence);
                if (sent && Race::Tx(sequence) == static_cast<std::int32_t>(message->elements[4].AsUInt()) &&
                    race.FirstRecordOf(sequence, seen))
                    viewerDelays.Add(MsBetween(*sent, now), now, last, race.green);
            }
        }
    });
    threads.emplace_back([&] {
        std::optional<Clock::time_point> last;
        std::vector<bool> seen;
        while (!stop) {
            for (const RMonitorRecord &record : rmonitor.ReadFor(20ms)) {
                if (record.tag != "$J")
                    continue;
                const Clock::time_point now = Clock::now();
                // The total time "hh:mm:ss.sss" from the race start.
                const std::string total = record.Field(2);
                if (total.size() < 8)
                    continue;
                const double seconds = std::stod(total.substr(0, 2)) * 3600 + std::stod(total.substr(3, 2)) * 60 +
                                       std::stod(total.substr(6));
                const std::uint32_t sequence = race.SequenceAfterStart(seconds);
                const auto sent = race.SentAt(sequence);
                if (sent && std::to_string(Race::Tx(sequence)) == record.Field(0) && race.FirstRecordOf(sequence, seen))
                    rmonitorDelays.Add(MsBetween(*sent, now), now, last, race.green);
            }
        }
    });
    // The files' rewrites, looked at every 20 ms.
    double longestLiveGapMs = 0.0, longestRecoveryGapMs = 0.0;
    std::atomic<bool> timing{false};
    threads.emplace_back([&] {
        struct Watched
        {
            std::string path;
            double *longest;
            std::optional<std::int64_t> seen;
            Clock::time_point changed;
        } files[] = {{web + "/racedata.xml", &longestLiveGapMs, {}, Clock::now()},
                     {data + "/recovery.csv", &longestRecoveryGapMs, {}, Clock::now()}};
        while (!stop) {
            const Clock::time_point now = Clock::now();
            for (Watched &file : files) {
                const std::optional<std::int64_t> modified = ModifiedNs(file.path);
                if (modified != file.seen) {
                    if (file.seen && timing)
                        *file.longest = std::max(*file.longest, MsBetween(file.changed, now));
                    file.seen = modified;
                    file.changed = now;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    // The program's processor time every 10 s.
    double busiestCores = 0.0, peakResident = 0.0;
    threads.emplace_back([&] {
        ProcessUse before = UseOf(program.Pid());
        Clock::time_point then = Clock::now();
        while (!stop) {
            for (int i = 0; i < 100 && !stop; ++i)
                std::this_thread::sleep_for(100ms);
            const ProcessUse now = UseOf(program.Pid());
            const Clock::time_point at = Clock::now();
            busiestCores = std::max(busiestCores, (now.cpuSeconds - before.cpuSeconds) / (MsBetween(then, at) / 1000.0));
            peakResident = std::max(peakResident, now.residentBytes);
            before = now;
            then = at;
        }
    });

    // The keys, and the race state the viewers are then told (1 green, 2 caution, 3 red).
    std::vector<double> keyAnswersMs;
    const auto press = [&](const char *key, int expectedState) {
        std::size_t seen = 0;
        {
            std::lock_guard lock(statesMutex);
            seen = states.size();
        }
        RunQuiet({"xdotool", "windowfocus", window}, display);
        // From the start of the program that presses the key (its own start included).
        const Clock::time_point pressed = Clock::now();
        RunQuiet({"xdotool", "key", key}, display);
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(statesMutex);
                for (std::size_t k = seen; k < states.size(); ++k)
                    if (states[k].first == expectedState) {
                        keyAnswersMs.push_back(MsBetween(pressed, states[k].second));
                        return true;
                    }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };

    for (auto _ : state) {
        if (!press("F2", 0)) {
            state.SkipWithError("START was not answered");
            break;
        }
        timing = true;
        race.green = true;
        const ProcessUse startUse = UseOf(program.Pid());
        const Clock::time_point started = Clock::now();
        struct Key
        {
            double at;
            const char *key;
            int state;
            bool green;
        };
        const Key keys[] = {{0.30, "F3", 2, false}, {0.32, "F2", 1, true},  {0.50, "F4", 2, false},
                            {0.52, "F2", 1, true},  {0.70, "F5", 3, false}, {0.71, "F2", 1, true}};
        std::size_t nextKey = 0;
        std::atomic<bool> keyDue{false};
        std::thread keysThread([&] {
            while (nextKey < std::size(keys)) {
                if (!keyDue) {
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                const Key &key = keys[nextKey];
                if (!key.green)
                    race.green = false;
                press(key.key, key.state);
                if (key.green)
                    race.green = true;
                keyDue = false;
                ++nextKey;
            }
        });
        race.SetFirstAfterStart(1);
        std::uint32_t next = 1;
        while (next <= crossings) {
            const auto due = static_cast<std::uint32_t>(MsBetween(started, Clock::now()) * kPerSecond / 1000.0);
            std::string frames;
            std::vector<std::uint32_t> batch;
            for (; next <= std::min(due, crossings); ++next) {
                frames += decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(
                                               FieldZarnCrossing(next, kRacers, Race::Ticks(next))));
                batch.push_back(next);
            }
            if (!frames.empty()) {
                const Clock::time_point now = Clock::now();
                for (std::uint32_t sequence : batch)
                    race.Sent(sequence, now);
                decoder.Send(frames);
            }
            if (nextKey < std::size(keys) && !keyDue && next > keys[nextKey].at * crossings)
                keyDue = true;
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(3s);
        nextKey = std::size(keys);
        keysThread.join();
        const ProcessUse endUse = UseOf(program.Pid());
        state.counters["cpu_cores"] = (endUse.cpuSeconds - startUse.cpuSeconds) / (MsBetween(started, Clock::now()) / 1000.0);
        state.counters["resident_MB"] = endUse.residentBytes / 1e6;
    }
    stop = true;
    for (std::thread &thread : threads)
        thread.join();

    std::size_t logged = 0;
    {
        // The lines after the crossings' heading.
        std::ifstream recovery(data + "/recovery.csv");
        std::string line;
        bool crossingsFollow = false;
        while (std::getline(recovery, line)) {
            // A crossing's line has sixteen fields; the racers' lines have fewer.
            if (crossingsFollow && std::count(line.begin(), line.end(), ',') >= 15)
                ++logged;
            crossingsFollow = crossingsFollow || line.rfind("Tx ID,Time,", 0) == 0;
        }
    }
    state.counters["sent"] = race.LastSent();
    state.counters["recovery_lines"] = static_cast<double>(logged);
    for (auto [name, measured] : {std::pair<const char *, Measured *>{"viewer", &viewerDelays}, {"rmonitor", &rmonitorDelays}}) {
        std::lock_guard lock(measured->mutex);
        state.counters[std::string(name) + "_records"] = static_cast<double>(measured->records);
        state.counters[std::string(name) + "_p99_ms"] = Percentile(measured->delaysMs, 99);
        state.counters[std::string(name) + "_max_ms"] = Percentile(measured->delaysMs, 100);
        state.counters[std::string(name) + "_gap_ms"] = measured->longestGreenGapMs;
    }
    state.counters["live_file_gap_ms"] = longestLiveGapMs;
    state.counters["recovery_gap_ms"] = longestRecoveryGapMs;
    state.counters["busiest_10s_cores"] = busiestCores;
    state.counters["peak_resident_MB"] = peakResident / 1e6;
    state.counters["key_max_ms"] = keyAnswersMs.empty() ? 0.0 : *std::max_element(keyAnswersMs.begin(), keyAnswersMs.end());
    for (std::size_t i = 0; i < keyAnswersMs.size(); ++i)
        state.counters["key" + std::to_string(i + 1) + "_ms"] = keyAnswersMs[i];
    state.counters["keys_answered"] = static_cast<double>(keyAnswersMs.size());
}
BENCHMARK(BM_ProgramSoak)
    ->ArgNames({"crossings"})
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The real program's memory at a long race's end with its outputs on, as BM_ProgramSoak runs it
// (the viewer server and the RMonitor feed each read by a client, the live race-data file),
// the crossings sent as fast as it takes them (a second's at most ahead of what the viewer has
// been told). Reported, in bytes a crossing over the program's resident memory once START was
// pressed, before the first crossing: at the end of the feed, the most while STOP's save
// chooser is open (3 s, while its autosave copy is made and written; sampled every 10 ms) and
// after STOP, the chooser cancelled.
void BM_ProgramMemory(benchmark::State &state)
{
    const auto crossings = static_cast<std::uint32_t>(state.range(0));
    ProgramWithOutputs started("ZARN-MEMO-0000001", true);
    if (started.window.empty()) {
        state.SkipWithError("the program's window did not show");
        return;
    }
    const auto key = [&](const char *name) {
        RunQuiet({"xdotool", "windowfocus", started.window}, started.display);
        RunQuiet({"xdotool", "key", name}, started.display);
    };
    const auto findChooser = [&] {
        return RunProgram(
            {"env", "DISPLAY=" + started.display, "xdotool", "search", "--onlyvisible", "--name", "^Save As"}, 5s);
    };

    ViewerClient viewer;
    RMonitorClient rmonitor;
    viewer.Connect(started.viewerPort);
    viewer.Send({kViewerJoin, {ViewerElement::Text("memory")}});
    rmonitor.Connect(started.rmonitorPort);
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> shown{0}; // the newest crossing a viewer was told of
    std::vector<std::thread> clients;
    clients.emplace_back([&] {
        while (!stop) {
            const std::optional<ViewerMessage> message = viewer.Read(20ms);
            if (message && message->id == kViewerRacerLine && message->elements.size() >= 7)
                shown = std::max(shown.load(), Race::SequenceAt(message->elements[6].AsDouble()));
        }
    });
    clients.emplace_back([&] {
        while (!stop)
            rmonitor.Discard(20ms);
    });

    for (auto _ : state) {
        key("F2");
        std::this_thread::sleep_for(2s);
        const double before = UseOf(started.program->Pid()).residentBytes;
        std::uint32_t next = 1;
        while (next <= crossings) {
            std::string frames;
            for (int i = 0; i < kPerSecond / 50 && next <= crossings; ++i, ++next)
                frames += started.decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(
                                               FieldZarnCrossing(next, kRacers, Race::Ticks(next))));
            started.decoder.Send(frames);
            // A feed the program stopped taking (START not pressed) ends the run.
            const auto stalled = Clock::now() + 20s;
            while (next - 1 > shown + kPerSecond && Clock::now() < stalled)
                std::this_thread::sleep_for(2ms);
            if (next - 1 > shown + kPerSecond)
                break;
        }
        if (next - 1 > shown + kPerSecond) {
            state.SkipWithError("the program stopped taking the crossings");
            break;
        }
        for (int i = 0; i < 6000 && shown < crossings; ++i)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(3s);
        const double fed = UseOf(started.program->Pid()).residentBytes;

        key("F7");
        std::string chooser;
        for (int i = 0; i < 300 && chooser.empty(); ++i) {
            const ProgramResult found = findChooser();
            if (found.status == 0 && !found.output.empty())
                chooser = found.output.substr(0, found.output.find('\n'));
            else
                std::this_thread::sleep_for(20ms);
        }
        if (chooser.empty()) {
            state.SkipWithError("STOP's save chooser did not show");
            break;
        }
        double chooserPeak = 0.0;
        for (const auto end = Clock::now() + 3s; Clock::now() < end;) {
            chooserPeak = std::max(chooserPeak, UseOf(started.program->Pid()).residentBytes);
            std::this_thread::sleep_for(10ms);
        }
        RunQuiet({"xdotool", "windowfocus", chooser}, started.display);
        RunQuiet({"xdotool", "key", "Escape"}, started.display);
        std::this_thread::sleep_for(3s);
        if (findChooser().status == 0) {
            state.SkipWithError("STOP's save chooser did not close");
            break;
        }
        const double stopped = UseOf(started.program->Pid()).residentBytes;

        const double count = static_cast<double>(crossings);
        state.counters["fed_resident_B"] = (fed - before) / count;
        state.counters["chooser_peak_resident_B"] = (chooserPeak - before) / count;
        state.counters["stop_resident_B"] = (stopped - before) / count;
        state.counters["before_MB"] = before / 1e6;
        state.counters["chooser_peak_MB"] = chooserPeak / 1e6;
        state.counters["shown"] = shown.load();
    }
    stop = true;
    for (std::thread &client : clients)
        client.join();
}
BENCHMARK(BM_ProgramMemory)
    ->ArgNames({"crossings"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The desk left idle: the program on the Setup page with a ZARN decoder connected over TCP and
// no session, for the seconds given; reported is the share of one core the program used.
void BM_IdleDesk(benchmark::State &state)
{
    const auto seconds = static_cast<int>(state.range(0));
    TempDir dir;
    const std::string app = dir.Path() + "/app";
    const std::string data = dir.Path() + "/data";
    for (const std::string &folder : {app, data})
        std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ProgramUnderTest(), app + "/tavrick");
    ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false);
    // The decoder answers the link's status polls, as one that is up does.
    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x24A, 1, false, "00", "", ""));
    {
        CSettingsStore store(app + "/tavrick.QSX");
        SetSettingsStore(&store);
        WriteZarnOverTcp(decoder.Channel().TcpPort());
        SetSettingsStore(nullptr);
    }
    std::optional<BackgroundProgram> xvfb;
    const std::string display = DisplayFor(dir, xvfb);
    BackgroundProgram program(ProgramCommand(display, app, data), dir.Path() + "/program.log");
    decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload("ZARN-IDLE-0000001", "0417", "12:00:00 Jun 01, 2024", "", false));
    if (MainWindowId(display).empty()) {
        state.SkipWithError("the program's window did not show");
        return;
    }
    // What the start does (the pages filled, the decoder's first answers) is over.
    std::this_thread::sleep_for(3s);
    double share = 0.0;
    for (auto _ : state) {
        const ProcessUse before = UseOf(program.Pid());
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const ProcessUse after = UseOf(program.Pid());
        share = (after.cpuSeconds - before.cpuSeconds) / (MsBetween(from, Clock::now()) / 1000.0);
    }
    state.counters["cpu_percent_of_a_core"] = share * 100.0;
}
BENCHMARK(BM_IdleDesk)->ArgNames({"seconds"})->Arg(5)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
