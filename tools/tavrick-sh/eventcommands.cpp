/*
 * These commands manage events on the upload server and convert results files, printing one line
 * per item and a closing summary. An event command is checked for its verb and word count, then
 * for a connection, and only then does its handler ask the server for anything. Names are matched
 * against a list fetched for that command. During an upload the worker's callbacks merely queue
 * closures, and the waiting shell thread runs them, so output stays on one thread and in order.
 * Conversion needs no connection, but is refused while a session is timed.
 */
#include "tools/tavrick-sh/eventcommands.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/ftp/uploadserver.h"
#include "session/session.h"
#include "upload/uploadfolder.h"
#include "upload/uploadnames.h"

#include <filesystem>
#include <strings.h>

namespace {

// Failed leaves the switch for the common return, so a value outside the enumerators reads
// "failed" too. Without a default case a compiler can still warn about a new enumerator.
const char *OutcomeName(UploadOutcome outcome)
{
    switch (outcome) {
    case UploadOutcome::Completed:
        return "completed";
    case UploadOutcome::Cancelled:
        return "cancelled";
    case UploadOutcome::Failed:
        break;
    }
    return "failed";
}

std::vector<ShellField> Count(int done, int count)
{
    return {{"done", std::to_string(done)}, {"of", std::to_string(count)}};
}

// A name as the operator gives it (blanks written as "_", as the output lines write them)
// matched against the names there are: the name itself first.
std::optional<std::string> FindName(const std::vector<std::string> &names, const std::string &word)
{
    // The exact pass comes first, so a name that really contains "_" wins over one that is merely
    // written that way: with "A B" and "A_B" listed, the word "A_B" means the second.
    for (const std::string &name : names)
        if (name == word)
            return name;
    std::optional<std::string> found;
    for (const std::string &name : names) {
        if (Shell::Value(name) != word)
            continue;
        // Two names with the same written form give no answer rather than the first one. "A B_C"
        // and "A_B C" are both written "A_B_C", so that word finds neither.
        if (found)
            return std::nullopt;
        found = name;
    }
    return found;
}

// The file of "UploadXML" a word names: a row of the folder, or its file name; uploaded in
// capitals with ".XML".
std::string UploadName(const std::string &word)
{
    std::string row = word;
    // The extension is cut in any case of letters, but only if something stands before it, so a
    // bare ".xml" is not reduced to nothing.
    if (row.size() > 4 && strcasecmp(row.c_str() + row.size() - 4, ".xml") == 0)
        row.resize(row.size() - 4);
    // Capitals come before the lookup because FindName compares letter case exactly. "heat1.xml"
    // becomes "HEAT1"; if the folder does not list it, it is still used as it stands and gets the
    // extension.
    row = UpperLatin1(row);
    return FindName(ListUploadFiles(UploadXmlPattern()), row).value_or(row) + kUploadExtension;
}

std::string DataRootPath(const std::string &path)
{
    // A path with a leading slash is taken as it is. Any other, an empty one included, is placed
    // under g_WorkingDir.
    return !path.empty() && path[0] == '/' ? path : JoinPath(g_WorkingDir, path);
}

} // namespace

// m_events receives `this` as its listener and is built last, after the queue and its mutex, so
// there is somewhere to report to from its first call. The commands capture `this` as well, so the
// object must live as long as the shell can run them.
EventCommands::EventCommands(Shell &shell, CUploadServer &upload, Session &session)
    : m_upload(upload),
      m_race(session.Race()),
      m_conversion(session.CommandPage(), session.FileCommands(), session.Race()),
      m_events(upload, this)
{
    shell.AddCommand("event",
                     "event list|new DATE NAME|delete NAME|races NAME|upload NAME FILE...|"
                     "delete-races NAME RACE...",
                     [this, &shell](const ShellArgs &args) { Event(shell, args); });
    shell.AddCommand("convert-results", "convert-results FILE...",
                     [this, &shell](const ShellArgs &args) { Convert(shell, args); });
}

void EventCommands::Queue(std::function<void()> print)
{
    // The lock guards only the deque. The closures run later and on another thread, so they must
    // own what they print.
    std::lock_guard lock(m_pendingMutex);
    m_pending.push_back(std::move(print));
}

