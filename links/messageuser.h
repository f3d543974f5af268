/*
 * Ties a fixed id to a shared connection and forwards message reads and writes to it, so that a
 * user list can work by id.
 */
#pragma once

#include "links/messagesocket.h"

#include <memory>

// A connected viewer: its user id and its connection.
class MessageUser
{
public:
    MessageUser(int id, std::shared_ptr<CMessageSocket> socket)
        : m_id(id), m_socket(std::move(socket))
    {
    }

    int GetId() const { return m_id; }
    CMessageSocket &Socket() { return *m_socket; }
    const CMessageSocket &Socket() const { return *m_socket; }
    // Leaves m_socket null, and the other socket calls here dereference it, so the user must be
    // erased straight after, as RemoveUser does.
    std::shared_ptr<CMessageSocket> TakeSocket() { return std::move(m_socket); }

    bool WriteMessage(const CNDKMessage &message) { return m_socket->WriteMessage(message); }
    bool Queue(const MessageBytes &bytes) { return m_socket->Queue(bytes); }
    CMessageSocket::ReadResult ReadMessage(CNDKMessage &message) { return m_socket->ReadMessage(message); }
    bool IsReadBufferEmpty() const { return m_socket->IsReadBufferEmpty(); }

private:
    int m_id;
    std::shared_ptr<CMessageSocket> m_socket;
};
