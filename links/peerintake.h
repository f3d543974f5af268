#pragma once

#include "platform/sockets.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

// How much of what was sent a TCP peer's program has taken, as far as the sender can tell, for
// the servers whose clients must never be held by one that does not read.
//
// With the system's default buffers a client that never reads looks like a reader for a long
// time: its system acknowledges every byte until its own buffer is full, so the sender's queue
// and unsent count stay empty. What does show it is the receive window it offers: the right
// edge of that window (acknowledged bytes plus the window) moves on only when the peer's
// program reads, apart from the growth of a new connection's window, which is bounded by the
// peer's buffer. So the bytes taken are counted as the least of the bytes acknowledged and
// the distance the right edge has moved since the connection began: never more than the
// peer has read, plus that bounded growth.
//
// Not thread-safe: the owner of the connection's send state calls it under its own lock.
class PeerIntake
{
public:
    // How often the connection is looked at, at most: a look is one system call.
    static constexpr std::int64_t kLookIntervalNs = 200'000'000;

    // A new connection, looked at before anything is sent to it.
    void Start(SocketHandle socket, std::int64_t now);
    // True when the next look is due.
    bool Due(std::int64_t now) const { return now - m_lastLook >= kLookIntervalNs; }
    // Looks at the connection: `queuedTotal` is every byte queued for it since Start.
    void Look(SocketHandle socket, std::uint64_t queuedTotal, std::int64_t now);

    // The bytes taken at the last look.
    std::uint64_t Taken() const { return m_taken; }
    // The order in which peers are let go to make room for a new one: of those that took the
    // least, the one connected longest first.
    using Rank = std::pair<std::uint64_t, std::int64_t>;
    Rank EvictionRank() const { return {m_taken, m_since}; }
    // True when bytes queued more than the limit ago had not all been taken at the last look.
    bool Stalled(std::int64_t now, std::int64_t limitNs) const;

private:
    // Marks of the bytes queued by a look, for the stall test; beyond this many the older
    // ones, which decide it, are kept.
    static constexpr std::size_t kMostMarks = 512;

    std::int64_t m_since = 0;
    std::int64_t m_lastLook = 0;
    std::uint64_t m_firstAcked = 0;
    std::uint64_t m_firstEdge = 0;
    bool m_windowKnown = false;
    std::uint64_t m_taken = 0;
    // Bytes queued by then, and when, oldest first, while not all taken.
    std::deque<std::pair<std::uint64_t, std::int64_t>> m_marks;
};
