#include "tools/tavrick-sh/sessionshell.h"

#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "links/decoderlink.h"
#include "links/recoveryrequest.h"
#include "outputs/sessionoutputs.h"
#include "platform/laterremovals.h"
#include "session/session.h"
#include "tools/tavrick-sh/enginecommands.h"
#include "tools/tavrick-sh/resultscommands.h"
#include "tools/tavrick-sh/shell.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

// How long "live" waits for the live race-data file.
constexpr std::chrono::seconds kLiveFileWait{10};
// How long a save waits for its XML copy, which the session writes on a thread of its own.
constexpr std::chrono::seconds kXmlCopyWait{60};
// How long a flag command and the timer wait for the rewrite of the recovery file they asked
// for, which the session writes on a thread of its own as the program does.
constexpr std::chrono::seconds kRecoveryFileWait{60};

// "YYYY-MM-DD HH:MM:SS" in local time.
std::optional<std::time_t> LocalTime(const std::string &text)
{
    std::tm local{};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &rest) != 6)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return time;
}

void PrintStates(const CommandStates &states)
{
    std::vector<ShellField> fields;
    for (const SessionCommandRow &row : kSessionCommandRows)
        fields.emplace_back(row.shellName, states.IsEnabled(row.command) ? "1" : "0");
    Shell::Print("STATES", fields);
}

// "flag" and the shell names of the flag commands, as its usage gives them.
std::string FlagUsage()
{
    std::string usage = "flag ";
    for (const SessionCommandRow &row : kSessionCommandRows) {
        if (row.flag)
            usage += std::string(usage.back() == ' ' ? "" : "|") + row.shellName;
    }
    return usage;
}

} // namespace

SessionShell::SessionShell(Shell &shell, Session &session)
    : m_session(session), m_commands(session.Commands())
{
    session.SetView(&m_view);
    session.SetNoticeView(&m_notices);
    Register(shell);
}

SessionShell::~SessionShell()
{
    m_session.SetNoticeView(nullptr);
    m_session.SetView(nullptr);
}

void SessionShell::ShellNotices::NoticeArrived(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    Shell::PrintPost(message, wParam, lParam);
}

// The File menu's "Save Results" and "Save Results As", through the results commands, with the
// save chooser answered by the file named.
void SessionShell::RegisterSaves(Shell &shell)
{
    const auto save = [this, &shell](bool askForName) {
        return [this, &shell, askForName](const ShellArgs &args) {
            if (askForName && args.Count() < 2)
                return shell.UsageError();
            if (args.Count() >= 2)
                shell.AnswerNextChooser(args.Rest(1));
            CResultsFileCommands &commands = m_session.FileCommands();
            const bool saved = askForName ? commands.OnSaveResultsAs() : commands.OnSaveResults();
            shell.ForgetChooserAnswer();
            // The file and its copy for the upload are on the disk (or their failures told)
            // before the save is reported, and the files they replaced removed, so that a
            // script reads what it wrote and lists the folders as the save leaves them.
            const bool written = saved && commands.FinishSave();
            m_session.WaitForXmlCopies(kXmlCopyWait);
            WaitForLaterRemovals();
            std::string path = m_session.Files().m_strResultsPath;
            if (path.rfind(g_WorkingDir + "/", 0) == 0)
                path = "./" + path.substr(g_WorkingDir.size() + 1);
            Shell::Print("SAVED", {{"written", written ? "1" : "0"}, {"path", written ? path : ""}});
        };
    };
    shell.AddCommand("save-results", "save-results [PATH]", save(false));
    shell.AddCommand("save-results-as", "save-results-as PATH", save(true));
}

int SessionShell::ShellView::RunRecoveryDialog()
{
    const int flag = RecoverStoredCrossings(m_session.Link(), m_count, m_clear);
    Shell::Print("RECOVER", {{"flag", std::to_string(flag)},
                             {"nextseq", std::to_string(m_session.Race().m_nextSeq.load())}});
    return flag;
}

void SessionShell::ShellView::ShowPublishedCrossing()
{
    PrintPublishedCrossing(m_session.Engine());
}

void SessionShell::ShellView::ShowEndWaiting(const std::string &text)
{
    Shell::Print("WAIT", {{"text", text}});
}

// The File menu's "Open Results", through the results commands, with the open chooser answered
// by the file named: refused while a session is timed.
void SessionShell::RegisterOpen(Shell &shell)
{
    shell.AddCommand("open-results", "open-results PATH", [this, &shell](const ShellArgs &args) {
        if (args.Count() < 2)
            return shell.UsageError();
        shell.AnswerNextChooser(args.Rest(1));
        const bool read = m_session.FileCommands().OnOpenResults();
        shell.ForgetChooserAnswer();
        Shell::Print("OPENED", {{"read", read ? "1" : "0"},
                                {"file", read ? m_session.FileCommands().m_strResultsFile : ""}});
    });
}

