#pragma once

#include "links/peerintake.h"
#include "links/socketaddress.h"
#include "platform/sockets.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

// One IPv4 socket, stream or datagram, with receive and send calls that wait at most a given
// time, and an optional worker thread that accepts one client (server mode) and then receives
// in a loop, handing data and events to OnData and OnChannelEvent.
//
// A channel is used by at most two threads: its worker and its owner's thread. Closing wakes
// whatever waits on the socket, and the descriptor is released only once no call is using it.
class CSocketChannel
{
public:
    // Event codes of OnChannelEvent.
    enum Event {
        ConnectionEstablished = 0,
        ConnectionFailed = 1,
        ConnectionAbandoned = 2,
        ZeroLengthMessage = 3,
    };
    // Options of Listen.
    static constexpr unsigned kReuseAddress = 0x0004;
    static constexpr unsigned kBroadcast = 0x0020;
    // Bytes of data a worker takes in one receive, after room for a sender's address.
    static constexpr int kWorkerBufferSize = 260;

    CSocketChannel();
    virtual ~CSocketChannel();
    CSocketChannel(const CSocketChannel &) = delete;
    CSocketChannel &operator=(const CSocketChannel &) = delete;

    bool IsOpen() const { return m_hSocket.load() != -1; }
    bool IsRunning() const;
    // Both are ignored while a worker exists.
    void SetServerMode(std::uint8_t on);
    void SetAddressPrefix(std::uint8_t on);

    // A server socket on any local address and the service's port; only when closed.
    bool Listen(const char *service, int family, int type, unsigned options);
    // A client socket, sent from the local address on the destination's network, connected
    // to the host within the connect bound; only when closed. The fifth text is not used. A
    // stop flag, when given, ends the wait for the host within 100 ms of being set.
    bool Connect(const char *host, const char *service, int family, int type,
                 const char *unused = nullptr, const std::atomic<bool> *stop = nullptr);
    // How long Connect waits for the host.
    void SetConnectTimeout(int timeoutMs) { m_connectTimeoutMs = timeoutMs; }
    // Keepalive probes on the connection and a bound on bytes the peer leaves unacknowledged
    // (platform/sockets.h); false when the channel is closed or the system refuses.
    bool SetKeepAlive(int idleSeconds, int intervalSeconds, int count, int userTimeoutMs);
    void Close();
    // Closes with a reset: a peer that was let go learns it at once, and what it never read is
    // not kept by the system for it.
    void Abort();

    bool StartWorker();
    // Closes, waits for the worker and forgets the peers.
    void StopWorker();

    // Bytes received, 0 on time-out, -1 on failure or a closed connection; -1 ms waits
    // without end. In address-prefix mode the sender's address fills the first 16 bytes and
    // counts in the result.
    int Receive(void *buffer, int size, int timeoutMs);
    // Bytes sent, 0 on time-out (or when closed or without data), -1 on failure.
    int Send(const void *data, int length, int timeoutMs);

    // Sending to a stream peer that must never hold up the caller: the bytes wait in the
    // channel's queue and the worker sends them as the peer reads, so the caller makes no
    // socket call. False, queueing nothing, when the channel is closed, a send has failed, or
    // the queue would pass its limit: a peer that lets that much pile up has stopped reading.
    bool SendQueued(const void *data, int length);
    std::size_t QueuedBytes() const;
    void SetSendQueueLimit(std::size_t bytes);
    // A peer that has not taken bytes queued this long ago (what sits in either side's system
    // buffers counted as not taken, links/peerintake.h) has stopped reading: the worker closes
    // the channel and reports the connection abandoned. Zero, the default, waits for ever.
    void SetSendStallLimit(std::chrono::milliseconds limit);
    // Of the stream peer connected now: the bytes its program has taken, as last looked at by
    // the worker, and when it connected, as the order in which peers are let go.
    PeerIntake::Rank EvictionRank() const;

    bool GetPeerName(SocketAddress &address) const;
    bool GetSockName(SocketAddress &address) const;

    std::vector<SocketAddress> Peers() const;

protected:
    virtual void OnData(const std::uint8_t *data, int length);
    virtual void OnChannelEvent(int code);
    virtual void Run();

    bool IsServerMode() const { return m_bServer.load() != 0; }
    bool IsAddressPrefix() const { return m_bAddressPrefix.load() != 0; }

private:
    bool IsDatagram() const { return IsAddressPrefix() || m_bBroadcast.load(); }
    // Waits for the socket in slices, so that a close during the wait is seen within 100 ms.
    int Wait(int socket, bool forWrite, int timeoutMs) const;
    bool AcceptClient();
    bool GetAddress(int (*query)(SocketHandle, std::uint32_t *, std::uint16_t *),
                    SocketAddress &address) const;
    int ReceiveDatagram(int socket, std::uint8_t *buffer, int size);
    int SendDatagram(int socket, const std::uint8_t *data, int length);
    // Sends what the connection takes now; the caller holds m_sendQueueMutex.
    void FlushSendQueueLocked();
    void FlushSendQueue();
    void ClearSendQueue();
    // The worker's wait for something to do: true when the socket is readable (or failed).
    bool WaitForWork();
    bool SendStalled();

    std::atomic<int> m_hSocket{-1};
    std::atomic<int> m_connectTimeoutMs;
    std::thread m_hWorker;
    std::atomic<std::uint8_t> m_bServer{0};
    std::atomic<std::uint8_t> m_bAddressPrefix{0};
    std::atomic<bool> m_bBroadcast{false};
    std::atomic<bool> m_bStream{false};
    std::vector<SocketAddress> m_peers;
    mutable std::mutex m_hPeersMutex;

    // Held shared by every call that uses the descriptor, exclusively to release it.
    mutable std::shared_mutex m_inUse;
    // Serialises opening, closing and the worker's swap to an accepted client.
    std::mutex m_openClose;

    // Wakes the worker when bytes are queued or the channel closes.
    SocketWakeup m_wakeup;
    mutable std::mutex m_sendQueueMutex;
    std::string m_sendQueue;
    std::size_t m_sendQueueLimit = 256 * 1024;
    bool m_sendFailed = false;
    // Bytes ever queued for the peer connected now, and what it has taken of them.
    std::uint64_t m_queuedTotal = 0;
    PeerIntake m_intake;
    std::int64_t m_sendStallLimitNs = 0;
};
