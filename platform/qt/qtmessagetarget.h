#pragma once

#include "platform/appmessages.h"

#include <QObject>

#include <functional>

// Makes a QObject (a page, a dialog, the main window) a target of window messages. The target
// is a child of its owner and goes with it. Messages from any thread are queued as events and
// handled on the owner's thread, which answers a sent message with the handler's result; a
// message sent from that thread itself is handled at once.
class QtMessageTarget : public QObject, public MessageTarget
{
public:
    using Handler = std::function<LRESULT(std::uint32_t message, WPARAM wParam, LPARAM lParam)>;

    QtMessageTarget(QObject *owner, Handler handler);
    ~QtMessageTarget() override;

    // The target that the object owns, or null.
    static QtMessageTarget *Of(const QObject *owner);
    // The target of the object or of its nearest ancestor that has one, or null: the owner a
    // control reports to, however deep the layouts have put it.
    static QtMessageTarget *Nearest(const QObject *object);

    void Deliver(AppMessage message) override;
    bool IsHandlerThread() const override;

protected:
    bool event(QEvent *event) override;

private:
    void Handle(const AppMessage &message);

    Handler m_handler;
};
