#pragma once

#include <string>

class ViewerFeed;

// What the main window offers its pages, so that no page reaches into another or into the
// window: the viewer server it runs, its title, which page is shown, the Setup page's FTP
// controls and the routing of the pages' context-menu commands.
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
    // routes the command to the page shown.
    virtual void PostMenuCommand(int commandId) = 0;
};
