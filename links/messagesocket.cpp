/*
 * Carries messages over one socket in two separate directions. Outgoing messages are serialized
 * into shared bytes, queued under m_outMutex and sent by Flush(), which takes m_flushMutex first
 * and m_outMutex only inside it. Incoming bytes go through Receive() into m_in, from which
 * ReadMessage() takes one message per call until it needs more; that side has no lock, so it
 * belongs to one thread. A failed send empties the queue, but the descriptor stays open until the
 * destructor.
 */
#include "links/messagesocket.h"

#include "links/ndkmessage.h"
#include "platform/clock.h"
#include "platform/sockets.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Drops the consumed front of a byte queue once it is worth the move.
void Compact(std::vector<std::uint8_t> &bytes, std::size_t &start)
{
    // Unread bytes are moved only when the consumed front is over 64 KiB and over half the buffer,
    // so a move copies less than it frees: with 70000 of 100000 consumed, 30000 are moved; with
    // 70000 of 200000, none.
    if (start == bytes.size()) {
        bytes.clear();
        start = 0;
    } else if (start > 64 * 1024 && start > bytes.size() / 2) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
}

}

MessageBytes SerializeMessage(const CNDKMessage &message)
{
    if (message.GetId() == 0)
        return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    WireWriter writer(*bytes);
    message.Serialize(writer);
    return bytes;
}

CMessageSocket::CMessageSocket(int handle, const MessageConnectionLimits &limits)
    : m_handle(handle), m_limits(limits)
{
    m_intake.Start(handle, MonotonicNanoseconds());
}

CMessageSocket::~CMessageSocket()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool CMessageSocket::WriteMessage(const CNDKMessage &message)
{
    return Queue(SerializeMessage(message));
}

bool CMessageSocket::Queue(const MessageBytes &bytes)
{
    if (!bytes)
        return true;
    std::lock_guard lock(m_outMutex);
    if (m_failed.load() || m_sendShutDown)
        return false;
    // Passing the limit ends the connection rather than skipping one message: with 1048576 allowed
    // and 1048000 waiting, 576 more bytes fit and 577 fail it.
    if (m_outBytes + bytes->size() > m_limits.maxQueuedBytes) {
        // A viewer that lets this much pile up has stopped reading.
        FailLocked();
        return false;
    }
    m_out.push_back({bytes, 0});
    m_outBytes += bytes->size();
    // Only grows, unlike m_outBytes, which falls as bytes are sent.
    m_queuedTotal += bytes->size();
    return true;
}

void CMessageSocket::LookAtPeer(std::int64_t now)
{
    std::lock_guard lock(m_outMutex);
    if (m_failed.load() || !m_intake.Due(now))
        return;
    // The look comes before the stall test, so that the test judges fresh figures.
    m_intake.Look(m_handle, m_queuedTotal, now);
    const auto limit = std::chrono::nanoseconds(m_limits.stallLimit).count();
    if (limit > 0 && m_intake.Stalled(now, limit))
        AbandonLocked();
}

PeerIntake::Rank CMessageSocket::EvictionRank() const
{
    std::lock_guard lock(m_outMutex);
    return m_intake.EvictionRank();
}

void CMessageSocket::Abandon()
{
    std::lock_guard lock(m_outMutex);
    AbandonLocked();
}

void CMessageSocket::AbandonLocked()
{
    SetSocketAbortiveClose(m_handle);
    FailLocked();
}

void CMessageSocket::FailLocked()
{
    m_failed = true;
    m_out.clear();
    m_outBytes = 0;
}

bool CMessageSocket::HasPendingWrites() const
{
    std::lock_guard lock(m_outMutex);
    // A shutdown still owed counts as pending even with an empty queue, so that the sender thread
    // polls the socket and its Flush() carries it out.
    return !m_out.empty() || (m_sendShutDown && !m_shutDownDone && !m_failed.load());
}

bool CMessageSocket::IsBlocked() const
{
    std::lock_guard lock(m_outMutex);
    return m_blocked && !m_out.empty();
}

std::size_t CMessageSocket::QueuedBytes() const
{
    std::lock_guard lock(m_outMutex);
    return m_outBytes;
}

