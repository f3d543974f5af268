#pragma once

#include "platform/messageloop.h"

#include <QObject>

// The Qt event loop of the thread that makes this object, as a message loop: work handed to it
// from any thread runs there, in turn with the loop's other events. Work still waiting when the
// object goes is dropped.
class QtMessageLoop : public MessageLoop
{
public:
    QtMessageLoop() = default;

    void Queue(std::function<void()> work) override;
    void QueueAfter(std::chrono::milliseconds delay, std::function<void()> work) override;
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    bool IsLoopThread() const override;

private:
    QObject m_context;
};
