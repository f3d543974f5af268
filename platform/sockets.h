#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// IPv4 sockets on the POSIX interface. Addresses and ports are in host byte order here; the
// callers keep the wire layout themselves. Every send suppresses SIGPIPE, so a peer that went
// away shows as a failed send and never ends the process. Failures return -1 and leave errno
// set unless said otherwise.

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// The numbers of the socket interface the system was written against; they are the same here.
constexpr int kFamilyIPv4 = 2;
constexpr int kSocketStream = 1;
constexpr int kSocketDatagram = 2;

SocketHandle CreateSocket(int family, int type);
int CloseSocket(SocketHandle socket);
// Ends both directions; a thread waiting on the socket wakes at once.
int ShutdownSocket(SocketHandle socket);

int SetSocketReuseAddress(SocketHandle socket, bool on);
int SetSocketBroadcast(SocketHandle socket, bool on);
int BindSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port);
int ListenSocket(SocketHandle socket);
// A connected socket, or kNoSocket.
SocketHandle AcceptSocket(SocketHandle listener);
// Connects, waiting at most the time given (errno ETIMEDOUT when it runs out); a stop flag,
// when given, is looked at every 100 ms and ends the wait (errno ECANCELED).
int ConnectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port, int timeoutMs,
                  const std::atomic<bool> *stop = nullptr);

// A connection to a peer that goes silent is found dead: probes after the idle time, one each
// interval, and the connection fails after the count of unanswered ones. Bytes sent that the
// peer has not acknowledged within the user time-out fail it as well.
int SetSocketKeepAlive(SocketHandle socket, int idleSeconds, int intervalSeconds, int count);
int SetSocketUserTimeout(SocketHandle socket, int timeoutMs);
// The next close resets the connection and discards what is still unsent.
int SetSocketAbortiveClose(SocketHandle socket);

// What a TCP connection's peer has received, as the system tells it: the bytes it has
// acknowledged, and the receive window it last offered (the room its own buffer has left, which
// only grows again when its program reads).
struct TcpDelivery
{
    std::uint64_t bytesAcked = 0;
    std::uint32_t peerWindow = 0;
    // False on a system that does not tell the window.
    bool windowKnown = false;
};
// False when the socket is no TCP connection.
bool ReadTcpDelivery(SocketHandle socket, TcpDelivery &delivery);

// 1 when the socket is ready, 0 when the time ran out, -1 on error; -1 ms waits without end.
int WaitSocketReadable(SocketHandle socket, int timeoutMs);
int WaitSocketWritable(SocketHandle socket, int timeoutMs);

// Wakes a thread waiting in PollSockets from another thread.
class SocketWakeup
{
public:
    SocketWakeup();
    ~SocketWakeup();
    SocketWakeup(const SocketWakeup &) = delete;
    SocketWakeup &operator=(const SocketWakeup &) = delete;

    void Signal();
    // Takes the signals given so far.
    void Clear();
    int Handle() const { return m_handle; }

private:
    int m_handle;
};

// One socket of a PollSockets call: what is waited for, and what was found.
struct SocketPoll
{
    SocketHandle socket = kNoSocket;
    bool read = false;
    bool write = false;
    bool readable = false;
    bool writable = false;
    // A hang-up or an error; the next receive or send tells which.
    bool failed = false;
};

// Waits until one of the sockets is ready or the wakeup (when given) is signalled; -1 ms waits
// without end. The number of sockets ready (the wakeup counts as one), 0 when the time ran
// out, -1 on error.
int PollSockets(std::vector<SocketPoll> &sockets, const SocketWakeup *wakeup, int timeoutMs);

// Gathers several buffers into one send; the byte count, or -1.
struct SendPiece
{
    const void *data;
    std::size_t length;
};
long SendSocketPieces(SocketHandle socket, const SendPiece *pieces, std::size_t count);

// Byte counts, or -1. A receive of 0 on a stream socket means the peer closed.
long SendSocket(SocketHandle socket, const void *data, std::size_t length);
long ReceiveSocket(SocketHandle socket, void *buffer, std::size_t size);
long SendSocketTo(SocketHandle socket, const void *data, std::size_t length,
                  std::uint32_t address, std::uint16_t port);
long ReceiveSocketFrom(SocketHandle socket, void *buffer, std::size_t size,
                       std::uint32_t *address, std::uint16_t *port);

int GetSocketPeerAddress(SocketHandle socket, std::uint32_t *address, std::uint16_t *port);
int GetSocketLocalAddress(SocketHandle socket, std::uint32_t *address, std::uint16_t *port);

// Dotted-decimal text to an address; false when the text is not one.
bool ParseIPv4Text(const std::string &text, std::uint32_t *address);
// The first IPv4 address of a host name; false when the name cannot be found.
bool LookUpHostAddress(const std::string &name, std::uint32_t *address);
// The port of a service name in the service database (any protocol), or 0 when it is not there.
std::uint16_t LookUpServicePort(const std::string &name);
// The machine's own host name, or empty.
std::string LocalHostName();
