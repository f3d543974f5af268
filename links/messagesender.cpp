/*
 * Runs a loop on its own thread: look at the peers when that is due, collect the connections with
 * something to send, poll them together with the wakeup, and flush those that are ready.
 * Connections are held weakly and become shared pointers only for one step or one round. Queuing
 * does not itself wake the loop, so a caller queues first and then calls Wake().
 */
#include "links/messagesender.h"

#include "links/messagesocket.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// How often the thread looks at its connections while nothing is to be sent to them. With no
// connection at all it sleeps until one is added or it is stopped.
constexpr int kIdleWaitMs = 100;
constexpr int kNoTimeLimit = -1;

} // namespace

// Run() starts at once on the new thread and uses the other members, so m_thread must stay the
// last one declared.
CMessageSender::CMessageSender() : m_thread([this] { Run(); }) {}

CMessageSender::~CMessageSender()
{
    // Set before the signal, so that a loop woken by it finds the flag and ends instead of going
    // back to sleep.
    m_stop = true;
    m_wakeup.Signal();
    m_thread.join();
}

void CMessageSender::Add(const std::shared_ptr<CMessageSocket> &socket)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sockets, [](const std::weak_ptr<CMessageSocket> &held) { return held.expired(); });
    m_sockets.push_back(socket);
    Wake();
}

std::vector<std::shared_ptr<CMessageSocket>> CMessageSender::Pending(bool &anyHeld)
{
    std::vector<std::shared_ptr<CMessageSocket>> pending;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sockets, [&pending](const std::weak_ptr<CMessageSocket> &held) {
        std::shared_ptr<CMessageSocket> socket = held.lock();
        if (!socket)
            return true;
        if (socket->HasPendingWrites())
            pending.push_back(std::move(socket));
        return false;
    });
    anyHeld = !m_sockets.empty();
    return pending;
}

void CMessageSender::LookAtPeers(std::int64_t now)
{
    std::vector<std::shared_ptr<CMessageSocket>> sockets;
    {
        std::lock_guard lock(m_mutex);
        for (const std::weak_ptr<CMessageSocket> &held : m_sockets)
            if (std::shared_ptr<CMessageSocket> socket = held.lock())
                sockets.push_back(std::move(socket));
    }
    for (const std::shared_ptr<CMessageSocket> &socket : sockets)
        socket->LookAtPeer(now);
}

void CMessageSender::Run()
{
    std::vector<SocketPoll> waits;
    std::int64_t nextLook = 0;
    while (!m_stop.load()) {
        const std::int64_t now = MonotonicNanoseconds();
        if (now >= nextLook) {
            nextLook = now + PeerIntake::kLookIntervalNs;
            LookAtPeers(now);
        }
        bool anyHeld = false;
        // These references last through the wait, so no descriptor being polled can be closed and
        // its number reused meanwhile.
        const std::vector<std::shared_ptr<CMessageSocket>> pending = Pending(anyHeld);
        waits.assign(pending.size(), SocketPoll{});
        for (std::size_t i = 0; i < pending.size(); ++i) {
            waits[i].socket = pending[i]->Handle();
            waits[i].write = true;
        }
        if (PollSockets(waits, &m_wakeup, anyHeld ? kIdleWaitMs : kNoTimeLimit) < 0)
            continue;
        // Cleared before the queues are looked at again: what was queued earlier is found by the
        // next Pending(), and what comes later signals anew.
        m_wakeup.Clear();
        // A failed socket is flushed too, so that the send meets the error and the connection is
        // marked failed.
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (waits[i].writable || waits[i].failed)
                pending[i]->Flush();
    }
}
