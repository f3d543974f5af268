/*
 * Wraps the Linux IPv4 socket calls so that callers handle addresses and ports as integers in host
 * byte order; MakeAddress and TakeAddress swap the bytes at the border. The send and receive calls
 * do not wait: a caller waits first with the WaitSocket functions or with PollSockets, which a
 * SocketWakeup can end from another thread. Socket calls that fail give -1 and leave the reason in
 * errno.
 */
#include "platform/sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

// CreateSocket passes these numbers straight to the system, so they must equal its own.
static_assert(kFamilyIPv4 == AF_INET);
static_assert(kSocketStream == SOCK_STREAM);
static_assert(kSocketDatagram == SOCK_DGRAM);

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_port = htons(port);
    native.sin_addr.s_addr = htonl(address);
    return native;
}

void TakeAddress(const sockaddr_in &native, std::uint32_t *address, std::uint16_t *port)
{
    if (address)
        *address = ntohl(native.sin_addr.s_addr);
    if (port)
        *port = ntohs(native.sin_port);
}

// getpeername and getsockname share this signature, so one helper serves both. On failure the
// outputs stay untouched.
int QueryAddress(int (*query)(int, sockaddr *, socklen_t *), SocketHandle socket,
                 std::uint32_t *address, std::uint16_t *port)
{
    sockaddr_in native{};
    socklen_t size = sizeof native;
    if (query(socket, reinterpret_cast<sockaddr *>(&native), &size) != 0)
        return -1;
    TakeAddress(native, address, port);
    return 0;
}

int SetFlag(SocketHandle socket, int option, bool on)
{
    const int value = on ? 1 : 0;
    return setsockopt(socket, SOL_SOCKET, option, &value, sizeof value);
}

int SetOption(SocketHandle socket, int level, int option, int value)
{
    return setsockopt(socket, level, option, &value, sizeof value);
}

// Gives 1 when ready, 0 when the time ran out and -1 on failure. A negative time-out waits without
// limit.
int WaitSocket(SocketHandle socket, short events, int timeoutMs)
{
    pollfd wanted{socket, events, 0};
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int left = timeoutMs;
        if (timeoutMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // A signal must not restart the full wait: of 500 ms, interrupted after 200, 300
            // remain. The result is held at 0 because poll takes a negative time as endless.
            left = timeoutMs - static_cast<int>(spent.count());
            if (left < 0)
                left = 0;
        }
        const int ready = poll(&wanted, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        // A hang-up or an error makes the socket "ready": the next call reports what happened.
        return 1;
    }
}

} // namespace

SocketHandle CreateSocket(int family, int type)
{
    return ::socket(family, type | SOCK_CLOEXEC, 0);
}

int CloseSocket(SocketHandle socket)
{
    return ::close(socket);
}

int ShutdownSocket(SocketHandle socket)
{
    // Ends both directions but keeps the descriptor, which still needs CloseSocket.
    return ::shutdown(socket, SHUT_RDWR);
}

int SetSocketReuseAddress(SocketHandle socket, bool on)
{
    return SetFlag(socket, SO_REUSEADDR, on);
}

int SetSocketBroadcast(SocketHandle socket, bool on)
{
    return SetFlag(socket, SO_BROADCAST, on);
}

int BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port)
{
    const sockaddr_in native = MakeAddress(address, port);
    return ::bind(socket, reinterpret_cast<const sockaddr *>(&native), sizeof native);
}

int ListenSocket(SocketHandle socket)
{
    return ::listen(socket, SOMAXCONN);
}

SocketHandle AcceptSocket(SocketHandle listener)
{
    // Only an interrupted call is repeated. On Linux the accepted socket does not inherit the
    // listener's non-blocking mode.
    for (;;) {
        const SocketHandle accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0 || errno != EINTR)
            return accepted;
    }
}

