/*
 * Runs one socket for an owner thread and an optional worker. The descriptor sits in an atomic: a
 * call that uses it takes m_inUse shared and loads it, while closing first swaps in -1, wakes the
 * waiters and then takes m_inUse exclusively to release it. The worker accepts a client if it
 * serves a stream, then loops: wait for input or wakeup, receive, call the handlers, flush the
 * send queue, check for a stalled peer. Where locks nest, m_openClose comes before
 * m_sendQueueMutex, that before m_inUse, and the peer list's mutex last. Handlers run with none of
 * these held, so they may close the channel.
 */
#include "links/socketchannel.h"

#include "platform/clock.h"
#include "platform/netinterfaces.h"
#include "platform/sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace {

constexpr int kWaitSliceMs = 100;
// The most a queued send hands the connection in one call.
constexpr std::size_t kQueuedSendChunk = 64 * 1024;
constexpr int kAddressSize = static_cast<int>(sizeof(SocketAddress));
// A host that does not answer is given up after twenty seconds: the operating system's own
// connect time-out would keep the operator waiting for two minutes.
constexpr int kConnectTimeoutMs = 20000;

} // namespace

CSocketChannel::CSocketChannel() : m_connectTimeoutMs(kConnectTimeoutMs) {}

// The handlers are virtual, and a derived part is already gone when this runs. A class that
// overrides them has to call StopWorker in its own destructor.
CSocketChannel::~CSocketChannel()
{
    StopWorker();
}

// True from StartWorker until the join, so a worker whose loop has ended by itself still counts.
// StartWorker and the two mode setters refuse until StopWorker has joined it.
bool CSocketChannel::IsRunning() const
{
    return m_hWorker.joinable();
}

void CSocketChannel::SetServerMode(std::uint8_t on)
{
    if (!IsRunning())
        m_bServer = on;
}

// The mode must stay fixed under a worker: Run reads it once to lay out its buffer, while Receive
// reads it again at every call.
void CSocketChannel::SetAddressPrefix(std::uint8_t on)
{
    if (!IsRunning())
        m_bAddressPrefix = on;
}

bool CSocketChannel::Listen(const char *service, int family, int type, unsigned options)
{
    std::lock_guard guard(m_openClose);
    if (IsOpen())
        return false;
    const SocketHandle socket = CreateSocket(family, type);
    if (socket == kNoSocket)
        return false;
    bool ok = true;
    if (options & kReuseAddress)
        ok = SetSocketReuseAddress(socket, true) == 0;
    bool broadcast = false;
    if (ok && type == kSocketDatagram && (options & kBroadcast)) {
        ok = SetSocketBroadcast(socket, true) == 0;
        broadcast = ok;
    }
    // A null host resolves to any local address, which needs a service that gives a port other
    // than 0.
    SocketAddress local;
    if (ok)
        ok = local.Resolve(nullptr, service, family) &&
             BindSocket(socket, local.HostAddress(), local.HostPort()) == 0;
    if (ok && type == kSocketStream)
        ok = ListenSocket(socket) == 0;
    if (!ok) {
        // Closing the socket may overwrite errno, and the caller should see why the opening
        // failed.
        const int saved = errno;
        CloseSocket(socket);
        errno = saved;
        return false;
    }
    // The mode flags are stored before the descriptor, so a thread that sees the channel open also
    // sees the right mode.
    m_bBroadcast = broadcast;
    m_bStream = type == kSocketStream;
    m_hSocket = socket;
    return true;
}

bool CSocketChannel::Connect(const char *host, const char *service, int family, int type,
                             const char *, const std::atomic<bool> *stop)
{
    // Held for the whole connect, so a Close from another thread waits until the attempt ends; the
    // stop flag cuts that short.
    std::lock_guard guard(m_openClose);
    if (IsOpen())
        return false;
    SocketAddress destination;
    if (!destination.Resolve(host, service, kFamilyIPv4))
        return false;
    const std::optional<std::uint32_t> local =
        ChooseLocalAddress(destination.HostAddress(), LocalIPv4Addresses());
    if (!local)
        return false;
    const SocketHandle socket = CreateSocket(family, type);
    if (socket == kNoSocket)
        return false;
    // Binding to port 0 fixes only the local address and leaves the port to the system.
    if (BindSocket(socket, *local, 0) != 0 ||
        ConnectSocket(socket, destination.HostAddress(), destination.HostPort(),
                      m_connectTimeoutMs.load(), stop) != 0) {
        const int saved = errno;
        CloseSocket(socket);
        errno = saved;
        return false;
    }
    m_bStream = type == kSocketStream;
    m_hSocket = socket;
    return true;
}

