#pragma once

#include "engine/raceengine.h"
#include "engine/windowmessages.h"

#include <deque>
#include <mutex>
#include <utility>

// The main window's side, which takes the engine's crossings too: messages are queued by any
// thread and handled by the test thread, the sender waiting meanwhile as it would for a window
// busy with something else.
class QueuedWindow : public MessageTarget
{
public:
    explicit QueuedWindow(CRaceEngine &engine) : m_engine(engine)
    {
        RegisterMessageTarget(this);
        engine.SetCrossingTarget(this);
    }
    ~QueuedWindow() override
    {
        m_engine.SetCrossingTarget(nullptr);
        UnregisterMessageTarget(this);
    }
    QueuedWindow(const QueuedWindow &) = delete;
    QueuedWindow &operator=(const QueuedWindow &) = delete;

    void Deliver(AppMessage message) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
    }

    std::deque<AppMessage> Take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_queue, {});
    }

private:
    CRaceEngine &m_engine;
    std::mutex m_mutex;
    std::deque<AppMessage> m_queue;
};
