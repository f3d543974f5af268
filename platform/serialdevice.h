#pragma once

#include <cstddef>
#include <shared_mutex>
#include <string>

// One serial device on termios: opened raw, exclusive and non-blocking, 8 data bits, no parity,
// one stop bit, no flow control. Reads never wait; a write waits for room up to its time-out.
// Reads and writes may come from two threads; closing waits until none is in progress, so a
// descriptor is never used after it was closed.
class SerialDevice
{
public:
    enum OpenResult { Opened, OpenFailed, GetAttributesFailed, SetAttributesFailed };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    // Any device held is closed first. On failure the errno value goes to *error and nothing
    // stays open.
    OpenResult Open(const std::string &path, int baud, int *error);
    bool IsOpen() const;
    // 0, or the errno of the close.
    int Close();

    // Bytes waiting in the input queue, or -1 with *error set.
    int BytesWaiting(int *error) const;
    // Reads exactly the count when that many wait; the count, or -1 with *error set.
    int Read(void *buffer, std::size_t count, int *error);
    // Writes the whole buffer, waiting for room at most the time given. 0, or an errno value
    // (ETIMEDOUT when the time ran out).
    int Write(const void *data, std::size_t length, int timeoutMs);
    // Writes what the device takes now without waiting: the count written (0 when it has no
    // room), or -1 with *error set.
    int WriteAvailable(const void *data, std::size_t length, int *error);
    // Until the device has room for a write, at most the time given; true when it has.
    bool WaitWritable(int timeoutMs) const;
    // Bytes written that the device has not sent yet (0 where the driver does not say, as a
    // pseudo-terminal's).
    int BytesUnsent() const;
    // 0 while the device answers for its settings, else the errno of the failed query.
    int QuerySettings() const;
    // Drops whatever waits in both directions.
    void Purge();

private:
    mutable std::shared_mutex m_inUse;
    int m_fd = -1;
};