bool CSocketChannel::SetKeepAlive(int idleSeconds, int intervalSeconds, int count,
                                  int userTimeoutMs)
{
    std::shared_lock inUse(m_inUse);
    const int socket = m_hSocket.load();
    return socket != -1 && SetSocketKeepAlive(socket, idleSeconds, intervalSeconds, count) == 0 &&
           SetSocketUserTimeout(socket, userTimeoutMs) == 0;
}

void CSocketChannel::Close()
{
    std::lock_guard guard(m_openClose);
    // From here new calls find the channel closed, and a Wait in progress sees that its descriptor
    // is no longer the current one.
    const int socket = m_hSocket.exchange(-1);
    m_bBroadcast = false;
    if (socket == -1)
        return;
    // Wakes a worker or a caller waiting on the socket, then waits for them to let go of it.
    ShutdownSocket(socket);
    // The worker's poll also watches this wakeup, so it returns without using up its slice.
    m_wakeup.Signal();
    {
        // Granted only when the last shared holder has left. A thread that itself holds m_inUse
        // must therefore not call Close, or it would wait for itself.
        std::unique_lock released(m_inUse);
        CloseSocket(socket);
    }
    // Bytes meant for this peer must not reach the next one, and a failed send must not block the
    // next connection's queue.
    ClearSendQueue();
}

void CSocketChannel::Abort()
{
    {
        // The lock ends with this block because Close takes the same mutex exclusively.
        std::shared_lock inUse(m_inUse);
        const int socket = m_hSocket.load();
        if (socket != -1)
            SetSocketAbortiveClose(socket);
    }
    Close();
}

bool CSocketChannel::StartWorker()
{
    if (!IsOpen() || IsRunning())
        return false;
    try {
        m_hWorker = std::thread([this] { Run(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void CSocketChannel::StopWorker()
{
    // Closing comes first, as it is what ends the worker's loop; a join before it could wait for
    // ever.
    Close();
    if (m_hWorker.joinable()) {
        // The worker sees the close within one wait slice; a stop asked by the worker itself
        // leaves the join to the owner.
        if (m_hWorker.get_id() == std::this_thread::get_id())
            return;
        m_hWorker.join();
    }
    // Cleared after the join, since a worker still receiving could add a peer again.
    std::lock_guard lock(m_hPeersMutex);
    m_peers.clear();
}

// Returns a positive value when ready, 0 on time-out and -1 on failure or when the descriptor is
// no longer the channel's. A wait of 250 ms runs in slices of about 100, 100 and 50 ms; a time-out
// of 0 polls once or so, and a negative one never looks at the deadline. The caller holds m_inUse,
// so the number cannot be closed and reused meanwhile.
int CSocketChannel::Wait(int socket, bool forWrite, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = kWaitSliceMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            slice = static_cast<int>(std::clamp<long long>(left.count(), 0, kWaitSliceMs));
        }
        const int ready = forWrite ? WaitSocketWritable(socket, slice)
                                   : WaitSocketReadable(socket, slice);
        if (ready != 0)
            return ready;
        // Compared with the caller's descriptor, not with -1, so that the swap to an accepted
        // client ends the wait as well.
        if (m_hSocket.load() != socket)
            return -1;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return 0;
    }
}

int CSocketChannel::Receive(void *buffer, int size, int timeoutMs)
{
    if (!buffer || size <= 0)
        return 0;
    std::shared_lock inUse(m_inUse);
    const int socket = m_hSocket.load();
    if (socket == -1)
        return -1;
    const int ready = Wait(socket, false, timeoutMs);
    if (ready == 0)
        return 0;
    // A failed wait counts as a time-out while the descriptor is still the channel's, and as a
    // closed connection otherwise.
    if (ready < 0)
        return m_hSocket.load() == socket ? 0 : -1;
    if (IsDatagram())
        return ReceiveDatagram(socket, static_cast<std::uint8_t *>(buffer), size);
    const long got = ReceiveSocket(socket, buffer, static_cast<std::size_t>(size));
    // The socket can turn out to have nothing after being reported ready; that is a time-out, not
    // a failure.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // On a stream, 0 bytes mean that the peer has ended its side, so they are reported as -1.
    return got < 1 ? -1 : static_cast<int>(got);
}

int CSocketChannel::ReceiveDatagram(int socket, std::uint8_t *buffer, int size)
{
    const bool prefix = IsAddressPrefix();
    if (prefix && size < kAddressSize) {
        errno = EINVAL;
        return -1;
    }
    std::uint8_t *data = prefix ? buffer + kAddressSize : buffer;
    const int room = prefix ? size - kAddressSize : size;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    long got = ReceiveSocketFrom(socket, data, static_cast<std::size_t>(room), &address, &port);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    const SocketAddress sender = SocketAddress::FromHost(address, port, kFamilyIPv4);
    {
        std::lock_guard lock(m_hPeersMutex);
        // Removing the sender before adding it keeps each address in the list once, the latest
        // sender last.
        m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), sender), m_peers.end());
        if (got >= 0)
            m_peers.push_back(sender);
    }
    // A datagram of 5 bytes gives 21 here, and an empty one gives 16, which Run reports as
    // ZeroLengthMessage.
    if (prefix && got >= 0) {
        std::memcpy(buffer, &sender, sizeof sender);
        got += kAddressSize;
    }
    return got < 1 ? -1 : static_cast<int>(got);
}

