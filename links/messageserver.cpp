#include "links/messageserver.h"

#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kListenBacklog = 5;
// Connections taken per pump, so that a storm of connections cannot hold the owner's loop.
constexpr int kAcceptsPerPump = 16;

// Milliseconds of the monotonic clock, wrapping like a 32-bit tick count.
std::int32_t TickCount()
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000));
}

CNDKMessage PingMessage()
{
    CNDKMessage ping(kMessagePing);
    ping.AddElement(static_cast<long>(TickCount()));
    return ping;
}

}

CMessageServer::CMessageServer(const MessageConnectionLimits &limits) : m_limits(limits)
{
}

CMessageServer::~CMessageServer()
{
    // The deriving class is gone by now, so the viewers are told of the stop without any
    // callback; whatever the connections have taken still reaches them after the close.
    if (IsRunning()) {
        m_users.SendToAllExcept({}, CNDKMessage(kMessageServerStopping));
        DisconnectAll();
        ::close(m_listenHandle);
    }
    m_sender.Wake();
    m_users.ServiceClosing(MonotonicNanoseconds());
    m_users.CloseAll();
}

bool CMessageServer::Start(int port)
{
    if (IsRunning())
        return false;
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (port < 0 || port > 65535
        || ::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(handle, kListenBacklog) != 0
        || ::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(handle);
        return false;
    }
    m_listenHandle = handle;
    m_port = ntohs(address.sin_port);
    return true;
}

void CMessageServer::Stop()
{
    if (!IsRunning())
        return;
    SendToAll(CNDKMessage(kMessageServerStopping));
    DisconnectAll();
    ::close(m_listenHandle);
    m_listenHandle = -1;
    m_port = -1;
}

bool CMessageServer::SendToUser(int userId, const CNDKMessage &message)
{
    if (m_users.SendToUser(userId, message)) {
        m_sender.Wake();
        return true;
    }
    OnViewerDisconnected(userId, ViewerWriteFailed);
    return false;
}

bool CMessageServer::SendToAll(const CNDKMessage &message)
{
    return SendToAllExceptUsers({}, message);
}

bool CMessageServer::SendToAllExcept(int userId, const CNDKMessage &message)
{
    return SendToAllExceptUsers({userId}, message);
}

bool CMessageServer::SendToAllExceptUsers(const std::vector<int> &userIds,
                                          const CNDKMessage &message)
{
    const std::vector<int> failed = m_users.SendToAllExcept(userIds, message);
    m_sender.Wake();
    ReportWriteFailures(failed);
    return failed.empty();
}

void CMessageServer::ReportWriteFailures(const std::vector<int> &userIds)
{
    for (int userId : userIds)
        OnViewerDisconnected(userId, ViewerWriteFailed);
}

bool CMessageServer::DisconnectUser(int userId)
{
    if (m_users.FindById(userId) == nullptr)
        return false;
    DropUser(userId, ViewerDisconnectedByServer);
    return true;
}

void CMessageServer::DisconnectAll()
{
    const CNDKMessage disconnected(kMessageDisconnected);
    for (int userId : m_users.GetUserIds())
        m_users.FindById(userId)->WriteMessage(disconnected);
    m_users.RemoveAll();
    m_sender.Wake();
}

void CMessageServer::PingUser(int userId)
{
    SendToUser(userId, PingMessage());
}

void CMessageServer::DropUser(int userId, ViewerDisconnectReason reason)
{
    // A failed write has removed the user and reported it already.
    if (!SendToUser(userId, CNDKMessage(kMessageDisconnected)))
        return;
    m_users.RemoveUser(userId);
    OnViewerDisconnected(userId, reason);
}