void EventCommands::OnUploadStarted(int count)
{
    Queue([count] { Shell::Print("UPLOAD", Count(0, count)); });
}

void EventCommands::OnRaceUploaded(int done, int count, const RaceEntry *added)
{
    std::vector<ShellField> fields = Count(done, count);
    // The row is copied now, because the line is printed later and nothing here keeps the entry
    // behind `added` alive until then.
    if (added)
        fields.push_back({"added", added->row});
    Queue([fields] { Shell::Print("UPLOAD", fields); });
}

void EventCommands::OnUploadEnded(UploadOutcome outcome, int done, int count)
{
    std::vector<ShellField> fields = {{"result", OutcomeName(outcome)}};
    for (const ShellField &field : Count(done, count))
        fields.push_back(field);
    Queue([fields] { Shell::Print("UPLOADED", fields); });
}

void EventCommands::PrintQueued()
{
    // The queue is swapped out under the lock and run without it, so the worker can go on
    // reporting while a line is printed or a box is shown. What it adds meanwhile waits for the
    // next call.
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard lock(m_pendingMutex);
        pending.swap(m_pending);
    }
    for (const std::function<void()> &print : pending)
        print();
}

bool EventCommands::Connected()
{
    // An open session is reused, and connecting is tried only without one. On failure the line is
    // already printed, so the caller just returns.
    if (m_upload.HasUploadSession() || m_upload.ConnectUploadServer())
        return true;
    Shell::Print("EVENTS", {{"connected", "0"}});
    return false;
}

// An empty result means the reason has been printed: either the list could not be fetched, or the
// word matched no event or more than one. Callers return without a message of their own.
std::optional<std::string> EventCommands::FindEvent(const std::string &word)
{
    const std::optional<std::vector<std::string>> events = m_events.ListEvents();
    if (!events) {
        Shell::Print("EVENTS", {{"listed", "0"}});
        return std::nullopt;
    }
    const std::optional<std::string> event = FindName(*events, word);
    if (!event)
        Shell::Error("no event " + word);
    return event;
}

void EventCommands::Event(Shell &shell, const ShellArgs &args)
{
    const std::string verb = args.Count() >= 2 ? args[1] : std::string();
    const std::size_t count = args.Count();
    // Settled before Connected, so a mistyped line opens no connection. "new" is content with a
    // date alone, which gives an empty name, while "upload" and "delete-races" need at least one
    // item after the event.
    const bool known = (verb == "list" && count == 2) || (verb == "new" && count >= 3) ||
                       ((verb == "delete" || verb == "races") && count >= 3) ||
                       ((verb == "upload" || verb == "delete-races") && count >= 4);
    if (!known)
        return shell.UsageError();
    if (!Connected())
        return;
    if (verb == "list")
        List();
    else if (verb == "new")
        New(args[2], count > 3 ? args.Rest(3) : std::string());
    else if (verb == "delete")
        Delete(args.Rest(2));
    else if (verb == "races")
        Races(args.Rest(2));
    else if (verb == "upload")
        Upload(args);
    else
        DeleteRaces(args);
}

void EventCommands::List()
{
    const std::optional<std::vector<std::string>> events = m_events.ListEvents();
    // A list that could not be fetched prints listed=0, whereas a server without events prints
    // count=0.
    if (!events)
        return Shell::Print("EVENTS", {{"listed", "0"}});
    for (const std::string &event : *events)
        Shell::Print("EVENT", {{"name", event}});
    Shell::Print("EVENTS", {{"count", std::to_string(events->size())}});
}

void EventCommands::New(const std::string &date, const std::string &name)
{
    EventDate day;
    if (!ParseEventDate(date, day))
        return Shell::Error("not a date (YYYY-MM-DD): " + date);
    const bool made = m_events.NewEvent(day, name);
    // The folder name is worked out from the date and name, so it is printed even when the event
    // was not made.
    Shell::Print("EVENTNEW", {{"ok", made ? "1" : "0"}, {"name", EventFolderName(day, name)}});
}

void EventCommands::Delete(const std::string &word)
{
    const std::optional<std::string> event = FindEvent(word);
    if (!event)
        return;
    // The server's own spelling is passed on, not the typed word, which may have "_" for blanks.
    const bool deleted = m_events.DeleteEvent(*event);
    Shell::Print("EVENTDELETE", {{"ok", deleted ? "1" : "0"}, {"name", *event}});
}

