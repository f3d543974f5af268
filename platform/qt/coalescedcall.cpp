/*
 * A single-shot timer holds at most one delayed run, and the time since the last run decides
 * between running now and waiting.
 */
#include "platform/qt/coalescedcall.h"

CoalescedCall::CoalescedCall(QObject *owner, std::chrono::milliseconds interval, std::function<void()> call)
    : QObject(owner), m_interval(interval), m_call(std::move(call))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
}

void CoalescedCall::Ask()
{
    if (m_timer.isActive())
        return;
    const qint64 since = m_sinceRun.isValid() ? m_sinceRun.elapsed() : m_interval.count();
    if (since >= m_interval.count())
        Run();
    else
        m_timer.start(static_cast<int>(m_interval.count() - since));
}

void CoalescedCall::Run()
{
    m_sinceRun.start();
    m_call();
}
