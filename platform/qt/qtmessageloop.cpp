#include "platform/qt/qtmessageloop.h"

#include <QThread>
#include <QTimer>

void QtMessageLoop::Queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

void QtMessageLoop::QueueAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    // A timer runs on the thread that starts it: one started elsewhere is started from the loop.
    if (!IsLoopThread()) {
        Queue([this, delay, work = std::move(work)]() mutable { QueueAfter(delay, std::move(work)); });
        return;
    }
    QTimer::singleShot(delay, &m_context, std::move(work));
}

bool QtMessageLoop::IsLoopThread() const
{
    return QThread::currentThread() == m_context.thread();
}
