#include "platform/coalescedcall.h"

CoalescedCall::CoalescedCall(MessageLoop &loop, std::chrono::milliseconds interval, std::function<void()> call)
    : m_loop(loop), m_interval(interval), m_call(std::move(call))
{
}

void CoalescedCall::Ask()
{
    if (m_inInterval)
        m_asked = true;
    else
        Run();
}

void CoalescedCall::Run()
{
    m_asked = false;
    m_inInterval = true;
    m_loop.QueueAfter(m_interval, [self = std::weak_ptr<CoalescedCall *>(m_self)] {
        if (const auto alive = self.lock())
            (*alive)->EndInterval();
    });
    m_call();
}

void CoalescedCall::EndInterval()
{
    m_inInterval = false;
    if (m_asked)
        Run();
}
