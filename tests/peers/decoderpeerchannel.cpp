/*
 * Plays the far end of a link over a pseudo-terminal or a TCP listener, so that tests can write to
 * the link, read from it and count its connections. TCP connections are taken lazily: Read, Write
 * and Connections each look at the listener, and the newest connection replaces the current one.
 * Reads may run on the serving thread while another thread writes, so two mutexes guard the shared
 * state: the write lock is always taken before the accept lock. A replaced descriptor stays open
 * until the destructor has joined the serving thread.
 */
#include "tests/peers/decoderpeerchannel.h"

#include "tests/support/patience.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Binding with port 0 lets the kernel pick the port, and getsockname reads it back. The port is
// not reserved after the return, so another process could take it before the caller listens on it.
int DecoderPeerChannel::FreeTcpPort(const std::string &tcpAddress)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    // Bound and let go without listening: nothing answers on it, and it is not held.
    const bool found = probe >= 0 && inet_pton(AF_INET, tcpAddress.c_str(), &address.sin_addr) == 1 &&
                       bind(probe, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
                       getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    if (probe >= 0)
        close(probe);
    if (!found)
        throw std::runtime_error("no free port on " + tcpAddress);
    return ntohs(address.sin_port);
}

DecoderPeerChannel::DecoderPeerChannel(Kind kind, const std::string &tcpAddress, int tcpPort)
    : m_kind(kind)
{
    // A serial channel leaves the listener at -1 and the port at 0.
    if (kind == Kind::Serial) {
        m_pty = std::make_unique<PtyPair>();
        return;
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(tcpPort));
    // A decoder back on its port: the connections of the one before may linger there.
    const int reuse = 1;
    if (tcpPort != 0 && m_listener >= 0)
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t size = sizeof address;
    if (inet_pton(AF_INET, tcpAddress.c_str(), &address.sin_addr) != 1 || m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(m_listener, 1) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("the fake decoder cannot listen on " + tcpAddress);
    // With port 0 asked for, this is the port the kernel chose, as getsockname has overwritten the
    // address.
    m_port = ntohs(address.sin_port);
}

DecoderPeerChannel::~DecoderPeerChannel()
{
    // The thread must have ended before the descriptors close, since it may be polling or reading
    // one of them.
    StopServing();
    if (m_connection.load() >= 0)
        close(m_connection.load());
    for (const int retired : m_retired)
        close(retired);
    if (m_listener >= 0)
        close(m_listener);
}

std::string DecoderPeerChannel::SerialPath() const
{
    return m_pty ? m_pty->SlavePath() : std::string();
}

// Makes sure there is a first connection, waiting up to the timeout with the accept lock held. It
// does not notice a connection that has since died: once one was taken, the answer stays true.
bool DecoderPeerChannel::Connected(int timeoutMs)
{
    if (m_kind == Kind::Serial)
        return true;
    std::lock_guard lock(m_acceptMutex);
    if (m_connection.load() >= 0)
        return true;
    if (m_listener < 0)
        return false;
    pollfd wanted{m_listener, POLLIN, 0};
    if (poll(&wanted, 1, timeoutMs) <= 0)
        return false;
    m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_connection.load() < 0)
        return false;
    ++m_accepted;
    return true;
}

void DecoderPeerChannel::AcceptWaiting()
{
    // In the order Write takes them.
    std::lock_guard writing(m_writeMutex);
    AcceptWaitingLocked();
}

void DecoderPeerChannel::AcceptWaitingLocked()
{
    std::lock_guard lock(m_acceptMutex);
    pollfd wanted{m_listener, POLLIN, 0};
    if (m_listener < 0 || poll(&wanted, 1, 0) <= 0)
        return;
    // One call takes one connection, so several waiting ones need as many calls.
    const int accepted = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0)
        return;
    ++m_accepted;
    // The serving thread may still be reading the old connection: it is closed with the
    // channel.
    const int previous = m_connection.exchange(accepted);
    // Closing it here could let the system reuse its number while a reader still holds it.
    if (previous >= 0)
        m_retired.push_back(previous);
}

