/*
 * Start records a baseline, each Look measures progress from it and keeps the marks up to date,
 * and Stalled judges by those marks alone, so its answer is only as fresh as the last Look.
 */
#include "links/peerintake.h"

#include <algorithm>

void PeerIntake::Start(SocketHandle socket, std::int64_t now)
{
    *this = PeerIntake();
    m_since = now;
    m_lastLook = now;
    TcpDelivery delivery;
    if (ReadTcpDelivery(socket, delivery)) {
        m_firstAcked = delivery.bytesAcked;
        m_firstEdge = delivery.bytesAcked + delivery.peerWindow;
        m_windowKnown = delivery.windowKnown;
    }
}

void PeerIntake::Look(SocketHandle socket, std::uint64_t queuedTotal, std::int64_t now)
{
    m_lastLook = now;
    TcpDelivery delivery;
    if (ReadTcpDelivery(socket, delivery)) {
        std::uint64_t taken = delivery.bytesAcked - std::min(delivery.bytesAcked, m_firstAcked);
        // If the first edge was 64000 and now 50000 bytes are acknowledged with a window of 14000,
        // the edge has not moved, so nothing counts as taken.
        if (m_windowKnown && delivery.windowKnown) {
            const std::uint64_t edge = delivery.bytesAcked + delivery.peerWindow;
            taken = std::min(taken, edge - std::min(edge, m_firstEdge));
        }
        // What the peer took stays taken, whatever a later window says.
        m_taken = std::max(m_taken, std::min(taken, queuedTotal));
    }
    // A new mark is added only when more was queued since the last one, so an idle connection
    // gathers none.
    const std::uint64_t marked = m_marks.empty() ? m_taken : m_marks.back().first;
    if (queuedTotal > marked && m_marks.size() < kMostMarks)
        m_marks.emplace_back(queuedTotal, now);
    while (!m_marks.empty() && m_marks.front().first <= m_taken)
        m_marks.pop_front();
}

bool PeerIntake::Stalled(std::int64_t now, std::int64_t limitNs) const
{
    return !m_marks.empty() && now - m_marks.front().second > limitNs;
}
