#pragma once

#include "engine/windowmessages.h"
#include "links/socketchannel.h"
#include "platform/appmessages.h"

#include <atomic>
#include <cstdint>
#include <string>

// An owner that shows a session's traffic as text (a log control). Appending must not block:
// the worker thread calls it, so it only queues the text for the owner's own thread.
class SocketTextOwner
{
public:
    virtual ~SocketTextOwner();
    virtual void AppendSocketText(const std::string &text) = 0;
};

// A socket channel that reports to an owner: each event as text appended to an owner that
// shows text, and as WM_SOCKET_EVENT (wParam the event code, lParam the session) posted to the
// owner; received data as text.
class CSocketSession : public CSocketChannel
{
public:
    CSocketSession();
    ~CSocketSession() override;

    // Not owned; null (the default) for a session that reports nothing.
    void SetOwner(MessageTarget *owner) { m_pOwner = owner; }

    // The text for an event code, empty for codes outside the table.
    static std::string EventText(int code);

protected:
    void OnData(const std::uint8_t *data, int length) override;
    void OnChannelEvent(int code) override;

    void AppendReceived(const SocketAddress &from, const std::uint8_t *data, int length);
    void AppendOwnerText(const std::string &text);

private:
    std::atomic<MessageTarget *> m_pOwner{nullptr};
};