void CMessageServer::Pump(std::chrono::milliseconds wait)
{
    std::vector<pollfd> handles;
    std::vector<int> userIds;
    if (IsRunning())
        handles.push_back({m_listenHandle, POLLIN, 0});
    for (int userId : m_users.GetUserIds()) {
        // What the sender thread has not sent yet goes out from here as well, so that a pump
        // leaves nothing waiting that could go; a connection that took nothing the last time
        // is offered more only once it is ready for it.
        CMessageSocket &socket = m_users.FindById(userId)->Socket();
        if (socket.HasPendingWrites() && !socket.IsBlocked())
            socket.Flush();
        const short events = static_cast<short>(POLLIN | (socket.HasPendingWrites() ? POLLOUT : 0));
        handles.push_back({socket.Handle(), events, 0});
        userIds.push_back(userId);
    }
    int waitMs = static_cast<int>(wait.count());
    // Closing connections are serviced after the wait, so it is kept short while there are any.
    if (m_users.ClosingCount() > 0)
        waitMs = std::min(waitMs, 10);
    if (handles.empty()) {
        if (waitMs > 0)
            ::poll(nullptr, 0, waitMs);
    } else if (::poll(handles.data(), handles.size(), waitMs) > 0) {
        std::size_t next = 0;
        if (IsRunning() && (handles[next++].revents & POLLIN) != 0)
            AcceptConnection();
        for (std::size_t i = 0; i < userIds.size(); ++i, ++next) {
            const short revents = handles[next].revents;
            if ((revents & POLLOUT) != 0) {
                if (MessageUser *user = m_users.FindById(userIds[i]))
                    user->Socket().Flush();
            }
            if ((revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                ReceiveFromSocket(userIds[i]);
        }
    }
    ReportWriteFailures(m_users.RemoveFailedUsers());
    const std::int64_t now = MonotonicNanoseconds();
    DropStalledReaders(now);
    m_users.ServiceClosing(now);
}

void CMessageServer::AcceptConnection()
{
    for (int accepted = 0; accepted < kAcceptsPerPump; ++accepted) {
        const int handle = ::accept4(m_listenHandle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0)
            return;
        const int on = 1;
        // Every message leaves at once, as the viewers expect of a live feed.
        ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (m_limits.socketSendBuffer > 0) {
            ::setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &m_limits.socketSendBuffer,
                         sizeof m_limits.socketSendBuffer);
        }
        // At the limit the viewer that has taken least gives way, so that viewers that never
        // read cannot lock the real ones out, nor a flood of them push out in turn the ones
        // that read; with none to give way the new connection is closed at once.
        if (m_users.GetCount() + static_cast<int>(m_users.ClosingCount()) >= m_limits.maxConnections
            && !MakeRoom()) {
            ::close(handle);
            continue;
        }
        auto socket = std::make_shared<CMessageSocket>(handle, m_limits);
        if (!IsConnectionAccepted())
            continue;
        m_sender.Add(socket);
        const int userId = m_users.AddUser(std::move(socket));
        OnViewerConnected(userId);
    }
}

bool CMessageServer::MakeRoom()
{
    const int userId = m_users.LeastTakenUser();
    MessageUser *user = m_users.FindById(userId);
    if (user == nullptr)
        return false;
    user->Socket().Abandon();
    m_users.RemoveFailedUser(userId);
    OnViewerDisconnected(userId, ViewerDisconnectedByServer);
    return true;
}

void CMessageServer::ReceiveFromSocket(int userId)
{
    MessageUser *user = m_users.FindById(userId);
    if (user == nullptr)
        return;
    const CMessageSocket::Received received = user->Socket().Receive();
    bool failed = received.failed;
    std::vector<CNDKMessage> messages;
    while (!failed) {
        CNDKMessage message;
        const CMessageSocket::ReadResult result = user->ReadMessage(message);
        if (result == CMessageSocket::ReadResult::NeedMore)
            break;
        if (result == CMessageSocket::ReadResult::Failed)
            failed = true;
        else
            messages.push_back(std::move(message));
    }
    // A connection that ends inside a message leaves it unreadable.
    if (received.ended && !user->IsReadBufferEmpty())
        failed = true;
    if (failed) {
        DropUser(userId, ViewerReadFailed);
        return;
    }
    for (CNDKMessage &message : messages) {
        // A message may have removed its sender; what it sent after that is not handled.
        if (m_users.FindById(userId) == nullptr)
            return;
        HandleMessage(userId, message);
    }
    if (received.ended && m_users.FindById(userId) != nullptr)
        DropUser(userId, ViewerReadFailed);
}

void CMessageServer::HandleMessage(int userId, CNDKMessage &message)
{
    switch (message.GetId()) {
    case kMessageViewerLeaving:
        DropUser(userId, ViewerLeft);
        break;
    case kMessagePing: {
        long sent = 0;
        message.GetElementAt(0, sent);
        OnViewerPing(userId, static_cast<std::int32_t>(static_cast<std::uint32_t>(TickCount())
                                                        - static_cast<std::uint32_t>(sent)));
        break;
    }
    case kMessageEchoRequest:
        SendToUser(userId, message);
        break;
    default:
        OnViewerMessage(userId, message);
        break;
    }
}

void CMessageServer::DropStalledReaders(std::int64_t now)
{
    for (int userId : m_users.GetUserIds()) {
        const MessageUser *user = m_users.FindById(userId);
        if (user == nullptr)
            continue;
        const CMessageSocket &socket = user->Socket();
        const auto timeout = std::chrono::nanoseconds(socket.Limits().partialMessageTimeout).count();
        const std::int64_t since = socket.PartialSince();
        if (since != 0 && now - since >= timeout)
            DropUser(userId, ViewerReadFailed);
    }
}