void EventCommands::Races(const std::string &word)
{
    const std::optional<std::string> event = FindEvent(word);
    if (!event)
        return;
    const std::optional<std::vector<RaceEntry>> races = m_events.ListRaces(*event);
    if (!races)
        return Shell::Print("RACES", {{"event", *event}, {"listed", "0"}});
    for (const RaceEntry &race : *races)
        Shell::Print("RACE", {{"row", race.row}, {"file", race.remoteName}});
    Shell::Print("RACES", {{"event", *event}, {"count", std::to_string(races->size())}});
}

void EventCommands::Upload(const ShellArgs &args)
{
    // The event is a single word here because files follow it, so a name with blanks has to be
    // typed with "_". "delete" and "races" take the rest of the line and accept the blanks
    // themselves.
    const std::optional<std::string> event = FindEvent(args[2]);
    if (!event)
        return;
    // The races listed first, as the dialog shows them before Add Race(s).
    m_events.ListRaces(*event);
    std::vector<std::string> files;
    for (std::size_t i = 3; i < args.Count(); ++i)
        files.push_back(UploadName(args[i]));
    // Set before the worker starts, so that its first box is caught too. Each box is copied into
    // the queue and shown by the shell's thread, in its place among the progress lines.
    const PostedMessageBoxHook previous =
        SetPostedMessageBoxHook([this](const MessageBoxRequest &box) {
            Queue([box] { ShowMessageBox(box.text, box.caption, box.buttons, box.icon); });
        });
    if (m_events.StartUploadThread(*event, files))
        m_events.WaitForUpload([this] { PrintQueued(); });
    else
        Shell::Error("the upload could not be started");
    // The earlier hook is put back on both outcomes, since this one captures `this`. The queue is
    // emptied once more afterwards for anything that arrived after the wait last printed.
    SetPostedMessageBoxHook(previous);
    PrintQueued();
}

void EventCommands::DeleteRaces(const ShellArgs &args)
{
    const std::optional<std::string> event = FindEvent(args[2]);
    if (!event)
        return;
    const std::optional<std::vector<RaceEntry>> races = m_events.ListRaces(*event);
    if (!races)
        return Shell::Print("RACES", {{"event", *event}, {"listed", "0"}});
    std::vector<std::string> listed;
    for (const RaceEntry &race : *races)
        listed.push_back(race.remoteName);
    std::vector<std::string> names;
    // A word that matches no listed race is passed on as typed and still counts in the total, so
    // three words of which one is unknown give "of" as 3.
    for (std::size_t i = 3; i < args.Count(); ++i)
        names.push_back(FindName(listed, args[i]).value_or(args[i]));
    const int deleted = m_events.DeleteRaces(*event, names);
    Shell::Print("RACESDELETED",
                 {{"count", std::to_string(deleted)}, {"of", std::to_string(names.size())}});
}

void EventCommands::Convert(Shell &shell, const ShellArgs &args)
{
    if (args.Count() < 2)
        return shell.UsageError();
    // Conversion works through the session's own page and file commands, so it is refused while
    // that session is being timed.
    if (m_race.m_bTiming)
        return Shell::Error("a session is being timed");
    ResultsConversion total;
    for (std::size_t i = 1; i < args.Count(); ++i) {
        const std::string path = DataRootPath(args[i]);
        std::error_code error;
        // With an error code, is_directory does not throw: a path that is missing or cannot be
        // read gives false and goes to the file conversion.
        const ResultsConversion one = std::filesystem::is_directory(path, error)
                                          ? ConvertResultsFolder(path, m_conversion)
                                          : ConvertResultsFiles({path}, m_conversion);
        // Files found and files written are summed separately over the arguments, so the closing
        // line shows when some gave no XML, such as found 3 and written 2.
        total.found += one.found;
        for (const std::string &xml : one.written) {
            Shell::Print("CONVERTED", {{"xml", xml}});
            total.written.push_back(xml);
        }
    }
    Shell::Print("CONVERSION", {{"found", std::to_string(total.found)},
                                {"written", std::to_string(total.written.size())}});
}
