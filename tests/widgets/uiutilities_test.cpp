/*
 * Checks the icon lookup and the two calls that keep the Qt event queue running. The icon test
 * uses made-up paths, so the answer has to come from the name and the flags. The waiting tests set
 * a timer beside an event, to show that timers fire while the caller is held.
 */
#include "widgets/uiutilities.h"

#include "platform/namedsync.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <thread>

TEST(UiUtilities, ShellIconIndexDependsOnTheKindOnly)
{
    const int folder = GetShellIconIndex("/no/such/folder", true, false);
    const int open = GetShellIconIndex("/no/such/folder", true, true);
    EXPECT_NE(folder, open);
    EXPECT_EQ(GetShellIconIndex("/another/missing", true, false), folder);
    EXPECT_EQ(GetShellIconIndex("/x", true, true), open);
    const int text = GetShellIconIndex("/missing/notes.txt", false, false);
    EXPECT_NE(text, folder);
    // The open flag makes no difference for a file.
    EXPECT_EQ(GetShellIconIndex("/elsewhere/other.txt", false, true), text);
    EXPECT_FALSE(GetShellIcon(folder).isNull());
    EXPECT_TRUE(GetShellIcon(-1).isNull());
}

TEST(UiUtilities, PumpMessagesRunsWhatIsWaiting)
{
    EXPECT_EQ(PumpMessages(), 0) << "an empty queue returns at once";
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(ran);
}

TEST(UiUtilities, WaitWithMessagesKeepsTheQueueMoving)
{
    NamedEvent event;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // The result is 0 when the time runs out and 1 when the event was set.
    EXPECT_EQ(WaitWithMessages(event, 0), 0);
    EXPECT_TRUE(ran) << "input already waiting is handled before giving up";

    event.Set();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitWithMessages(event, 600000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience)
        << "returned for the event, not at the end of its ten minutes";

    NamedEvent later;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    // The event is set from a second thread, as this one is inside the wait; 60 ms leaves room for
    // many 1 ms ticks.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        later.Set();
    });
    EXPECT_EQ(WaitWithMessages(later, 5000), 1);
    // A std::thread must be joined before it is destroyed, or the program terminates.
    setter.join();
    EXPECT_GT(ticks, 0) << "the timer kept running during the wait";
}
