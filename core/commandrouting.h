#pragma once

// Where the main window sends a command of its menu or of a page's context menu (those menus
// belong to the main window, so their commands arrive there): to the page of the tab shown
// when the command is one of that page's, and "&Open Results" and "Merge Results" always to the
// Timing page, whose tab is brought forward first. Pages are numbered as the window's tabs.
struct CommandRoute
{
    static constexpr int kNoPage = -1;

    int page = kNoPage;           // the page that receives the command
    bool selectTimingTab = false; // the Timing tab is selected before

    bool operator==(const CommandRoute &) const = default;
};

CommandRoute RouteCommand(int shownPage, int commandId);