int CSocketChannel::Send(const void *data, int length, int timeoutMs)
{
    if (!data || length <= 0)
        return 0;
    std::shared_lock inUse(m_inUse);
    const int socket = m_hSocket.load();
    if (socket == -1)
        return 0;
    const int ready = Wait(socket, true, timeoutMs);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return m_hSocket.load() == socket ? 0 : -1;
    if (IsDatagram())
        return SendDatagram(socket, static_cast<const std::uint8_t *>(data), length);
    // A stream may take only part of the data; the caller has to go on from the returned count.
    const long sent = SendSocket(socket, data, static_cast<std::size_t>(length));
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return sent < 0 ? -1 : static_cast<int>(sent);
}

bool CSocketChannel::SendQueued(const void *data, int length)
{
    std::lock_guard lock(m_sendQueueMutex);
    if (!IsOpen() || m_sendFailed)
        return false;
    if (!data || length <= 0)
        return true;
    // With the default limit of 262144 and 262000 bytes waiting, 144 more are accepted and 145 are
    // refused whole.
    if (m_sendQueue.size() + static_cast<std::size_t>(length) > m_sendQueueLimit)
        return false;
    const bool wasEmpty = m_sendQueue.empty();
    m_sendQueue.append(static_cast<const char *>(data), static_cast<std::size_t>(length));
    m_queuedTotal += static_cast<std::uint64_t>(length);
    // Needed only for the first bytes: while the queue holds any, the worker's wait already
    // watches for the socket to become writable.
    if (wasEmpty)
        m_wakeup.Signal();
    return true;
}

void CSocketChannel::SetSendStallLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_sendQueueMutex);
    m_sendStallLimitNs = std::chrono::nanoseconds(limit).count();
}

// Called by the worker once in each round of its loop, so at idle about every 100 ms. Only an open
// stream with a limit set can stall.
bool CSocketChannel::SendStalled()
{
    // In the order a flush takes them: the queue, then the descriptor.
    std::lock_guard lock(m_sendQueueMutex);
    std::shared_lock inUse(m_inUse);
    const int socket = m_hSocket.load();
    if (m_sendStallLimitNs == 0 || socket == -1 || !m_bStream.load())
        return false;
    // Looked at on a timer of the worker's, never for each send.
    const std::int64_t now = MonotonicNanoseconds();
    if (m_intake.Due(now))
        m_intake.Look(socket, m_queuedTotal, now);
    return m_intake.Stalled(now, m_sendStallLimitNs);
}

