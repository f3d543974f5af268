#pragma once

#include "links/peerintake.h"
#include "links/wirearchive.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CNDKMessage;

// What one viewer connection may cost the program. The defaults are far above anything the
// system or a viewer sends; the tests make them small.
struct MessageConnectionLimits
{
    WireLimits wire;
    // Bytes waiting to be sent to one viewer; a viewer that lets more pile up is dropped. A
    // message to every viewer is held once, whatever the number of viewers waiting for it.
    std::size_t maxQueuedBytes = 1024 * 1024;
    // Connections the server holds at once, closing ones included; any further connection is
    // closed as soon as it is made, so that peers can never take the descriptors the program
    // needs for its files and its decoder.
    int maxConnections = 256;
    // Time a viewer has to complete a message it has begun.
    std::chrono::milliseconds partialMessageTimeout{15000};
    // Time a closed connection is given to take the last messages before it is cut.
    std::chrono::milliseconds closeGrace{2000};
    // Bytes read from one viewer per pump, so that a flood from one cannot starve the others.
    std::size_t readBytesPerPump = 64 * 1024;
    // The kernel's send buffer for each viewer; 0 leaves the system's size.
    int socketSendBuffer = 0;
    // Time a viewer has to take what it was sent, what waits in either side's system buffers
    // counted as not taken (links/peerintake.h); one that has not is let go. No viewer that
    // reads comes near it; 0 waits for ever.
    std::chrono::milliseconds stallLimit{10000};
};

// The bytes of one message as they go on the wire, shared by every connection it goes to.
using MessageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
// The wire form of the message; null for a message with id 0, which is never written.
MessageBytes SerializeMessage(const CNDKMessage &message);

// One viewer's TCP connection, never blocking: incoming bytes are gathered until a whole
// message is there, outgoing messages wait in a bounded queue until the connection takes them.
// Reading is the owner's; the queue is filled by the owner and sent by the server's sender
// thread (or by Flush, from either thread).
class CMessageSocket
{
public:
    CMessageSocket(int handle, const MessageConnectionLimits &limits);
    ~CMessageSocket();
    CMessageSocket(const CMessageSocket &) = delete;
    CMessageSocket &operator=(const CMessageSocket &) = delete;

    int Handle() const { return m_handle; }
    const MessageConnectionLimits &Limits() const { return m_limits; }

    // Queues the message; nothing is sent here. A message with id 0 (null bytes) is not
    // written and counts as written. False once the connection has failed or its queue would
    // pass the limit.
    bool WriteMessage(const CNDKMessage &message);
    bool Queue(const MessageBytes &bytes);
    // Sends what the connection takes now; false when the connection failed.
    bool Flush();
    bool HasPendingWrites() const;
    // Bytes are waiting and the connection took no more the last time it was offered them.
    bool IsBlocked() const;
    // A send failed (the queue is dropped): the owner removes the viewer.
    bool Failed() const { return m_failed.load(); }
    std::size_t QueuedBytes() const;

    struct Received
    {
        bool ended = false;
        bool failed = false;
    };
    // Takes the bytes that have arrived, up to the per-pump amount.
    Received Receive();

    enum class ReadResult
    {
        Message,
        NeedMore,
        // The bytes gathered can never be a message within the limits.
        Failed,
    };
    ReadResult ReadMessage(CNDKMessage &message);
    bool IsReadBufferEmpty() const { return m_inStart == m_in.size(); }
    // Monotonic nanoseconds since the first byte of a message still incomplete; 0 when none.
    std::int64_t PartialSince() const { return m_partialSince; }

    // Reads and drops what has arrived; true once the viewer has closed its side or the
    // connection failed.
    bool DiscardInput();

    // Looks at what the viewer has taken, when a look is due (the sender thread's timer); a
    // viewer that has not taken in time what it was sent fails, to be removed by the owner.
    void LookAtPeer(std::int64_t now);
    // What the viewer has taken, as last looked at, and when it connected, as the order in
    // which viewers are let go.
    PeerIntake::Rank EvictionRank() const;
    // Lets the connection go: it fails, and its close resets it, so that what the viewer never
    // read is not kept by the system for it.
    void Abandon();

    // Ends the sending direction once the queue is sent, for a closing that lets the viewer
    // read the last messages.
    void ShutdownSend();

private:
    struct Pending
    {
        MessageBytes bytes;
        std::size_t sent;
    };

    // With m_outMutex held: the connection fails and its queue is dropped; abandoned, its
    // close resets it as well.
    void FailLocked();
    void AbandonLocked();

    int m_handle;
    MessageConnectionLimits m_limits;
    std::atomic<bool> m_failed{false};

    std::vector<std::uint8_t> m_in;
    std::size_t m_inStart = 0;
    // No message can complete before the gathered bytes reach this count.
    std::size_t m_inNeeded = 0;
    std::int64_t m_partialSince = 0;

    // Held by the one flush under way; m_outMutex guards the queue and is taken only briefly.
    std::mutex m_flushMutex;
    mutable std::mutex m_outMutex;
    std::deque<Pending> m_out;
    std::size_t m_outBytes = 0;
    bool m_sendShutDown = false;
    bool m_shutDownDone = false;
    bool m_blocked = false;
    // Guarded by m_outMutex as well: every byte ever queued, and what the viewer took of them.
    std::uint64_t m_queuedTotal = 0;
    PeerIntake m_intake;
};
