// Where the main window sends a command of its menu or of a page's context menu, by the tab
// shown.

#include "core/commandrouting.h"

#include "core/pagehost.h"
#include "core/resultsfilecommands.h"

#include <gtest/gtest.h>

TEST(CommandRouting, ByTheTabShownAndTheCommand)
{
    constexpr int kSetup = PageHost::kSetupPage;
    constexpr int kAssign = PageHost::kAssignPage;
    constexpr int kTiming = PageHost::kTimingPage;
    constexpr int kNone = CommandRoute::kNoPage;
    const struct {
        int shown;
        int command;
        CommandRoute route;
    } cases[] = {
        // Open and Merge are the window's, the Timing page brought forward from another tab.
        {kSetup, ID_FILE_OPEN_RESULTS, {kNone, true}},
        {kAssign, ID_FILE_OPEN_RESULTS, {kNone, true}},
        {kTiming, ID_FILE_OPEN_RESULTS, {kNone, false}},
        {kAssign, ID_FILE_MERGE_RESULTS, {kNone, true}},
        // Close only while the Timing tab is shown.
        {kSetup, ID_FILE_CLOSE_RESULTS, {kNone, false, true}},
        {kAssign, ID_FILE_CLOSE_RESULTS, {kNone, false, true}},
        {kTiming, ID_FILE_CLOSE_RESULTS, {kNone, false}},
        // The crossing grid's "Set &Green" and "Add Driver", the place grid's and the
        // qualifying grid's "Assign".
        {kTiming, 32806, {kTiming, false}},
        {kTiming, 32835, {kTiming, false}},
        {kTiming, 32825, {kTiming, false}},
        {kTiming, 32843, {kTiming, false}},
        {kAssign, 32835, {kNone, false}},
        // The assignment grid's "&Delete Row", "&Copy", "&Paste" only on the Assign tab.
        {kAssign, 32799, {kAssign, false}},
        {kAssign, 32836, {kAssign, false}},
        {kAssign, 32837, {kAssign, false}},
        {kTiming, 32799, {kNone, false}},
        {kSetup, 32837, {kNone, false}},
        // The window's own commands go to no page.
        {kTiming, ID_FILE_SAVE_RESULTS, {kNone, false}},
        {kTiming, ID_FILE_RECOVER, {kNone, false}},
        {kSetup, 32771, {kNone, false}},
    };
    for (const auto &test : cases)
        EXPECT_EQ(RouteCommand(test.shown, test.command), test.route)
            << "tab " << test.shown << " command " << test.command;
}
