/*
 * Wraps a DeviceLineWriter as the lap receiver's port, with a fixed baud rate, a bounded queue and
 * a message when opening fails.
 */
#include "links/lapreceiverport.h"

#include "platform/messagebox.h"

#include <chrono>

namespace {

constexpr int kLapReceiverBaud = 2400;
// The bytes of a lap line: STX, seven digits of transponder, seven of lap time, ETX.
constexpr std::size_t kLineBytes = 16;

} // namespace

// The writer's bound is in bytes: 512 lines of 16 bytes make 8192.
CLapReceiverPort::CLapReceiverPort()
    : m_line({.name = "Lap receiver",
              .mostBytesWaiting = kQueueLimit * kLineBytes,
              .passGap = std::chrono::milliseconds(20)})
{
}

int CLapReceiverPort::Open(int port)
{
    // The running test must come first, because OpenPort does not check for an open line itself.
    if (IsRunning() || !OpenPort(port))
        return -1;
    return 0;
}

bool CLapReceiverPort::OpenPort(int port)
{
    if (m_line.Open(port, kLapReceiverBaud))
        return true;
    ShowMessageBox("Cannot Open COM to Pellorix");
    return false;
}

void CLapReceiverPort::QueueLine(std::string text)
{
    m_line.Queue(std::move(text));
}

void CLapReceiverPort::Close()
{
    m_line.Close();
}

bool CLapReceiverPort::IsRunning() const
{
    return m_line.IsOpen();
}

bool CLapReceiverPort::HasPort() const
{
    return m_line.IsOpen();
}

std::size_t CLapReceiverPort::QueuedCount() const
{
    return m_line.Waiting().size();
}