bool CMessageSocket::Flush()
{
    constexpr std::size_t kPiecesPerSend = 64;
    // One sender at a time; the queue itself is locked only to look at it and to take what
    // went, never during the send, so that the owner queueing is never held up by it.
    std::lock_guard sending(m_flushMutex);
    for (;;) {
        SendPiece pieces[kPiecesPerSend];
        // Keeps the bytes alive while they are sent without the lock.
        MessageBytes held[kPiecesPerSend];
        std::size_t count = 0;
        {
            std::lock_guard lock(m_outMutex);
            m_blocked = false;
            if (m_failed.load())
                return false;
            if (m_out.empty()) {
                if (m_sendShutDown && !m_shutDownDone) {
                    ::shutdown(m_handle, SHUT_WR);
                    m_shutDownDone = true;
                }
                return true;
            }
            for (auto entry = m_out.begin(); entry != m_out.end() && count < kPiecesPerSend; ++entry) {
                held[count] = entry->bytes;
                // An entry sent in part resumes at its offset: with 300 of 1000 bytes gone, the
                // piece is the 700 bytes from offset 300.
                pieces[count++] = {entry->bytes->data() + entry->sent, entry->bytes->size() - entry->sent};
            }
        }
        long sent = SendSocketPieces(m_handle, pieces, count);
        // Saved before the lock is taken, as a later call could change errno.
        const int error = errno;
        std::lock_guard lock(m_outMutex);
        if (sent < 0 && error == EINTR)
            continue;
        if (sent < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            m_blocked = true;
            return true;
        }
        if (sent <= 0) {
            FailLocked();
            return false;
        }
        // Only this flush takes from the front; the owner adds at the back.
        m_outBytes -= static_cast<std::size_t>(sent);
        while (sent > 0) {
            Pending &front = m_out.front();
            const auto left = static_cast<long>(front.bytes->size() - front.sent);
            if (sent < left) {
                front.sent += static_cast<std::size_t>(sent);
                break;
            }
            sent -= left;
            m_out.pop_front();
        }
    }
}

void CMessageSocket::ShutdownSend()
{
    {
        // Released before Flush(), which locks the same mutex. Once the flag is set Queue()
        // refuses new messages, so the queue can only shrink.
        std::lock_guard lock(m_outMutex);
        m_sendShutDown = true;
    }
    Flush();
}

CMessageSocket::Received CMessageSocket::Receive()
{
    Received result;
    std::uint8_t chunk[16 * 1024];
    std::size_t taken = 0;
    // Tested before each read, so the last chunk may pass the amount: with 20000 allowed, two full
    // reads of 16384 give 32768.
    while (taken < m_limits.readBytesPerPump) {
        const ssize_t count = ::recv(m_handle, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0) {
            m_in.insert(m_in.end(), chunk, chunk + count);
            taken += static_cast<std::size_t>(count);
        } else if (count == 0) {
            result.ended = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            result.failed = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
    }
    return result;
}

CMessageSocket::ReadResult CMessageSocket::ReadMessage(CNDKMessage &message)
{
    const std::size_t available = m_in.size() - m_inStart;
    ReadResult result = ReadResult::NeedMore;
    // Each attempt parses from the message's first byte, so it waits for the count the reader last
    // asked for: if 10 bytes led to a need of 500, nothing is parsed again at 499.
    if (available > 0 && available >= m_inNeeded) {
        WireReader reader(m_in.data() + m_inStart, available, m_limits.wire);
        if (message.Serialize(reader)) {
            m_inStart += reader.Position();
            m_inNeeded = 0;
            m_partialSince = 0;
            result = ReadResult::Message;
        } else if (reader.GetStatus() == WireReader::Status::Truncated) {
            m_inNeeded = reader.BytesNeeded();
        } else {
            return ReadResult::Failed;
        }
    }
    Compact(m_in, m_inStart);
    // The time is taken when leftover bytes first appear and later pieces do not renew it, so
    // sending a byte now and then does not extend the time allowed.
    if (!IsReadBufferEmpty() && m_partialSince == 0)
        m_partialSince = MonotonicNanoseconds();
    return result;
}

bool CMessageSocket::DiscardInput()
{
    const Received received = Receive();
    m_in.clear();
    // Reset together with m_in, so that the offset never lies past its end.
    m_inStart = 0;
    return received.ended || received.failed;
}
