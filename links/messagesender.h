#pragma once

#include "platform/sockets.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CMessageSocket;

// The thread that writes what the viewer connections have queued, so that the server's owner
// only queues: a message to every viewer costs the owner a reference per viewer, whatever the
// viewers read, and no socket call. It sends to each connection as fast as that connection
// takes bytes and waits on the others without spending anything on them, and a few times a
// second looks at what each viewer has taken, so that one that does not read is let go. With
// no viewer connected it sleeps until one is.
class CMessageSender
{
public:
    CMessageSender();
    // Stops the thread; what is still queued stays with its connections.
    ~CMessageSender();
    CMessageSender(const CMessageSender &) = delete;
    CMessageSender &operator=(const CMessageSender &) = delete;

    // The connection is served for as long as someone else holds it.
    void Add(const std::shared_ptr<CMessageSocket> &socket);
    // Something was queued: the thread looks at the connections again.
    void Wake() { m_wakeup.Signal(); }

private:
    void Run();
    // Every connection's look at what its viewer has taken, on the thread's own timer.
    void LookAtPeers(std::int64_t now);
    // The connections with something to send; anyHeld tells whether any is still served.
    std::vector<std::shared_ptr<CMessageSocket>> Pending(bool &anyHeld);

    SocketWakeup m_wakeup;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::weak_ptr<CMessageSocket>> m_sockets;
    std::thread m_thread;
};