std::size_t DecoderPeerChannel::Connections()
{
    if (m_kind == Kind::Tcp)
        AcceptWaiting();
    return m_accepted.load();
}

// The count must be read before the link is reopened: with 1 taken earlier, this returns once the
// second connection has been accepted.
bool DecoderPeerChannel::WaitForConnectionAfter(std::size_t count)
{
    if (m_kind == Kind::Serial)
        return true;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (Connections() <= count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The serving thread may take the connection from the listener first: look again
        // soon rather than wait for the listener alone.
        pollfd wanted{m_listener, POLLIN, 0};
        poll(&wanted, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    return true;
}

void DecoderPeerChannel::Write(const std::string &bytes)
{
    std::lock_guard lock(m_writeMutex);
    if (m_kind == Kind::Serial && m_bytesPerSecond > 0) {
        // A piece of about 2 ms of the line at a time, each when the one before has gone.
        const std::size_t piece = std::max(1, m_bytesPerSecond / 500);
        // An idle line saves up no credit: without this, a write after a pause would go out in a
        // burst until the schedule caught up with the clock.
        m_lineFree = std::max(m_lineFree, std::chrono::steady_clock::now());
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            std::this_thread::sleep_until(m_lineFree);
            const std::string part = bytes.substr(at, piece);
            m_pty->Write(part);
            // At 9600 baud the rate is 960 bytes a second and a piece is 1 byte, about 1.04 ms; at
            // 115200 it is 11520, with pieces of 23 bytes, about 2 ms.
            m_lineFree += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(part.size()) / m_bytesPerSecond));
        }
        return;
    }
    if (m_kind == Kind::Serial) {
        m_pty->Write(bytes);
        return;
    }
    if (!Connected(static_cast<int>(std::chrono::milliseconds(kPatience).count())))
        throw std::runtime_error("the link never connected to the fake decoder");
    // A reopened link may already be waiting on the listener; the bytes must go to it and not to
    // the connection before it.
    AcceptWaitingLocked();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // test process. The rest of the bytes is then dropped without a report.
        const ssize_t sent =
            send(m_connection.load(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<std::size_t>(sent);
    }
}

void DecoderPeerChannel::PaceTo(int baud)
{
    std::lock_guard lock(m_writeMutex);
    // Integer division: a baud below 10 gives 0, which means unpaced.
    m_bytesPerSecond = baud / 10;
}

std::string DecoderPeerChannel::Read(int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    if (m_kind == Kind::Serial) {
        std::string got = m_pty->ReadAvailable(timeoutMs);
        // A line with no port open on it answers at once; wait as a quiet line would.
        if (got.empty())
            std::this_thread::sleep_until(start + std::chrono::milliseconds(timeoutMs));
        return got;
    }
    if (!Connected(timeoutMs))
        return {};
    // From here on only the newest connection is read; bytes still unread on the one it replaces
    // are not returned.
    AcceptWaiting();
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    // Only what remains of the timeout is spent here, as Connected may have used part of it.
    pollfd wanted{m_connection.load(), POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(std::max<long long>(0, timeoutMs - spent))) <= 0)
        return {};
    char buffer[4096];
    const ssize_t got = recv(m_connection.load(), buffer, sizeof buffer, 0);
    if (got <= 0) {
        // The link went away: wait as a closed line would, rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(got));
}

void DecoderPeerChannel::Serve(std::function<void(const std::string &)> take)
{
    m_server = std::thread([this, take = std::move(take)] {
        while (!m_stopServing.load()) {
            // The short timeout bounds how long StopServing waits for the loop to see the flag.
            const std::string bytes = Read(10);
            if (!bytes.empty())
                take(bytes);
        }
    });
}

void DecoderPeerChannel::StopServing()
{
    // The flag is never cleared, so a later Serve would end at once. Calling this twice is
    // harmless, and the destructor relies on that.
    m_stopServing = true;
    if (m_server.joinable())
        m_server.join();
}