// Connects within a time limit by making the socket non-blocking for the while, waiting until it
// is writable and then asking for the outcome. With a stop flag the wait is cut into slices, so a
// stop is noticed within about 100 ms. After a stop or time-out the attempt may go on in the
// kernel, so the socket should be closed, not reused.
int ConnectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port, int timeoutMs,
                  const std::atomic<bool> *stop)
{
    constexpr int kStopSliceMs = 100;
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    const sockaddr_in native = MakeAddress(address, port);
    int result = ::connect(socket, reinterpret_cast<const sockaddr *>(&native), sizeof native);
    // An interrupted connect carries on by itself, so it is waited for like one in progress, not
    // called again.
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        int ready = 0;
        bool stopped = false;
        if (!stop) {
            ready = WaitSocket(socket, POLLOUT, timeoutMs);
        } else {
            const auto giveUp =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            // The flag is read before each slice, so one already set cancels without any wait.
            while (ready == 0 && !(stopped = stop->load())) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      giveUp - std::chrono::steady_clock::now())
                                      .count();
                if (timeoutMs >= 0 && left <= 0)
                    break;
                // A limit of 250 ms is waited out in slices of about 100, 100 and 50.
                const int slice = timeoutMs < 0 ? kStopSliceMs
                                                : static_cast<int>(std::min<long long>(left, kStopSliceMs));
                ready = WaitSocket(socket, POLLOUT, slice);
            }
        }
        int failure = 0;
        socklen_t size = sizeof failure;
        if (stopped) {
            errno = ECANCELED;
        } else if (ready == 0) {
            errno = ETIMEDOUT;
        } else if (ready > 0 && getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) == 0) {
            result = failure == 0 ? 0 : -1;
            errno = failure;
        }
    }
    // Restoring the flags could overwrite the errno that the caller needs.
    const int saved = errno;
    fcntl(socket, F_SETFL, flags);
    errno = saved;
    return result == 0 ? 0 : -1;
}

// A silent peer is given up after the idle time plus all probes: 60 s idle with 3 probes 10 s
// apart makes about 90 s. Options set before a failing one stay in force.
int SetSocketKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int count)
{
    if (SetOption(socket, SOL_SOCKET, SO_KEEPALIVE, 1) != 0 ||
        SetOption(socket, IPPROTO_TCP, TCP_KEEPIDLE, idleSeconds) != 0 ||
        SetOption(socket, IPPROTO_TCP, TCP_KEEPINTVL, intervalSeconds) != 0 ||
        SetOption(socket, IPPROTO_TCP, TCP_KEEPCNT, count) != 0)
        return -1;
    return 0;
}

int SetSocketUserTimeout(SocketHandle socket, int timeoutMs)
{
    // Limits how long sent data may stay unacknowledged before the kernel drops the connection.
    return SetOption(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, timeoutMs);
}

