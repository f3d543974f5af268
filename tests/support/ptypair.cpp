/*
 * Plays a serial device over a pseudo-terminal. The constructor opens the master and makes the
 * slave raw; Write and Read then work the master without blocking, leave the waiting to poll, and
 * do nothing once CloseMaster has set m_master to -1. Hold and Release act from the slave side,
 * through a descriptor of their own.
 */
#include "tests/support/ptypair.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    // Non-blocking: a poll that saw the line hung up (no slave open) must not turn into a read
    // that blocks once the port is opened.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    m_slavePath = name;
    // Raw from the start, so that bytes written before the port is opened arrive unchanged.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        // The settings belong to the terminal, not to this descriptor, so they outlast the close.
        tcsetattr(slave, TCSANOW, &raw);
        close(slave);
    }
}

PtyPair::~PtyPair()
{
    Release();
    CloseMaster();
}

void PtyPair::Hold()
{
    if (m_held < 0)
        m_held = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_held < 0 || tcflow(m_held, TCOOFF) != 0)
        throw std::runtime_error("cannot hold the pseudo-terminal");
}

void PtyPair::Release()
{
    if (m_held < 0)
        return;
    // Output is started again through the descriptor that stopped it, so this has to come before
    // the close.
    tcflow(m_held, TCOON);
    close(m_held);
    m_held = -1;
}

void PtyPair::Write(const std::string &bytes)
{
    std::size_t done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t put = write(m_master, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EAGAIN) {
            // A full buffer is waited out in steps of 100 ms without an overall limit: Write
            // returns once the terminal has taken every byte.
            pollfd room{m_master, POLLOUT, 0};
            poll(&room, 1, 100);
            continue;
        }
        if (put <= 0)
            throw std::runtime_error("cannot write to the pseudo-terminal");
        done += static_cast<std::size_t>(put);
    }
}

std::string PtyPair::Read(std::size_t count, int timeoutMs)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_master >= 0 && got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wanted{m_master, POLLIN, 0};
        if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - got.size()));
        // A hangup wakes the poll as well; when the port is opened just after, the read finds
        // nothing yet, and that is not the end.
        if (n < 0 && errno == EAGAIN)
            continue;
        // End of file or an error, such as a line hung up, ends the read early with what came so
        // far.
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string PtyPair::ReadAvailable(int timeoutMs)
{
    // The largest possible count is never reached, so the time or a hangup ends the read.
    return Read(static_cast<std::size_t>(-1), timeoutMs);
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
}
