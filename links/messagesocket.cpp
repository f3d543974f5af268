#include "links/messagesocket.h"

#include "links/ndkmessage.h"
#include "platform/clock.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Drops the consumed front of a byte queue once it is worth the move.
void Compact(std::vector<std::uint8_t> &bytes, std::size_t &start)
{
    if (start == bytes.size()) {
        bytes.clear();
        start = 0;
    } else if (start > 64 * 1024 && start > bytes.size() / 2) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
}

}

CMessageSocket::CMessageSocket(int handle, const MessageConnectionLimits &limits)
    : m_handle(handle), m_limits(limits)
{
}

CMessageSocket::~CMessageSocket()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool CMessageSocket::WriteMessage(const CNDKMessage &message)
{
    if (message.GetId() == 0)
        return true;
    if (m_failed || m_sendShutDown)
        return false;
    const std::size_t before = m_out.size();
    WireWriter writer(m_out);
    message.Serialize(writer);
    if (m_out.size() - m_outStart > m_limits.maxQueuedBytes) {
        m_out.resize(before);
        m_failed = true;
        return false;
    }
    return Flush();
}

bool CMessageSocket::Flush()
{
    while (!m_failed && HasPendingWrites()) {
        const ssize_t sent = ::send(m_handle, m_out.data() + m_outStart, m_out.size() - m_outStart,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_outStart += static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            m_failed = true;
        }
    }
    Compact(m_out, m_outStart);
    if (!m_failed && m_sendShutDown && !HasPendingWrites())
        ::shutdown(m_handle, SHUT_WR);
    return !m_failed;
}

void CMessageSocket::ShutdownSend()
{
    m_sendShutDown = true;
    Flush();
}

CMessageSocket::Received CMessageSocket::Receive()
{
    Received result;
    std::uint8_t chunk[16 * 1024];
    std::size_t taken = 0;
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
    if (!IsReadBufferEmpty() && m_partialSince == 0)
        m_partialSince = MonotonicNanoseconds();
    return result;
}

bool CMessageSocket::DiscardInput()
{
    const Received received = Receive();
    m_in.clear();
    m_inStart = 0;
    return received.ended || received.failed;
}