PeerIntake::Rank CSocketChannel::EvictionRank() const
{
    std::lock_guard lock(m_sendQueueMutex);
    return m_intake.EvictionRank();
}

std::size_t CSocketChannel::QueuedBytes() const
{
    std::lock_guard lock(m_sendQueueMutex);
    return m_sendQueue.size();
}

void CSocketChannel::SetSendQueueLimit(std::size_t bytes)
{
    std::lock_guard lock(m_sendQueueMutex);
    m_sendQueueLimit = bytes;
}

// Each send has a time-out of 0, so a slow peer never keeps m_sendQueueMutex from a thread in
// SendQueued. If all is taken, 150000 queued bytes go out as 65536, 65536 and 18928.
void CSocketChannel::FlushSendQueueLocked()
{
    std::size_t done = 0;
    while (done < m_sendQueue.size()) {
        const std::size_t chunk = std::min(m_sendQueue.size() - done, kQueuedSendChunk);
        const int sent = Send(m_sendQueue.data() + done, static_cast<int>(chunk), 0);
        if (sent < 0) {
            // Bytes of the stream may be lost now, so SendQueued refuses more until ClearSendQueue
            // resets the flag.
            m_sendFailed = true;
            m_sendQueue.clear();
            return;
        }
        if (sent == 0)
            break;
        done += static_cast<std::size_t>(sent);
    }
    // What was not taken stays at the front, so the order of the bytes holds for the next flush.
    m_sendQueue.erase(0, done);
}

void CSocketChannel::FlushSendQueue()
{
    std::lock_guard lock(m_sendQueueMutex);
    if (!m_sendQueue.empty())
        FlushSendQueueLocked();
}

// Runs after a close and after an accepted client takes over. The byte total and the intake record
// start again together, because SendStalled hands the one to the other.
void CSocketChannel::ClearSendQueue()
{
    std::lock_guard lock(m_sendQueueMutex);
    m_sendQueue.clear();
    m_sendFailed = false;
    m_queuedTotal = 0;
    const int socket = m_hSocket.load();
    m_intake.Start(socket, MonotonicNanoseconds());
}

int CSocketChannel::SendDatagram(int socket, const std::uint8_t *data, int length)
{
    if (IsAddressPrefix()) {
        if (length < kAddressSize) {
            errno = EINVAL;
            return -1;
        }
        SocketAddress destination;
        std::memcpy(&destination, data, sizeof destination);
        data += kAddressSize;
        length -= kAddressSize;
        // Any other address gets the datagram directly. The broadcast address is not passed to the
        // system but stands for every known peer.
        if (destination.HostAddress() != kBroadcastAddress) {
            const long sent = SendSocketTo(socket, data, static_cast<std::size_t>(length),
                                           destination.HostAddress(), destination.HostPort());
            return sent < 0 ? -1 : static_cast<int>(sent);
        }
    }
    // Peers are those a datagram has come from. One that cannot be sent to is dropped until it is
    // heard from again, and the result is the full length even when the list is empty.
    std::lock_guard lock(m_hPeersMutex);
    for (auto peer = m_peers.begin(); peer != m_peers.end();) {
        if (SendSocketTo(socket, data, static_cast<std::size_t>(length), peer->HostAddress(),
                         peer->HostPort()) < 0)
            peer = m_peers.erase(peer);
        else
            ++peer;
    }
    return length;
}

bool CSocketChannel::GetPeerName(SocketAddress &address) const
{
    return GetAddress(&GetSocketPeerAddress, address);
}

bool CSocketChannel::GetSockName(SocketAddress &address) const
{
    return GetAddress(&GetSocketLocalAddress, address);
}

// Leaves the caller's address untouched when the channel is closed or the query fails.
bool CSocketChannel::GetAddress(int (*query)(SocketHandle, std::uint32_t *, std::uint16_t *),
                                SocketAddress &address) const
{
    std::shared_lock inUse(m_inUse);
    std::uint32_t host = 0;
    std::uint16_t port = 0;
    const int socket = m_hSocket.load();
    if (socket == -1 || query(socket, &host, &port) != 0)
        return false;
    address = SocketAddress::FromHost(host, port, kFamilyIPv4);
    return true;
}

