// The signals that ask the program to end, caught while the object lives: each is told to the
// handler on its own thread, in the order they came, a signal ignored from the start stays
// ignored, and the earlier actions come back when the object goes.

#include "platform/terminationsignals.h"

#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>

namespace {

class Told
{
public:
    TerminationSignals::Handler Handler()
    {
        return [this](int signal) {
            std::lock_guard lock(m_mutex);
            m_signals.push_back(signal);
            m_changed.notify_all();
        };
    }
    std::vector<int> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kPatience, [&] { return m_signals.size() >= count; });
        return m_signals;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_signals;
};

void (*HandlerOf(int signal))(int)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

} // namespace

TEST(TerminationSignals, EachSignalIsToldInOrderAndTheEarlierActionsComeBack)
{
    // As a program started from a desktop or a terminal has them (a test run in the background
    // may have been started ignoring some).
    const auto hangUp = std::signal(SIGHUP, SIG_DFL);
    const auto interrupt = std::signal(SIGINT, SIG_DFL);
    const auto terminate = std::signal(SIGTERM, SIG_DFL);
    Told told;
    {
        TerminationSignals signals(told.Handler());
        ASSERT_TRUE(signals.Caught());
        std::raise(SIGHUP);
        std::raise(SIGINT);
        std::raise(SIGTERM);
        EXPECT_EQ(told.WaitFor(3), (std::vector<int>{SIGHUP, SIGINT, SIGTERM}));
    }
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        EXPECT_EQ(HandlerOf(signal), SIG_DFL) << signal;
    std::signal(SIGHUP, hangUp);
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, terminate);
}

// A program started with nohup, or in the background of a shell, keeps the hang-up and the
// terminal's interrupt away from it.
TEST(TerminationSignals, ASignalIgnoredFromTheStartStaysIgnored)
{
    const auto hangUp = std::signal(SIGHUP, SIG_IGN);
    const auto terminate = std::signal(SIGTERM, SIG_DFL);
    Told told;
    {
        TerminationSignals signals(told.Handler());
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        EXPECT_EQ(told.WaitFor(1), std::vector<int>{SIGTERM});
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, hangUp);
    std::signal(SIGTERM, terminate);
}
