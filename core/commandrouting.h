#pragma once

// Where the main window sends a command of its menu or of a page's context menu (those menus
// belong to the main window, so their commands arrive there): to the page of the tab shown
// when the command is one of that page's. The results file commands are the session's, which
// the window calls itself: "&Open Results" and "Merge Results" bring the Timing tab forward
// first, "&Close" acts only while the Timing tab is shown. Pages are numbered as the window's
// tabs.
struct CommandRoute
{
    static constexpr int kNoPage = -1;

    int page = kNoPage;           // the page that receives the command
    bool selectTimingTab = false; // the Timing tab is selected before
    bool dropped = false;         // the command does nothing from the tab shown

    bool operator==(const CommandRoute &) const = default;
};

CommandRoute RouteCommand(int shownPage, int commandId);
