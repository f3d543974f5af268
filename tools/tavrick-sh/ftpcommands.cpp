/*
 * Drives two separate FTP paths from shell commands: the periodic feed that belongs to the
 * session's outputs, and an upload session owned by this object. Feed events may arrive on the
 * feed's worker thread, so they are queued under a mutex and printed later by Pump() on the
 * shell's loop, which also fires the feed's timer. The upload commands run directly on the shell's
 * thread and go through UploadConnection() first, so that they work on a live connection.
 */
#include "tools/tavrick-sh/ftpcommands.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "outputs/sessionoutputs.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/ftp/ftpsettings.h"
#include "tools/tavrick-sh/shell.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Other leaves the switch and shares the final return, which also answers for a value outside the
// enumeration.
const char *EntryType(FtpEntryType type)
{
    switch (type) {
    case FtpEntryType::File:
        return "file";
    case FtpEntryType::Folder:
        return "folder";
    case FtpEntryType::Other:
        break;
    }
    return "other";
}

// Prints ok first, then the caller's fields, then the error text on failure, and the server's last
// response at the end. Call it right after the operation, since the error and response are read
// from the connection at this point.
void PrintResult(const FtpClient &connection, bool ok, std::vector<ShellField> fields = {})
{
    std::vector<ShellField> line = {{"ok", ok ? "1" : "0"}};
    line.insert(line.end(), fields.begin(), fields.end());
    if (!ok)
        line.push_back({"error", connection.ErrorText()});
    line.push_back({"response", connection.LastResponse()});
    Shell::Print("FTP", line);
}

} // namespace

FtpCommands::FtpCommands(Shell &shell, SessionOutputs &outputs, const CRaceData &race)
    : m_outputs(outputs), m_race(race), m_feed(outputs.FtpFeed())
{
    // From here on events can arrive; the mutex and the queue are members and already constructed
    // by then.
    outputs.SetFtpFeedListener(this);
    shell.AddCommand("feed", "feed start|stop|port N|login SERVER USER PASSWORD",
                     [this, &shell](const ShellArgs &args) { Feed(shell, args); });
    shell.AddCommand("ftp",
                     "ftp login SERVER USER PASSWORD|port N|connect|close|pwd|cd FOLDER|"
                     "ls [FOLDER]|mkd NAME|rmd NAME|dele NAME|put LOCAL REMOTE",
                     [this, &shell](const ShellArgs &args) { Ftp(shell, args); });
    shell.AddPump([this] { Pump(); });
}

FtpCommands::~FtpCommands()
{
    // Unhooks the listener before the members go, so that no later event is sent to a destroyed
    // queue.
    m_outputs.SetFtpFeedListener(nullptr);
}

