/*
 * Brings a window message to its handler on the owner's thread. Deliver either calls Handle at
 * once or posts an event that Qt hands to event() on that thread; both ways end in Handle, which
 * runs the handler and replies.
 */
#include "platform/qt/qtmessagetarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace {

const QEvent::Type kAppMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class AppMessageEvent : public QEvent
{
public:
    explicit AppMessageEvent(AppMessage message_)
        : QEvent(kAppMessageEvent), message(std::move(message_))
    {
    }

    // Destroying an event that was never handled releases a waiting sender.
    AppMessage message;
};

} // namespace

QtMessageTarget::QtMessageTarget(QObject *owner, Handler handler)
    : QObject(owner), m_handler(std::move(handler))
{
    RegisterMessageTarget(this);
}

QtMessageTarget::~QtMessageTarget()
{
    // Unregistered before QObject drops the pending events, so nothing new arrives meanwhile.
    UnregisterMessageTarget(this);
}

QtMessageTarget *QtMessageTarget::Of(const QObject *owner)
{
    if (!owner)
        return nullptr;
    // Uses dynamic_cast because the class has no Q_OBJECT macro, which qobject_cast would need.
    for (QObject *child : owner->children()) {
        if (auto *target = dynamic_cast<QtMessageTarget *>(child))
            return target;
    }
    return nullptr;
}

QtMessageTarget *QtMessageTarget::Nearest(const QObject *object)
{
    for (; object; object = object->parent()) {
        if (QtMessageTarget *target = Of(object))
            return target;
    }
    return nullptr;
}

void QtMessageTarget::Deliver(AppMessage message)
{
    // A sent message has a sender waiting: queued on the thread that must handle it, it would wait
    // for itself. A posted one is queued even from there and keeps its turn.
    if (message.IsSent() && IsHandlerThread()) {
        Handle(message);
        return;
    }
    QCoreApplication::postEvent(this, new AppMessageEvent(std::move(message)));
}

bool QtMessageTarget::IsHandlerThread() const
{
    return QThread::currentThread() == thread();
}

bool QtMessageTarget::event(QEvent *event)
{
    if (event->type() != kAppMessageEvent)
        return QObject::event(event);
    Handle(static_cast<AppMessageEvent *>(event)->message);
    return true;
}

void QtMessageTarget::Handle(const AppMessage &message)
{
    // An empty handler answers 0, so a sender still gets its reply.
    const LRESULT result = m_handler ? m_handler(message.message, message.wParam, message.lParam) : 0;
    message.Reply(result);
}
