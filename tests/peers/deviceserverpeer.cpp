/*
 * One background thread, running Run, serves both ports: it records each datagram, has Answer
 * reply to those that match the query, accepts a client and passes it the queued bytes. The
 * constructor opens the sockets on the caller's thread; afterwards the test talks to Run through
 * the members guarded by m_mutex. Send fills the outbox that Run empties, and WaitForClient sleeps
 * until Run reports a connection.
 */
#include "tests/peers/deviceserverpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The length is spelled out because the text starts with a zero byte, at which a plain C string
// would end.
const std::string kQuery("\x00\x01\x00\xF6", 4);
const std::string kAnswer = "device server: decoder on TCP";

sockaddr_in Address(std::uint32_t host, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    return address;
}

// Returns -1 on failure, with nothing left open. `bound`, which may be null, gets the port in host
// byte order, read back from the socket so that port 0 yields the one the system chose.
int BoundSocket(int type, std::uint32_t host, std::uint16_t port, std::uint16_t *bound)
{
    const int handle = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Address(host, port);
    socklen_t size = sizeof address;
    if (::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::close(handle);
        return -1;
    }
    if (bound)
        *bound = ntohs(address.sin_port);
    return handle;
}

} // namespace

DeviceServerPeer::DeviceServerPeer(std::uint16_t queryPort, std::uint16_t streamPort)
{
    m_udp = BoundSocket(SOCK_DGRAM, INADDR_ANY, queryPort, &m_queryPort);
    m_listener = BoundSocket(SOCK_STREAM, INADDR_ANY, streamPort, &m_streamPort);
    if (m_listener >= 0 && ::listen(m_listener, 4) != 0) {
        ::close(m_listener);
        m_listener = -1;
    }
    // Started last: Run uses both handles without a lock, so they must not change any more.
    m_thread = std::thread([this] { Run(); });
}

DeviceServerPeer::~DeviceServerPeer()
{
    // Run looks at the flag on each pass. It has to be gone before the handles it uses are closed.
    m_stop = true;
    m_thread.join();
    for (const int handle : {m_udp, m_listener, m_client})
        if (handle >= 0)
            ::close(handle);
}

void DeviceServerPeer::AnswerFrom(std::vector<std::uint32_t> addresses)
{
    std::lock_guard lock(m_mutex);
    m_answerFrom = std::move(addresses);
}

int DeviceServerPeer::Queries() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_queries.size());
}

std::vector<std::string> DeviceServerPeer::QueryBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_queries;
}

bool DeviceServerPeer::WaitForClient(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_connected; });
}

void DeviceServerPeer::Send(const std::string &bytes)
{
    std::lock_guard lock(m_mutex);
    m_outbox += bytes;
}

void DeviceServerPeer::Answer(std::uint32_t toAddress, std::uint16_t toPort)
{
    std::vector<std::uint32_t> from;
    {
        std::lock_guard lock(m_mutex);
        from = m_answerFrom;
    }
    const sockaddr_in to = Address(toAddress, toPort);
    if (from.empty()) {
        ::sendto(m_udp, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
        return;
    }
    for (const std::uint32_t source : from) {
        // Port 0 makes the answer leave from a free port, not from the query port. An address that
        // can't be bound is skipped, and the next one still answers.
        const int handle = BoundSocket(SOCK_DGRAM, source, 0, nullptr);
        if (handle < 0)
            continue;
        ::sendto(handle, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(handle);
    }
}

void DeviceServerPeer::Run()
{
    while (!m_stop) {
        // poll passes over negative handles and leaves their revents 0, so a missing client needs
        // no case of its own. The 10 ms limit lets the loop notice m_stop and newly queued bytes
        // while the sockets are quiet.
        pollfd watched[3] = {{m_udp, POLLIN, 0}, {m_listener, POLLIN, 0}, {m_client, POLLIN, 0}};
        ::poll(watched, 3, 10);
        if (watched[0].revents & POLLIN) {
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t got = ::recvfrom(m_udp, buffer, sizeof buffer, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&from), &size);
            if (got >= 0) {
                const std::string query(buffer, static_cast<std::size_t>(got));
                {
                    std::lock_guard lock(m_mutex);
                    // Stored before the answer goes out, so a test that has the answer finds the
                    // query counted.
                    m_queries.push_back(query);
                }
                if (query == kQuery)
                    Answer(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
            }
        }
        // While one client is served, the next waits in the listener's queue.
        if ((watched[1].revents & POLLIN) && m_client < 0) {
            m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard lock(m_mutex);
            m_connected = m_client >= 0;
            m_changed.notify_all();
        }
        if (m_client >= 0 && (watched[2].revents & POLLIN)) {
            char buffer[512];
            // What the client sends is read and dropped. A result of 0 is its orderly close, which
            // makes room for another.
            if (::recv(m_client, buffer, sizeof buffer, MSG_DONTWAIT) == 0) {
                ::close(m_client);
                m_client = -1;
            }
        }
        // The outbox is taken only when a client is there, so earlier bytes wait for one. Swapping
        // it out keeps the lock free during the send.
        if (m_client >= 0) {
            std::string out;
            {
                std::lock_guard lock(m_mutex);
                out.swap(m_outbox);
            }
            if (!out.empty())
                ::send(m_client, out.data(), out.size(), MSG_NOSIGNAL);
        }
    }
}
