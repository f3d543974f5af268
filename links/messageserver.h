#pragma once

#include "links/messagesender.h"
#include "links/messagesocket.h"
#include "links/messageuserlist.h"
#include "links/ndkmessage.h"

#include <chrono>
#include <cstdint>
#include <vector>

// Message ids the server itself gives meaning to.
enum ReservedMessageId : int
{
    kMessageServerStopping = -1,
    kMessageEchoRequest = -2,
    kMessagePing = -3,
    kMessageViewerLeaving = -4,
    kMessageDisconnected = -5,
};

enum ViewerDisconnectReason : int
{
    ViewerDisconnectedByServer = 0,
    ViewerLeft = 1,
    ViewerWriteFailed = 2,
    ViewerReadFailed = 3,
};

// The TCP server of the viewer clients. It never blocks its owner: the owner calls Pump() from
// its event loop, which accepts and reads only what the network has ready, and every message
// sent is only queued for the viewers, whose bytes a sender thread of the server writes as
// each connection takes them. So one slow or hostile viewer holds up neither the owner nor
// the other viewers, and a message to every viewer costs the owner the same whatever they
// read. The deriving class hears of viewers and their messages through the callbacks, on the
// owner's thread; a viewer whose connection failed on the sender thread (a send that failed,
// or what it was sent not taken within the stall limit) is reported at the next pump. When
// every connection is held, a new viewer makes the one that has taken least give way.
class CMessageServer
{
public:
    explicit CMessageServer(const MessageConnectionLimits &limits = {});
    virtual ~CMessageServer();
    CMessageServer(const CMessageServer &) = delete;
    CMessageServer &operator=(const CMessageServer &) = delete;

    // Listens on every local address; port 0 takes a free port (GetPort tells which).
    bool Start(int port);
    // Tells every viewer the server stops, disconnects them and stops listening.
    void Stop();
    bool IsRunning() const { return m_listenHandle >= 0; }
    // -1 while stopped.
    int GetPort() const { return m_port; }
    int GetUserCount() const { return m_users.GetCount(); }
    void GetUserIds(std::vector<int> &ids) const { ids = m_users.GetUserIds(); }

    bool SendToUser(int userId, const CNDKMessage &message);
    bool SendToAll(const CNDKMessage &message);
    bool SendToAllExcept(int userId, const CNDKMessage &message);
    bool SendToAllExceptUsers(const std::vector<int> &userIds, const CNDKMessage &message);
    bool DisconnectUser(int userId);
    // Tells every viewer it is disconnected and removes them all, without reporting them.
    void DisconnectAll();
    void PingUser(int userId);

    // Accepts, reads, writes and times out whatever is due, waiting up to the given time for
    // the network when nothing is.
    void Pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

protected:
    // Asked after a connection is made and before it gets a user id; false refuses it.
    virtual bool IsConnectionAccepted() = 0;
    virtual void OnViewerConnected(int userId) = 0;
    // Every message whose id is not -2, -3 or -4; the callee may change the message.
    virtual void OnViewerMessage(int userId, CNDKMessage &message) = 0;
    virtual void OnViewerDisconnected(int userId, ViewerDisconnectReason reason) = 0;
    // A viewer answered a ping after the given round trip.
    virtual void OnViewerPing(int userId, std::int32_t milliseconds) {}

private:
    void AcceptConnection();
    // Lets go the viewer that has taken least; false when there is none.
    bool MakeRoom();
    void ReceiveFromSocket(int userId);
    void HandleMessage(int userId, CNDKMessage &message);
    void DropUser(int userId, ViewerDisconnectReason reason);
    void ReportWriteFailures(const std::vector<int> &userIds);
    void DropStalledReaders(std::int64_t now);

    MessageConnectionLimits m_limits;
    int m_port = -1;
    int m_listenHandle = -1;
    CMessageUserList m_users;
    // Last, so that it stops before the connections go.
    CMessageSender m_sender;
};
