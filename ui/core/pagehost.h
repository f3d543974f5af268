#pragma once

#include <string>

class ViewerFeed;

// What the main window offers its pages, so that no page reaches into another or into the
// window: the viewer server it runs, its title, which page is shown, the Setup page's FTP
// controls, and the Timing page's transponder check and RMonitor feed.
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
    // With reset the Timing page's transponder check window starts again from the working
    // assignments; the RMonitor feed sends its session header again. A host without a Timing
    // page does nothing.
    virtual void ShowTransponderCheck(bool reset) {}
    virtual void ResendRMonitorHeader() {}
};
