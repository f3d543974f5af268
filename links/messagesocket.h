#pragma once

#include "links/wirearchive.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class CNDKMessage;

// What one viewer connection may cost the program. The defaults are far above anything the
// system or a viewer sends; the tests make them small.
struct MessageConnectionLimits
{
    WireLimits wire;
    // Bytes waiting to be sent to one viewer; a viewer that lets more pile up is dropped.
    std::size_t maxQueuedBytes = 4 * 1024 * 1024;
    // Time a viewer has to complete a message it has begun.
    std::chrono::milliseconds partialMessageTimeout{15000};
    // Time a closed connection is given to take the last messages before it is cut.
    std::chrono::milliseconds closeGrace{2000};
    // Bytes read from one viewer per pump, so that a flood from one cannot starve the others.
    std::size_t readBytesPerPump = 64 * 1024;
    // The kernel's send buffer for each viewer; 0 leaves the system's size.
    int socketSendBuffer = 0;
};

// One viewer's TCP connection, never blocking: incoming bytes are gathered until a whole
// message is there, outgoing messages wait in a bounded queue until the connection takes them.
class CMessageSocket
{
public:
    CMessageSocket(int handle, const MessageConnectionLimits &limits);
    ~CMessageSocket();
    CMessageSocket(const CMessageSocket &) = delete;
    CMessageSocket &operator=(const CMessageSocket &) = delete;

    int Handle() const { return m_handle; }
    const MessageConnectionLimits &Limits() const { return m_limits; }

    // Queues the message and sends what the connection takes now. A message with id 0 is not
    // written and counts as written. False once the connection has failed or its queue would
    // pass the limit.
    bool WriteMessage(const CNDKMessage &message);
    // Sends queued bytes; false when the connection failed.
    bool Flush();
    bool HasPendingWrites() const { return m_outStart < m_out.size(); }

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

    // Ends the sending direction once the queue is sent, for a closing that lets the viewer
    // read the last messages.
    void ShutdownSend();

private:
    int m_handle;
    MessageConnectionLimits m_limits;
    bool m_failed = false;
    bool m_sendShutDown = false;

    std::vector<std::uint8_t> m_in;
    std::size_t m_inStart = 0;
    // No message can complete before the gathered bytes reach this count.
    std::size_t m_inNeeded = 0;
    std::int64_t m_partialSince = 0;

    std::vector<std::uint8_t> m_out;
    std::size_t m_outStart = 0;
};