int SetSocketAbortiveClose(SocketHandle socket)
{
    // Lingering for zero seconds makes the close discard unsent data and reset the connection
    // instead of ending it in the normal way.
    const linger now{1, 0};
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

// An eventfd is a counter that polls as readable while it is above zero. Non-blocking mode lets
// Clear return when nothing was signalled.
SocketWakeup::SocketWakeup() : m_handle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketWakeup::~SocketWakeup()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void SocketWakeup::Signal()
{
    // An eventfd takes exactly eight bytes and adds them to its counter, so several signals before
    // a Clear make one wake-up.
    const std::uint64_t one = 1;
    while (::write(m_handle, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SocketWakeup::Clear()
{
    // Reading sets the counter back to zero. Without this, the next PollSockets with this wakeup
    // would return at once.
    std::uint64_t count = 0;
    while (::read(m_handle, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// The count returned includes the wakeup, so a positive result may come with no socket flag set.
int PollSockets(std::vector<SocketPoll> &sockets, const SocketWakeup *wakeup, int timeoutMs)
{
    std::vector<pollfd> wanted;
    wanted.reserve(sockets.size() + 1);
    for (SocketPoll &entry : sockets) {
        // Cleared before the poll, so a time-out or failure leaves no flags from an earlier round.
        entry.readable = entry.writable = entry.failed = false;
        const short events = static_cast<short>((entry.read ? POLLIN : 0) | (entry.write ? POLLOUT : 0));
        wanted.push_back({entry.socket, events, 0});
    }
    // The wakeup goes last, so that wanted[i] still belongs to sockets[i] below.
    if (wakeup)
        wanted.push_back({wakeup->Handle(), POLLIN, 0});
    int ready = 0;
    do {
        ready = ::poll(wanted.data(), wanted.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return ready;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const short got = wanted[i].revents;
        sockets[i].readable = (got & POLLIN) != 0;
        sockets[i].writable = (got & POLLOUT) != 0;
        // Poll reports these conditions unasked, so an entry that wants neither reading nor
        // writing can still fail.
        sockets[i].failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return ready;
}

long SendSocketPieces(SocketHandle socket, const SendPiece *pieces, std::size_t count)
{
    constexpr std::size_t kMostPieces = 64;
    iovec vectors[kMostPieces];
    // Of 100 pieces only the first 64 go out in one call. The caller must resume from the byte
    // count returned, which can also end inside a piece.
    const std::size_t used = std::min(count, kMostPieces);
    for (std::size_t i = 0; i < used; ++i)
        vectors[i] = {const_cast<void *>(pieces[i].data), pieces[i].length};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = used;
    // MSG_NOSIGNAL turns a closed connection into EPIPE instead of a SIGPIPE, which would end the
    // process by default.
    return ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int WaitSocketReadable(SocketHandle socket, int timeoutMs)
{
    return WaitSocket(socket, POLLIN, timeoutMs);
}

int WaitSocketWritable(SocketHandle socket, int timeoutMs)
{
    return WaitSocket(socket, POLLOUT, timeoutMs);
}

long SendSocket(SocketHandle socket, const void *data, std::size_t length)
{
    return ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long ReceiveSocket(SocketHandle socket, void *buffer, std::size_t size)
{
    // On a stream, 0 means the peer has finished sending, while -1 with EAGAIN means nothing has
    // arrived yet.
    return ::recv(socket, buffer, size, MSG_DONTWAIT);
}

long SendSocketTo(SocketHandle socket, const void *data, std::size_t length,
                  std::uint32_t address, std::uint16_t port)
{
    const sockaddr_in native = MakeAddress(address, port);
    return ::sendto(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr *>(&native), sizeof native);
}

long ReceiveSocketFrom(SocketHandle socket, void *buffer, std::size_t size,
                       std::uint32_t *address, std::uint16_t *port)
{
    sockaddr_in native{};
    socklen_t nativeSize = sizeof native;
    const long got = ::recvfrom(socket, buffer, size, MSG_DONTWAIT,
                                reinterpret_cast<sockaddr *>(&native), &nativeSize);
    // The structure starts zeroed, so a failed receive reports address 0 and port 0.
    TakeAddress(native, address, port);
    return got;
}

int GetSocketPeerAddress(SocketHandle socket, std::uint32_t *address, std::uint16_t *port)
{
    return QueryAddress(&::getpeername, socket, address, port);
}

int GetSocketLocalAddress(SocketHandle socket, std::uint32_t *address, std::uint16_t *port)
{
    return QueryAddress(&::getsockname, socket, address, port);
}

bool ParseIPv4Text(const std::string &text, std::uint32_t *address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    *address = ntohl(parsed.s_addr);
    return true;
}

bool LookUpHostAddress(const std::string &name, std::uint32_t *address)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast below valid. The first address found is taken,
    // and the lookup may block.
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const auto *native = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    *address = ntohl(native->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

std::uint16_t LookUpServicePort(const std::string &name)
{
    servent entry{};
    servent *found = nullptr;
    char buffer[1024];
    // The reentrant form keeps its result in this call's own buffer. The null protocol matches a
    // service of any protocol.
    if (getservbyname_r(name.c_str(), nullptr, &entry, buffer, sizeof buffer, &found) != 0 ||
        !found)
        return 0;
    return ntohs(static_cast<std::uint16_t>(found->s_port));
}

std::string LocalHostName()
{
    char name[256] = {};
    // One byte is held back from the zeroed buffer, so even a cut-off name stays terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