std::vector<SocketAddress> CSocketChannel::Peers() const
{
    std::lock_guard lock(m_hPeersMutex);
    return m_peers;
}

void CSocketChannel::OnData(const std::uint8_t *, int) {}

void CSocketChannel::OnChannelEvent(int) {}

// Waits without limit for one client and puts its connection in the listener's place. False ends
// the worker, either silently after a close or with ConnectionFailed.
bool CSocketChannel::AcceptClient()
{
    SocketHandle accepted = kNoSocket;
    int listener = -1;
    {
        std::shared_lock inUse(m_inUse);
        listener = m_hSocket.load();
        if (listener == -1)
            return false;
        if (Wait(listener, false, -1) > 0)
            accepted = AcceptSocket(listener);
    }
    {
        std::lock_guard guard(m_openClose);
        // The channel may have been closed between letting go of m_inUse and taking m_openClose,
        // so the listener is checked again before the swap.
        if (m_hSocket.load() != listener) {
            // Closed while waiting: the worker ends without a word.
            if (accepted != kNoSocket)
                CloseSocket(accepted);
            return false;
        }
        if (accepted != kNoSocket) {
            // The listener served its one client; the channel is that client's connection.
            m_hSocket = accepted;
            // The channel already holds the client's descriptor, so a call woken from the listener
            // notices the change and lets go of it.
            ShutdownSocket(listener);
            {
                std::unique_lock released(m_inUse);
                CloseSocket(listener);
            }
            ClearSendQueue();
            return true;
        }
    }
    // Reported after m_openClose is released, since a handler that calls Close needs that mutex.
    OnChannelEvent(ConnectionFailed);
    return false;
}

void CSocketChannel::Run()
{
    std::uint8_t buffer[kAddressSize + kWorkerBufferSize];
    const bool prefix = IsAddressPrefix();
    // The payload starts at offset 16 in both modes: with the prefix the address is received in
    // front of it, without it those bytes stay unused and 260 remain for data.
    std::uint8_t *data = prefix ? buffer : buffer + kAddressSize;
    const int size = prefix ? static_cast<int>(sizeof buffer) : kWorkerBufferSize;

    if (IsServerMode() && m_bStream.load()) {
        if (!AcceptClient())
            return;
        OnChannelEvent(ConnectionEstablished);
    }
    while (IsOpen()) {
        if (WaitForWork()) {
            const int got = Receive(data, size, 0);
            if (got < 0) {
                // A receive that failed because the channel was closed on purpose is not reported.
                if (IsOpen())
                    OnChannelEvent(ConnectionAbandoned);
                // One failed receive does not end a broadcast socket, which has other peers to
                // hear. On any other the worker stops, and the descriptor stays open until the
                // owner closes it.
                if (!m_bBroadcast.load())
                    break;
                continue;
            }
            if (prefix && got == kAddressSize)
                OnChannelEvent(ZeroLengthMessage);
            else if (got > 0)
                OnData(data, got);
        }
        FlushSendQueue();
        if (SendStalled()) {
            Abort();
            OnChannelEvent(ConnectionAbandoned);
            break;
        }
        std::this_thread::yield();
    }
}

bool CSocketChannel::WaitForWork()
{
    std::vector<SocketPoll> waits(1);
    waits[0].read = true;
    // A connection with room in its buffer is always writable, so asking for this with an empty
    // queue would make the loop spin.
    waits[0].write = QueuedBytes() > 0;
    {
        // Held through the wait, so the descriptor cannot be closed under it; Close wakes it.
        std::shared_lock inUse(m_inUse);
        const int socket = m_hSocket.load();
        if (socket == -1)
            return false;
        waits[0].socket = socket;
        if (PollSockets(waits, &m_wakeup, kWaitSliceMs) < 0)
            return false;
    }
    // A signal that arrives just before this is not lost: Run flushes the queue and tests IsOpen
    // after each wait.
    m_wakeup.Clear();
    // A failed socket counts as readable so that Receive meets the error and Run reports it.
    return waits[0].readable || waits[0].failed;
}
