#pragma once

#include "core/resultscommandpage.h"
#include "core/sessionview.h"
#include "session/sessionnoticeview.h"

#include <cstdint>

class Session;
class SessionCommands;
class SessionOutputs;
class Shell;

// The shell's commands of the Timing page and the main window on the session the shell owns,
// as the program runs it: the flag commands, the clocks, the results files with their saves,
// and the recovery. What only a shell needs is here: the Recovery dialog's answer given by a
// command, a PUBLISH line for every crossing the engine publishes, the date fixed for a
// scripted race, the wait for the live race-data file.
class SessionShell
{
public:
    SessionShell(Shell &shell, Session &session);
    ~SessionShell();
    SessionShell(const SessionShell &) = delete;
    SessionShell &operator=(const SessionShell &) = delete;

private:
    // The Timing page as the session shows on it: nothing, but the Recovery dialog, which
    // RECOVER ends with the number and "Clear Race Data" the "recover" command gave, and the
    // crossings published.
    class ShellView : public SessionView
    {
    public:
        explicit ShellView(Session &session) : m_session(session) {}
        int RunRecoveryDialog() override;
        void ShowPublishedCrossing() override;
        std::uint32_t m_count = 0;
        bool m_clear = false;

    private:
        Session &m_session;
    };

    // The window's part of the session's notices: each printed as it comes in; everything
    // that follows it the session runs.
    class ShellNotices : public SessionNoticeView
    {
    public:
        void NoticeArrived(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    };

    void Register(Shell &shell);
    void RegisterSaves(Shell &shell);
    void RegisterOpen(Shell &shell);
    void RegisterRecovery(Shell &shell);
    void RegisterOutputs(Shell &shell);

    Session &m_session;
    SessionCommands &m_commands;
    ShellView m_view{m_session};
    ShellNotices m_notices;
};
