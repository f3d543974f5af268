// The test shell's core: words of a line, output values, and the messages of other threads
// handled while the shell waits for input.

#include "tools/tavrick-sh/shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

TEST(Shell, WordsAndRestOfLine)
{
    const ShellArgs args("set  Miscl OrgName  Speedway, Inc.  ");
    ASSERT_EQ(args.Count(), 5u);
    EXPECT_EQ(args[0], "set");
    EXPECT_EQ(args[2], "OrgName");
    EXPECT_EQ(args.Rest(3), "Speedway, Inc.");
    EXPECT_EQ(args.Rest(9), "");
    EXPECT_EQ(ShellArgs("").Count(), 0u);
}

TEST(Shell, ValuesCarryNoBlanks)
{
    EXPECT_EQ(Shell::Value("Pro Stock\tA\nB"), "Pro_Stock_A_B");
    EXPECT_EQ(Shell::Seconds(61.0), "61.000");
}

TEST(Shell, AnswersOtherThreadsWhileWaitingAndItsOwnSendsAtOnce)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<Shell *> running{nullptr};
    std::atomic<bool> ownSendAnswered{false};
    std::thread shellThread([&] {
        Shell shell;
        std::thread::id handledOn;
        shell.OnMessage(5000, [&](WPARAM wParam, LPARAM) -> LRESULT {
            handledOn = std::this_thread::get_id();
            return static_cast<LRESULT>(wParam + 1);
        });
        shell.AddCommand("self", "self", [&](const ShellArgs &) {
            ownSendAnswered = SendAppMessage(&shell, 5000, 41, 0) == 42 &&
                              handledOn == std::this_thread::get_id();
        });
        running = &shell;
        shell.Run(fds[0]);
        running = nullptr;
    });
    while (!running)
        std::this_thread::yield();

    // Nothing has been typed: the shell is waiting for input and still answers.
    EXPECT_EQ(SendAppMessage(running, 5000, 6, 0), 7);
    EXPECT_TRUE(PostAppMessage(running, 5000, 0, 0));

    const char script[] = "self\nquit\n";
    EXPECT_EQ(write(fds[1], script, sizeof script - 1), static_cast<ssize_t>(sizeof script - 1));
    close(fds[1]); // the end of the input ends the shell whatever happened to "quit"
    shellThread.join();
    close(fds[0]);
    EXPECT_TRUE(ownSendAnswered);
}

TEST(Shell, EveryCapabilityHandlesAMessageInTurn)
{
    Shell shell;
    std::string order;
    shell.OnMessage(5009, [&](WPARAM, LPARAM) -> LRESULT {
        order += "engine ";
        return 1;
    });
    shell.OnMessage(5009, [&](WPARAM, LPARAM) -> LRESULT {
        order += "feed";
        return 2;
    });
    EXPECT_EQ(SendAppMessage(&shell, 5009, 0, 0), 1);
    EXPECT_EQ(order, "engine feed");
}

} // namespace
