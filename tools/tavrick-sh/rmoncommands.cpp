/*
 * Puts the RMonitor outputs under two typed commands. The TCP side works directly on the feed,
 * while the serial side goes through the engine; the constructor binds both to the objects by
 * reference, and the destructor shuts both down. Two global flags mirror which output runs: they
 * are set after a start has succeeded and cleared on a stop, a failed start or destruction. The
 * shell passes the server's socket messages back to the feed, so the feed needs the shell as owner
 * while it is listening.
 */
#include "tools/tavrick-sh/rmoncommands.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "engine/windowmessages.h"
#include "links/rmonitorfeed.h"
#include "links/rmonitorserial.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "tools/tavrick-sh/shell.h"
#include "options/optiontable.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>

namespace {

std::string Number(long long value)
{
    return std::to_string(value);
}

// The heartbeat as the Timing page's clock display sends it: laps to go, time to go, the time
// of day and the race time.
void SendHeartbeat(CRMonitorFeed &feed, CRaceData &race)
{
    // 9999 goes out when the race has no lap count.
    int lapsToGo = 9999;
    if (const std::uint32_t raceLaps = race.m_raceLaps) {
        std::lock_guard lock(race.Mutex());
        lapsToGo = static_cast<int>(raceLaps);
        // Before the start, or with no racer listed, the full distance is sent.
        if (!race.m_racers.IsEmpty() && !race.m_bPreStart) {
            // In a race of 20 laps, a leader with 5 gives 15 to go when the first crossing counts
            // as a lap, else 20 - (5 - 1) = 16. The comparisons come before the subtractions
            // because these are unsigned and would wrap.
            const std::uint32_t leaderLaps = race.m_racers[0].m_laps;
            if (race.m_bCountFirstCross)
                lapsToGo = leaderLaps > raceLaps ? 0 : static_cast<int>(raceLaps - leaderLaps);
            else
                lapsToGo = leaderLaps == 0 || leaderLaps > raceLaps
                               ? 0
                               : static_cast<int>(raceLaps - (leaderLaps - 1));
        }
    }
    const double start = race.m_startTime;
    std::string timeToGo = "00:00:00";
    // The duration is in minutes, the clocks in seconds: 10 minutes with 125 seconds run leaves
    // 475. Overtime is held at zero.
    if (race.m_raceDuration > 0) {
        const double left = race.m_raceDuration * 60.0 - (race.m_elapsed - start);
        timeToGo = FormatElapsedHms(std::max(left, 0.0), 0);
    }
    std::string raceTime = "00:00:00";
    // A finish time other than 0 freezes the race time; otherwise it runs with the elapsed clock,
    // and before the start it stays at zero.
    if (race.m_finishTime != 0)
        raceTime = FormatElapsedHms(race.m_finishTime - start, 0);
    else if (!race.m_bPreStart)
        raceTime = FormatElapsedHms(race.m_elapsed - start, 0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    feed.SendRMonitorHeartbeat(lapsToGo, timeToGo, FormatTimeC("%H:%M:%S", local), raceTime);
}

void PrintServer(const CRMonitorFeed &feed)
{
    Shell::Print("RMON", {{"clients", Number(feed.ClientCount())},
                          {"listening", Number(feed.IsListening() ? 1 : 0)}});
}

void Server(Shell &shell, CRMonitorFeed &feed, CRaceData &race, const ShellArgs &args)
{
    // Any other number of words leaves this empty, which matches no branch and ends in the usage
    // error.
    const std::string what = args.Count() == 2 ? args[1] : std::string();
    if (what == "start") {
        const std::uint32_t port = Option::RMonitorPort.Get();
        if (!feed.StartRMonitorServer(static_cast<int>(port))) {
            // A failed start ends in the same state as "stop": feed stopped, flag cleared.
            feed.StopRMonitorServer();
            g_RMonitorTcpOn = 0;
            Shell::Error("cannot listen on RMonitor port " + Number(port));
            return;
        }
        g_RMonitorTcpOn = 1;
        Shell::Print("RMON", {{"server", "on"}, {"port", Number(port)}});
    } else if (what == "stop") {
        feed.StopRMonitorServer();
        g_RMonitorTcpOn = 0;
        Shell::Print("RMON", {{"server", "off"}});
    } else if (what == "clients") {
        PrintServer(feed);
    } else if (what == "session") {
        feed.SendRMonitorSessionStart();
    } else if (what == "refresh") {
        feed.SendRMonitorRefresh();
    } else if (what == "header") {
        feed.ResendRMonitorHeader();
    } else if (what == "beat") {
        SendHeartbeat(feed, race);
    } else {
        shell.UsageError();
    }
}

void Serial(Shell &shell, CRaceEngine &engine, const ShellArgs &args)
{
    if (args.Count() != 2) {
        shell.UsageError();
        return;
    }
    if (args[1] == "stop") {
        g_RMonitorSerialOn = 0;
        engine.StopRMonitorSerial();
        Shell::Print("RMSERIAL", {{"port", "off"}});
        return;
    }
    const std::optional<long long> port = Shell::ParseInteger(args[1]);
    // The range is checked on the long long, before the cast to int could cut it.
    if (!port || *port < 1 || *port > 255) {
        shell.UsageError();
        return;
    }
    // Zero means that the port was opened.
    if (engine.StartRMonitorSerial(static_cast<int>(*port)) != 0) {
        g_RMonitorSerialOn = 0;
        // The shell's message box hook prints this as a BOX line, and it uses up an answer queued
        // with "answer".
        ShowMessageBox("Cannot open selected port. Please select another port.");
        return;
    }
    g_RMonitorSerialOn = 1;
    Shell::Print("RMSERIAL", {{"port", Number(*port)}});
}

} // namespace

// The handlers keep references and the shell offers no way to take a command back, so feed, race
// and engine must live as long as lines can be run.
RMonitorCommands::RMonitorCommands(Shell &shell, CRMonitorFeed &feed, CRaceData &race, CRaceEngine &engine)
    : m_feed(feed), m_engine(engine)
{
    feed.SetOwner(&shell);
    shell.AddCommand("rmon", "rmon start|stop|clients|session|refresh|header|beat",
                     [&shell, &feed, &race](const ShellArgs &args) { Server(shell, feed, race, args); });
    shell.AddCommand("rmserial", "rmserial PORT|stop",
                     [&shell, &engine](const ShellArgs &args) { Serial(shell, engine, args); });
    shell.OnMessage(WM_SOCKET_EVENT, [&feed](WPARAM code, LPARAM session) {
        return feed.OnRMonitorSocketEvent(code, session);
    });
}

RMonitorCommands::~RMonitorCommands()
{
    // The server is stopped while the feed still has its owner; only then is the shell detached.
    m_feed.StopRMonitorServer();
    m_feed.SetOwner(nullptr);
    g_RMonitorTcpOn = 0;
    g_RMonitorSerialOn = 0;
    m_engine.StopRMonitorSerial();
}