void FtpCommands::Login(const std::string &server, const std::string &user,
                        const std::string &password)
{
    // The feed's settings dialog opened, the three fields typed over and OK pressed.
    FeedSettings settings = FeedSettingsForDialog();
    // Settings other than the ones assigned here keep the values the dialog would have opened
    // with.
    settings.login.server = server;
    settings.login.user = user;
    settings.login.password = password;
    settings.path.reset();
    const FeedSettingsProblem problem = StoreFeedSettings(settings);
    if (problem != FeedSettingsProblem::None)
        return ShowFeedSettingsProblem(problem);
    // As the dialog's OK: the next feed cycle connects with the new login, once the upload
    // that may be under way (its waits are bounded) has ended.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerWait;
    // Looks every 20 ms, for at most kWorkerWait (60 seconds), and blocks the shell's loop
    // meanwhile.
    while (m_feed.IsFtpXmlWorkerRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked again because the loop may have ended on the deadline; with the worker still running
    // the connection is left alone.
    if (!m_feed.IsFtpXmlWorkerRunning())
        m_feed.DisconnectFtpXml();
}

void FtpCommands::OnFtpFeedEvent(const FtpFeedEvent &event)
{
    // The worker may add an event while Pump() takes the queue, so both hold this mutex.
    std::lock_guard lock(m_eventsMutex);
    m_events.push_back(event);
}

void FtpCommands::Feed(Shell &shell, const ShellArgs &args)
{
    const std::string verb = args.Count() >= 2 ? args[1] : std::string();
    if (verb == "start" && args.Count() == 2) {
        Option::EnableFtp.Set(1);
        m_timerOn = true;
        m_interval = std::chrono::milliseconds(CFtpFeed::FtpTimerIntervalMs());
        // The first tick comes one whole interval after the start, not at once.
        m_nextTick = std::chrono::steady_clock::now() + m_interval;
        // The interval is printed in whole seconds by integer division: 5000 ms gives 5, and 1500
        // ms would give 1.
        Shell::Print("FEED", {{"state", "on"},
                              {"interval", std::to_string(m_interval.count() / 1000)}});
    } else if (verb == "stop" && args.Count() == 2) {
        Option::EnableFtp.Set(0);
        // The close is requested only while timing runs; the option is switched off either way.
        if (m_race.m_bTiming)
            m_feed.RequestFtpClose();
        Shell::Print("FEED", {{"state", "off"}});
    } else if (verb == "port" && args.Count() == 3 && Shell::ParseInteger(args[2])) {
        m_feed.SetServerPort(static_cast<int>(*Shell::ParseInteger(args[2])));
    } else if (verb == "login" && args.Count() >= 5) {
        // The password is the rest of the line from the fourth argument on, so it may contain
        // blanks.
        Login(args[2], args[3], args.Rest(4));
    } else {
        shell.UsageError();
    }
}

// With no session yet it connects; otherwise it checks the connection and reconnects only if that
// check fails. False means no upload command can run.
bool FtpCommands::UploadConnection()
{
    if (!m_upload.HasUploadSession())
        return m_upload.ConnectUploadServer();
    return m_upload.CheckUploadConnection() || m_upload.ReconnectUploadServer();
}

void FtpCommands::Ftp(Shell &shell, const ShellArgs &args)
{
    const std::string verb = args.Count() >= 2 ? args[1] : std::string();
    const std::size_t count = args.Count();
    if (verb == "login" && count >= 5) {
        const UploadSettingsProblem problem = StoreUploadSettings(
            {.server = args[2], .serverIp = "", .user = args[3], .password = args.Rest(4)});
        if (problem != UploadSettingsProblem::None)
            ShowMessageBox(UploadSettingsMessage(problem), "Tavrick", MB_OK, MB_ICONWARNING);
        return;
    }
    if (verb == "port" && count == 3 && Shell::ParseInteger(args[2])) {
        m_upload.SetServerPort(static_cast<int>(*Shell::ParseInteger(args[2])));
        return;
    }
    if (verb == "connect" && count == 2) {
        Shell::Print("FTP", {{"connected", m_upload.ConnectUploadServer() ? "1" : "0"}});
        return;
    }
    if (verb == "close" && count == 2) {
        m_upload.DisconnectUploadServer();
        Shell::Print("FTP", {{"connected", "0"}});
        return;
    }
    // A folder or file name is the rest of the line, blanks and all.
    const std::string name = args.Rest(2);
    // The verb and its argument count are checked before any connection is made, so a mistyped
    // command costs no network traffic. "ls" may stand alone, which leaves the name empty, while
    // "put" needs exactly two names and so can't take blanks the way the others do.
    const bool known = (verb == "pwd" && count == 2) || verb == "ls" ||
                       ((verb == "cd" || verb == "mkd" || verb == "rmd" || verb == "dele") &&
                        count >= 3) ||
                       (verb == "put" && count == 4);
    if (!known) {
        shell.UsageError();
        return;
    }
    if (!UploadConnection()) {
        Shell::Print("FTP", {{"connected", "0"}});
        return;
    }
    // Valid to dereference only after UploadConnection() has returned true.
    FtpClient &connection = *m_upload.UploadConnection();
    if (verb == "pwd") {
        std::string folder;
        const bool ok = connection.GetCurrentDirectory(folder);
        PrintResult(connection, ok, {{"folder", folder}});
    } else if (verb == "ls") {
        std::vector<FtpEntry> entries;
        const bool ok = connection.List(entries, name);
        // The entries come before the result line, so a reader can take that FTP line as the end
        // of the listing.
        for (const FtpEntry &entry : entries)
            Shell::Print("FTPENTRY", {{"name", entry.name},
                                      {"type", EntryType(entry.type)},
                                      {"size", std::to_string(entry.size)}});
        PrintResult(connection, ok);
    } else if (verb == "cd") {
        const bool ok = connection.SetCurrentDirectory(name);
        PrintResult(connection, ok, {{"folder", connection.CurrentFolder()}});
    } else if (verb == "mkd") {
        PrintResult(connection, connection.CreateDirectory(name));
    } else if (verb == "rmd") {
        PrintResult(connection, connection.RemoveDirectory(name));
    } else if (verb == "dele") {
        PrintResult(connection, connection.Remove(name));
    } else {
        // Only "put" is left here, as the other known verbs were handled above. The local name is
        // joined to the data root.
        PrintResult(connection, connection.StoreFile(JoinPath(g_WorkingDir, args[2]), args[3]));
    }
}

void FtpCommands::Pump()
{
    if (m_timerOn && std::chrono::steady_clock::now() >= m_nextTick) {
        // Counted from now rather than from the missed tick, so a late loop causes no burst: with
        // a 5 second interval, a tick due at 10 but run at 12 is followed by one at 17.
        m_nextTick = std::chrono::steady_clock::now() + m_interval;
        m_outputs.OnFtpTimer();
    }
    std::deque<FtpFeedEvent> events;
    {
        // The queue is swapped out under the lock and printed after it is released, so the worker
        // never waits for output.
        std::lock_guard lock(m_eventsMutex);
        events.swap(m_events);
    }
    for (const FtpFeedEvent &event : events) {
        const std::string total = std::to_string(event.stats.bytesTotal);
        switch (event.kind) {
        case FtpFeedEvent::Kind::Uploaded:
            Shell::Print("FEED", {{"sent", event.text},
                                  {"bytes", std::to_string(event.stats.bytesLast)},
                                  {"total", total}});
            break;
        case FtpFeedEvent::Kind::Failed:
            Shell::Print("FEED", {{"error", event.text}});
            break;
        case FtpFeedEvent::Kind::Reconnected:
            Shell::Print("FEED", {{"reconnect", event.connected ? "1" : "0"}});
            break;
        case FtpFeedEvent::Kind::SwitchedOff:
            Shell::Print("FEED", {{"state", "off"}});
            break;
        }
    }
}
