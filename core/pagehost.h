#pragma once

#include <string>

class MessageTarget;
class SessionOutputs;

// What the main window offers its pages, so that no page reaches into another or into the
// window: the session's live outputs it owns (the viewer server, the RMonitor and FTP feeds,
// the live race-data file), its title, which page is shown, the Setup page's FTP controls and
// the routing of the pages' context-menu commands; and what one page needs of another (the
// Timing page's RMonitor server, STOP and its FTP feed's timer), each forwarded by the window
// to the page that has it. What a page asks of what the session shows goes to the session,
// which tells its view. While a page is missing (the window is still making its pages) its
// part does nothing.
class PageHost
{
public:
    // The pages in the order of the window's tabs.
    static constexpr int kSetupPage = 0;
    static constexpr int kAssignPage = 1;
    static constexpr int kTimingPage = 2;

    virtual ~PageHost() = default;

    virtual SessionOutputs &Outputs() = 0;
    // Where the session's parts post their notices; none for a host without a session.
    virtual MessageTarget *SessionNotices() { return nullptr; }
    virtual void SetMainWindowTitle(const std::string &title) = 0;
    virtual bool IsPageShown(int page) const = 0;
    virtual void UpdateFtpControls() = 0;
    // A command chosen in a page's context menu: those menus belong to the main window, which
    // routes the command to the page shown. A host without pages does nothing.
    virtual void PostMenuCommand(int) {}
    // The viewer server on "Network"/"Port"; -1 when it cannot listen there.
    virtual int StartViewerServer() { return -1; }
    virtual void StopViewerServer() {}
    // The main window's command "Recover" (32826).
    virtual void EnableRecoverCommand(bool) {}

    // The RMonitor server, which the Timing page runs on "RMonitor"/"Port"; false when it
    // cannot listen there.
    virtual bool StartRMonitorServer() { return false; }
    virtual void StopRMonitorServer() {}
    // STOP, as the Timing page's button stops the timed session (with its autosave).
    virtual void StopSession() {}
    // The Timing page's timer 7011 of the FTP feed.
    virtual void StartFtpTimer() {}
};
