#pragma once

#include "core/pagehost.h"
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

    // What the main window offers the Setup page, for the shell's option commands.
    PageHost &Host() { return m_host; }

private:
    // The Timing page as the session shows on it: nothing, but the Recovery dialog, which
    // RECOVER ends with the number and "Clear Race Data" the "recover" command gave, the
    // crossings published, and what the session's end waits for.
    class ShellView : public SessionView
    {
    public:
        explicit ShellView(Session &session) : m_session(session) {}
        int RunRecoveryDialog() override;
        void ShowPublishedCrossing() override;
        void ShowEndWaiting(const std::string &text) override;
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

    // The main window as the Setup page sees it: the session's outputs, and the Timing page,
    // which is this session.
    class SetupHost : public PageHost
    {
    public:
        explicit SetupHost(Session &session) : m_session(session) {}
        SessionOutputs &Outputs() override;
        void SetMainWindowTitle(const std::string &) override {}
        bool IsPageShown(int page) const override { return page == kTimingPage; }
        void UpdateFtpControls() override {}
        void OnPassingsChanged() override;

    private:
        Session &m_session;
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
    SetupHost m_host{m_session};
};
