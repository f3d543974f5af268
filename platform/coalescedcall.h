#pragma once

#include "platform/messageloop.h"

#include <chrono>
#include <functional>
#include <memory>

// A call made at most once per interval however often it is asked for, on a loop's thread: an
// ask after a quiet interval runs it at once, the asks that follow within the interval run it
// once more at the interval's end. For the work after new crossings, which a decoder delivers
// by the hundred a second: it follows them a few dozen times a second and never queues work
// of its own behind them. A run that no ask follows within its interval leaves nothing in the
// loop: the interval's end is queued only for an ask that waits for it. Made, asked and
// destroyed on the loop's thread; an interval's end still in the loop when it goes finds
// nothing to run.
class CoalescedCall
{
public:
    CoalescedCall(MessageLoop &loop, std::chrono::milliseconds interval, std::function<void()> call);
    CoalescedCall(const CoalescedCall &) = delete;
    CoalescedCall &operator=(const CoalescedCall &) = delete;

    void Ask();
    // An ask is waiting for the interval's end.
    bool IsPending() const { return m_asked; }

private:
    void Run(MessageLoop::TimePoint now);

    MessageLoop &m_loop;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_call;
    // The end of the interval since the last run, on the loop's clock; none before the first.
    MessageLoop::TimePoint m_intervalEnd = MessageLoop::TimePoint::min();
    // An ask waits for the interval's end, which is queued.
    bool m_asked = false;
    // What the interval's end in the loop reaches: gone with this object.
    std::shared_ptr<CoalescedCall *> m_self = std::make_shared<CoalescedCall *>(this);
};
