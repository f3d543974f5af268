#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A task run on a thread of its own when asked, never by the one who asks: for the files
// rewritten every second (the recovery file, the live race-data file), so that the window
// never waits for their building nor for the disk. Asks that come while the task runs make one
// more run after it, so a slow disk costs runs, never a queue of them. The thread starts at the
// first ask.
class BackgroundTask
{
public:
    explicit BackgroundTask(std::function<void()> task);
    // Lets a run in progress end, then stops; asks not yet answered are dropped.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    void Request();
    // Until the runs asked for so far are done, at most the time given; true when they are.
    bool WaitUntilDone(std::chrono::milliseconds timeout);

private:
    void Run();

    std::function<void()> m_task;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_asked = 0;
    std::uint64_t m_answered = 0; // the asks a finished run began after
    bool m_stopping = false;
    std::thread m_thread;
};
