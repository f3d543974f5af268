#pragma once

#include "platform/serialdevice.h"

#include <string>

// One serial port of the system (decoder, sign, RMonitor output, lap receiver), used
// synchronously by its owner: 8 data bits, no parity, one stop bit, no flow control. Reads
// never wait for data; the owner polls. A device that disappears is seen only through
// IsAlive, which the owners ask before they read or write.
class CSerialLine
{
public:
    CSerialLine();
    virtual ~CSerialLine();
    CSerialLine(const CSerialLine &) = delete;
    CSerialLine &operator=(const CSerialLine &) = delete;

    // 1 when COM `port` opened at the baud rate, else 0.
    int Open(int port, int baud);
    // 0 when no port is held, else 1 (a failed write goes to the debug output only).
    int Write(const void *data, int length);
    // What the device takes now, without waiting: the count written, 0 when it has no room,
    // -1 when the write failed.
    int WriteAvailable(const char *data, int length);
    // Until the device has room, at most the time given.
    bool WaitWritable(int timeoutMs) const { return m_device.WaitWritable(timeoutMs); }
    // Bytes written that the device has not sent yet, where its driver says.
    int BytesUnsent() const { return m_device.BytesUnsent(); }
    // Reads one byte (single) or two, only when that many wait: the count read, else 0.
    int Read(char *buffer, int single);
    // Whether the device is still there.
    int IsAlive();
    // Nonzero when the port closed cleanly.
    int Close();

    // The device of COM `port`: the "SerialPorts"/"COM<n>" setting when it holds a path, else
    // the default table.
    static std::string DevicePath(int port);

private:
    SerialDevice m_device;
};
