/*
 * Removes files on one background thread, so that whoever hands over a path does not wait for the
 * disk. Paths go into a queue and the thread takes them out in the order they came, as long as no
 * hold is alive. One mutex guards the queue, the hold count and the flags, and one condition
 * variable wakes both the thread and those waiting for it.
 */
#include "platform/laterremovals.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

class LaterRemovals
{
public:
    ~LaterRemovals()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Add(std::string path)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queued.push_back(std::move(path));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_changed.notify_all();
    }

    void WaitForAll()
    {
        std::unique_lock lock(m_mutex);
        // The queue is already empty while the last file is being removed, so m_removing is tested
        // too. With files queued and a hold alive, this waits until the hold ends.
        m_changed.wait(lock, [this] { return m_queued.empty() && !m_removing; });
    }

    void Hold(int change)
    {
        {
            std::lock_guard lock(m_mutex);
            m_holds += change;
        }
        m_changed.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // What is left at the process's end goes whatever is still being written.
            m_changed.wait(lock, [this] { return m_ending || (!m_queued.empty() && m_holds == 0); });
            // Reached with an empty queue only when m_ending is set, so the thread leaves after
            // the last file.
            if (m_queued.empty())
                return;
            const std::string path = std::move(m_queued.front());
            m_queued.pop_front();
            m_removing = true;
            // Unlocked for the unlink, so that Add and Hold need not wait for the disk.
            lock.unlock();
            unlink(path.c_str());
            lock.lock();
            m_removing = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queued;
    bool m_removing = false;
    int m_holds = 0;
    bool m_ending = false;
    std::thread m_thread;
};

// Process-wide: one queue and one removing thread for the whole process, the thread made at the
// first file handed over and joined as the process ends.
LaterRemovals &Removals()
{
    static LaterRemovals removals;
    return removals;
}

} // namespace

void RemoveLater(std::string path)
{
    Removals().Add(std::move(path));
}

void WaitForLaterRemovals()
{
    Removals().WaitForAll();
}

LaterRemovalsHold::LaterRemovalsHold()
{
    Removals().Hold(1);
}

LaterRemovalsHold::~LaterRemovalsHold()
{
    Removals().Hold(-1);
}
