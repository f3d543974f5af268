/*
 * Sets up one serial line and moves bytes through it under a shared lock. Open and Close take the
 * lock exclusively to change m_fd; the other calls share it, so a read can overlap a write while
 * the descriptor stays valid for both. Close therefore waits for a running Write or WaitWritable,
 * up to its time-out. The descriptor is non-blocking, so waiting for room is done with poll.
 */
#include "platform/serialdevice.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Termios takes speed codes, not plain numbers, hence the table. A rate outside it, such as 14400,
// gives false and leaves the speed unset.
bool SpeedFor(int baud, speed_t &speed)
{
    struct Rate
    {
        int baud;
        speed_t speed;
    };
    static const Rate rates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                                 {9600, B9600},     {19200, B19200},   {38400, B38400},
                                 {57600, B57600},   {115200, B115200}, {230400, B230400},
                                 {460800, B460800}, {921600, B921600}};
    for (const Rate &rate : rates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

} // namespace

SerialDevice::~SerialDevice()
{
    Close();
}

SerialDevice::OpenResult SerialDevice::Open(const std::string &path, int baud, int *error)
{
    // Close takes the lock itself, and the mutex is not recursive, so this must come before the
    // lock below. Until then the new descriptor is known only to this call.
    Close();
    *error = 0;
    if (path.empty()) {
        *error = ENOENT;
        return OpenFailed;
    }
    // O_NOCTTY keeps the line from becoming the process's controlling terminal; O_NONBLOCK keeps
    // the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return OpenFailed;
    }
    struct termios settings {};
    if (tcgetattr(fd, &settings) != 0) {
        *error = errno;
        ::close(fd);
        return GetAttributesFailed;
    }
    // Not shared: a second program opening the decoder's line would steal its bytes.
    if (ioctl(fd, TIOCEXCL) != 0) {
        *error = errno;
        ::close(fd);
        return OpenFailed;
    }
    cfmakeraw(&settings);
    // cfmakeraw leaves some settings, such as the stop bits and hardware flow control, as the last
    // user had them, so they are set here. CLOCAL makes the line ignore the modem's carrier.
    settings.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With both at 0 a read returns at once with what has arrived, even if that is nothing.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    speed_t speed = B0;
    if (!SpeedFor(baud, speed) || cfsetispeed(&settings, speed) != 0 ||
        cfsetospeed(&settings, speed) != 0 || tcsetattr(fd, TCSANOW, &settings) != 0) {
        *error = errno ? errno : EINVAL;
        ::close(fd);
        return SetAttributesFailed;
    }
    // Bytes that came in before the settings applied may have been garbled by another speed.
    tcflush(fd, TCIOFLUSH);

    std::unique_lock lock(m_inUse);
    m_fd = fd;
    return Opened;
}

bool SerialDevice::IsOpen() const
{
    std::shared_lock lock(m_inUse);
    return m_fd >= 0;
}

int SerialDevice::Close()
{
    std::unique_lock lock(m_inUse);
    if (m_fd < 0)
        return 0;
    // Linux frees the descriptor even when close reports an error, so it is forgotten either way;
    // a second close could hit another file's descriptor.
    const int result = ::close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    return result;
}

int SerialDevice::BytesWaiting(int *error) const
{
    std::shared_lock lock(m_inUse);
    int waiting = 0;
    if (m_fd < 0 || ioctl(m_fd, FIONREAD, &waiting) != 0) {
        *error = m_fd < 0 ? EBADF : errno;
        return -1;
    }
    return waiting;
}

int SerialDevice::Read(void *buffer, std::size_t count, int *error)
{
    std::shared_lock lock(m_inUse);
    if (m_fd < 0) {
        *error = EBADF;
        return -1;
    }
    // A short read fails with EIO although its bytes have left the queue, so ask BytesWaiting
    // first and request no more than that.
    const ssize_t got = ::read(m_fd, buffer, count);
    if (got < 0 || static_cast<std::size_t>(got) != count) {
        *error = got < 0 ? errno : EIO;
        return -1;
    }
    return static_cast<int>(got);
}

int SerialDevice::Write(const void *data, std::size_t length, int timeoutMs)
{
    std::shared_lock lock(m_inUse);
    if (m_fd < 0)
        return EBADF;
    // One deadline covers the whole buffer, however many pieces it goes out in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char *bytes = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t put = ::write(m_fd, bytes + done, length - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return errno;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Time is checked only once the device has refused bytes, so even a time-out of 0 writes
        // what fits.
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd wanted{m_fd, POLLOUT, 0};
        // The outcome of the poll needs no look: the next write or the deadline check settles it.
        if (poll(&wanted, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

int SerialDevice::WriteAvailable(const void *data, std::size_t length, int *error)
{
    std::shared_lock lock(m_inUse);
    if (m_fd < 0) {
        *error = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t put = ::write(m_fd, data, length);
        if (put >= 0)
            return static_cast<int>(put);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        *error = errno;
        return -1;
    }
}

bool SerialDevice::WaitWritable(int timeoutMs) const
{
    std::shared_lock lock(m_inUse);
    if (m_fd < 0)
        return false;
    pollfd wanted{m_fd, POLLOUT, 0};
    // A hang-up also ends the poll, so POLLOUT itself is checked. A signal ends the wait early
    // with false.
    return poll(&wanted, 1, timeoutMs) > 0 && (wanted.revents & POLLOUT) != 0;
}

int SerialDevice::BytesUnsent() const
{
    std::shared_lock lock(m_inUse);
    int unsent = 0;
    if (m_fd < 0 || ioctl(m_fd, TIOCOUTQ, &unsent) != 0)
        return 0;
    return unsent;
}

int SerialDevice::QuerySettings() const
{
    std::shared_lock lock(m_inUse);
    if (m_fd < 0)
        return EBADF;
    struct termios settings {};
    return tcgetattr(m_fd, &settings) == 0 ? 0 : errno;
}

void SerialDevice::Purge()
{
    std::shared_lock lock(m_inUse);
    if (m_fd >= 0)
        tcflush(m_fd, TCIOFLUSH);
}
