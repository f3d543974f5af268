#pragma once

#include <string>

class CFtpFeed;
class CFtpFeedListener;
class CRMonitorFeed;
class ViewerFeed;

// What the main window offers its pages, so that no page reaches into another or into the
// window: the viewer server it runs, its title, which page is shown, the Setup page's FTP
// controls and the routing of the pages' context-menu commands; and what one page needs of
// another (the Timing page's RMonitor server and feed, its session, its place grid and panes,
// its FTP feed and transponder check), each forwarded by the window to the page that has it. While a page is missing (the window is still making its
// pages) its part does nothing.
class PageHost
{
public:
    // The pages in the order of the window's tabs.
    static constexpr int kSetupPage = 0;
    static constexpr int kAssignPage = 1;
    static constexpr int kTimingPage = 2;

    virtual ~PageHost() = default;

    virtual ViewerFeed &Viewers() = 0;
    virtual void SetMainWindowTitle(const std::string &title) = 0;
    virtual bool IsPageShown(int page) const = 0;
    virtual void UpdateFtpControls() = 0;
    // A command chosen in a page's context menu: those menus belong to the main window, which
    // routes the command to the page shown. A host without pages does nothing.
    virtual void PostMenuCommand(int) {}
    // With reset the Timing page's transponder check window starts again from the working
    // assignments; the RMonitor feed sends its session header again. A host without a Timing
    // page does nothing.
    virtual void ShowTransponderCheck(bool reset) {}
    virtual void ResendRMonitorHeader() {}

    // The viewer server on "Network"/"Port"; -1 when it cannot listen there.
    virtual int StartViewerServer() { return -1; }
    virtual void StopViewerServer() {}
    // The main window's command "Recover" (32826).
    virtual void EnableRecoverCommand(bool) {}

    // The Timing page's RMonitor feed (null without the page) and its server on
    // "RMonitor"/"Port"; false when it cannot listen there.
    virtual CRMonitorFeed *RMonitorFeed() { return nullptr; }
    virtual bool StartRMonitorServer() { return false; }
    virtual void StopRMonitorServer() {}
    // STOP, as the Timing page's button stops the timed session (with its autosave).
    virtual void StopSession() {}
    // The Timing page follows a rescore: the place grid's rows, the crossing panes with their
    // hide filters, the views after new crossings.
    virtual void ResizePlaceGridRows() {}
    virtual void ApplyHideFilters() {}
    virtual void OnPassingsChanged() {}

    // The Timing page's FTP feed (null without the page) and its timer 7011.
    virtual CFtpFeed *FtpFeed() { return nullptr; }
    virtual void StartFtpTimer() {}
    // Who hears of what the feed does: the Setup page.
    virtual CFtpFeedListener *FtpFeedListener() { return nullptr; }
};
