#include "platform/qt/qtmessageloop.h"

#include <QThread>

void QtMessageLoop::Queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
}

bool QtMessageLoop::IsLoopThread() const
{
    return QThread::currentThread() == m_context.thread();
}
