#pragma once

#include "platform/appmessages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// An owner window for the tests: posted messages wait in a queue until the test's own thread
// pumps them into a handler, as a window's message loop would.
class PumpedOwner : public MessageTarget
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
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
        m_arrived.notify_all();
    }

    // Handles what is queued; the count handled.
    int Pump()
    {
        int handled = 0;
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty())
                return handled;
            AppMessage message = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_handler(message);
            message.Reply(0);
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
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<AppMessage> m_queue;
};
