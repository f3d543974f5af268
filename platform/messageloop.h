#pragma once

#include "platform/appmessages.h"

#include <chrono>
#include <functional>
#include <memory>

// The thread that runs what other threads hand it, in the order handed: a window's event loop,
// the test shell's input loop. Whoever runs such a loop gives it to the objects that must do
// their work there.
class MessageLoop
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~MessageLoop();

    // Called on any thread: the work runs on the loop's thread, in its turn; work that the loop
    // drops unrun (it has ended) is destroyed there or here.
    virtual void Queue(std::function<void()> work) = 0;
    // The same, once the time given has passed on the loop's clock (a loop may keep a clock of
    // its own: a scripted one lets its time pass between the lines of its script).
    virtual void QueueAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // The loop's clock, which QueueAfter's times are on.
    virtual TimePoint Now() const = 0;
    virtual bool IsLoopThread() const = 0;
};

// A message target whose messages one function handles on a loop's thread. A message sent
// from that thread is handled at once; every other waits its turn in the loop. Messages still
// waiting when the target goes are dropped, which releases their senders.
class LoopMessageTarget : public MessageTarget
{
public:
    using Handler = std::function<LRESULT(std::uint32_t message, WPARAM wParam, LPARAM lParam)>;

    // Registered from here on; to be destroyed on the loop's thread.
    LoopMessageTarget(MessageLoop &loop, Handler handler);
    ~LoopMessageTarget() override;
    LoopMessageTarget(const LoopMessageTarget &) = delete;
    LoopMessageTarget &operator=(const LoopMessageTarget &) = delete;

    void Deliver(AppMessage message) override;
    bool IsHandlerThread() const override { return m_loop.IsLoopThread(); }

private:
    // What the queued work reaches: gone with the target, so that work left in the loop finds
    // no handler.
    struct Handling
    {
        Handler handler;
    };

    MessageLoop &m_loop;
    std::shared_ptr<Handling> m_handling;
};