// After the program stopped while a session was timed: the main window's recovery question and
// the Recover command with its dialog's RECOVER.
void SessionShell::RegisterRecovery(Shell &shell)
{
    shell.AddCommand("has-data", "has-data", [this, &shell](const ShellArgs &args) {
        if (args.Count() != 1)
            return shell.UsageError();
        static const char *const kAnswers[] = {"none", "recover", "keep"};
        const SessionCommands::RecoveryAnswer answer = m_commands.AskRecoveryQuestion();
        Shell::Print("RECOVERY", {{"answer", kAnswers[static_cast<int>(answer)]}});
        if (answer == SessionCommands::RecoveryAnswer::Recover)
            m_commands.RecoverSession();
    });
    shell.AddCommand("recover", "recover N [clear]", [this, &shell](const ShellArgs &args) {
        const bool clear = args.Count() == 3 && args[2] == "clear";
        const auto count = args.Count() == 2 || clear ? Shell::ParseInteger(args[1]) : std::nullopt;
        if (!count || *count < 0 || *count > std::numeric_limits<std::uint32_t>::max())
            return shell.UsageError();
        if (g_DemoMode.load())
            return Shell::Error("Recover does nothing in demo mode");
        m_view.m_count = static_cast<std::uint32_t>(*count);
        m_view.m_clear = clear;
        m_commands.FileRecover();
    });
}

// What a scripted race needs to compare what it writes: the date a new session is stamped
// with, fixed, and the rewrites of the live race-data file waited for.
void SessionShell::RegisterOutputs(Shell &shell)
{
    const char *const dateUsage = "racedate YYYY-MM-DD HH:MM:SS|now";
    shell.AddCommand("racedate", dateUsage, [this, &shell](const ShellArgs &args) {
        if (args.Count() == 2 && args[1] == "now")
            return m_commands.SetDateClock(nullptr);
        const std::optional<std::time_t> time =
            args.Count() == 3 ? LocalTime(args[1] + " " + args[2]) : std::nullopt;
        if (!time)
            return shell.UsageError();
        m_commands.SetDateClock([time] { return RaceDateTime{true, *time}; });
    });
    shell.AddCommand("live", "live", [this, &shell](const ShellArgs &args) {
        if (args.Count() != 1)
            return shell.UsageError();
        const bool written = m_session.Outputs().WaitForLiveRaceData(kLiveFileWait);
        Shell::Print("LIVE", {{"written", written ? "1" : "0"}});
    });
}

void SessionShell::Register(Shell &shell)
{
    // The flag buttons, by their shell names.
    shell.AddCommand("flag", FlagUsage(), [this, &shell](const ShellArgs &args) {
        const SessionCommandRow *row = args.Count() == 2 ? FindSessionCommand(args[1]) : nullptr;
        if (!row || !row->flag)
            return shell.UsageError();
        (m_commands.*row->run)();
        // The key's rewrite of the recovery file is done when the next command comes.
        m_commands.WaitForRecoveryFile(kRecoveryFileWait);
    });
    shell.AddCommand("states", "states", [this](const ShellArgs &) { PrintStates(m_commands.States()); });
    shell.AddCommand("qualify", "qualify on|off", [this, &shell](const ShellArgs &args) {
        if (args.Count() != 2 || (args[1] != "on" && args[1] != "off"))
            return shell.UsageError();
        const bool switched = m_commands.ShowQualifying(args[1] == "on");
        Shell::Print("QUALIFY", {{"on", std::to_string(m_session.Race().m_bQualify.load())},
                                 {"switched", switched ? "1" : "0"}});
    });
    // The Timing page's one-second timer, and a decoder's status report.
    const auto clock = [this, &shell](void (SessionCommands::*step)()) {
        return [this, &shell, step](const ShellArgs &args) {
            if (args.Count() != 1)
                return shell.UsageError();
            (m_commands.*step)();
            m_commands.WaitForRecoveryFile(kRecoveryFileWait);
            Shell::Print("CLOCK", {{"remaining", Shell::Value(m_commands.TimeRemainingText())},
                                   {"finish", std::to_string(m_session.Race().m_bFinish.load())}});
        };
    };
    shell.AddCommand("tick", "tick", clock(&SessionCommands::OnOneSecond));
    shell.AddCommand("status", "status", clock(&SessionCommands::UpdateFlagButtons));
    shell.AddCommand("lap", "lap TX", [this, &shell](const ShellArgs &args) {
        const auto tx = args.Count() == 2 ? Shell::ParseInteger(args[1]) : std::nullopt;
        if (!tx)
            return shell.UsageError();
        if (!m_commands.AddManualLap(static_cast<std::int32_t>(*tx)))
            Shell::Error("no lap for " + args[1]);
    });
    RegisterResultsCommands(shell, m_session);
    RegisterSaves(shell);
    RegisterOpen(shell);
    RegisterRecovery(shell);
    RegisterOutputs(shell);
}
