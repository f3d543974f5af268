#pragma once

#include "platform/appmessages.h"
#include "platform/messageloop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// An owner window for the tests, and the loop of the thread that made it: posted messages and
// queued work wait, in the order they came, until that thread pumps them (the messages into a
// handler), as a window's message loop would. Work queued for later joins them when its time
// has come on the loop's clock: the steady clock, or once the test stops it, the time the test
// moves it to.
class PumpedOwner : public MessageTarget, public MessageLoop
{
public:
    using Handler = std::function<void(const AppMessage &)>;

    explicit PumpedOwner(Handler handler) : m_handler(std::move(handler))
    {
        RegisterMessageTarget(this);
    }
    ~PumpedOwner() override { UnregisterMessageTarget(this); }

    void Deliver(AppMessage message) override
    {
        Queue([this, message = std::move(message)] {
            m_handler(message);
            message.Reply(0);
        });
    }

    void Queue(std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        m_arrived.notify_all();
    }
    void QueueAfter(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_later.emplace(NowLocked() + delay, std::move(work));
        m_arrived.notify_all();
    }
    bool IsLoopThread() const override { return std::this_thread::get_id() == m_thread; }
    TimePoint Now() const override
    {
        std::lock_guard lock(m_mutex);
        return NowLocked();
    }

    // From here on the loop's clock moves only by AdvanceClock.
    void StopClock()
    {
        std::lock_guard lock(m_mutex);
        m_stoppedAt = std::chrono::steady_clock::now();
        m_clockStopped = true;
    }
    void AdvanceClock(std::chrono::milliseconds by)
    {
        std::lock_guard lock(m_mutex);
        m_stoppedAt += by;
    }

    // Work queued for later whose time has not come.
    std::size_t WaitingForLater() const
    {
        std::lock_guard lock(m_mutex);
        return m_later.size();
    }

    // Handles what is queued; the count handled.
    int Pump()
    {
        int handled = 0;
        for (;;) {
            std::unique_lock lock(m_mutex);
            TakeWhatIsDueLocked();
            if (m_queue.empty())
                return handled;
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            ++handled;
        }
    }

    // Pumps until the condition holds or the time runs out.
    bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Pump();
            if (done())
                return true;
            std::unique_lock lock(m_mutex);
            // Until work comes, the first work for later falls due, or the time runs out.
            const auto nextDue = [&] {
                return m_later.empty() || m_clockStopped ? deadline : std::min(deadline, m_later.begin()->first);
            };
            const auto wakeAt = nextDue();
            if (m_arrived.wait_until(lock, wakeAt, [&] { return !m_queue.empty() || nextDue() < wakeAt; }) ||
                wakeAt < deadline)
                continue;
            lock.unlock();
            Pump();
            return done();
        }
    }

private:
    TimePoint NowLocked() const { return m_clockStopped ? m_stoppedAt : std::chrono::steady_clock::now(); }
    // The work whose time has come joins the queue, in the order of its times.
    void TakeWhatIsDueLocked()
    {
        const TimePoint now = NowLocked();
        while (!m_later.empty() && m_later.begin()->first <= now) {
            m_queue.push_back(std::move(m_later.begin()->second));
            m_later.erase(m_later.begin());
        }
    }

    Handler m_handler;
    const std::thread::id m_thread = std::this_thread::get_id();
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_queue;
    // Equal times keep the order they were queued in.
    std::multimap<TimePoint, std::function<void()>> m_later;
    bool m_clockStopped = false;
    TimePoint m_stoppedAt;
};
