/*
 * Runs the task on one lazily started thread, with two counters under m_mutex telling the asks
 * made from the asks a finished run has covered.
 */
#include "engine/backgroundtask.h"

BackgroundTask::BackgroundTask(std::function<void()> task) : m_task(std::move(task)) {}

BackgroundTask::~BackgroundTask()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundTask::Request()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_asked;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

bool BackgroundTask::WaitUntilDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Fixed here, so asks made later do not lengthen the wait.
    const std::uint64_t asked = m_asked;
    return m_changed.wait_for(lock, timeout, [&] { return m_answered >= asked; });
}

void BackgroundTask::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_answered < m_asked; });
        if (m_stopping)
            return;
        // The run reads what it writes after every ask so far: it answers them all.
        const std::uint64_t answering = m_asked;
        // Held through the task, the lock would make Request wait for it.
        lock.unlock();
        m_task();
        lock.lock();
        // Asks 4 and 5 made while a run answers 3 leave m_answered at 3, so one more run takes it
        // to 5.
        m_answered = answering;
        m_changed.notify_all();
    }
}
