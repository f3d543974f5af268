#pragma once

#include "platform/appmessages.h"
#include "platform/messageloop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// An owner window for the tests, and the loop of the thread that made it: posted messages and
// queued work wait, in the order they came, until that thread pumps them (the messages into a
// handler), as a window's message loop would.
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
    bool IsLoopThread() const override { return std::this_thread::get_id() == m_thread; }

    // Handles what is queued; the count handled.
    int Pump()
    {
        int handled = 0;
        for (;;) {
            std::unique_lock lock(m_mutex);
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
            if (m_arrived.wait_until(lock, deadline, [&] { return !m_queue.empty(); }))
                continue;
            lock.unlock();
            Pump();
            return done();
        }
    }

private:
    Handler m_handler;
    const std::thread::id m_thread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_queue;
};
