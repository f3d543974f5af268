/*
 * Runs the call inside Ask when the interval is over, and otherwise through one queued entry.
 */
#include "platform/coalescedcall.h"

CoalescedCall::CoalescedCall(MessageLoop &loop, std::chrono::milliseconds interval, std::function<void()> call)
    : m_loop(loop), m_interval(interval), m_call(std::move(call))
{
}

void CoalescedCall::Ask()
{
    if (m_asked)
        return;
    const MessageLoop::TimePoint now = m_loop.Now();
    if (now >= m_intervalEnd) {
        Run(now);
        return;
    }
    m_asked = true;
    // Rounded up, so that the entry is not due before the interval's end.
    m_loop.QueueAfter(std::chrono::ceil<std::chrono::milliseconds>(m_intervalEnd - now),
                      [self = std::weak_ptr<CoalescedCall *>(m_self)] {
                          if (const auto alive = self.lock())
                              (*alive)->Run((*alive)->m_loop.Now());
                      });
}

void CoalescedCall::Run(MessageLoop::TimePoint now)
{
    // State is settled before the call, so an Ask made inside it queues the next run.
    m_asked = false;
    m_intervalEnd = now + m_interval;
    m_call();
}
