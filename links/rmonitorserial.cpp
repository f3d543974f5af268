#include "links/rmonitorserial.h"

#include "links/rmonitorrecords.h"

#include <chrono>

namespace {

enum Lane { kHeartbeats, kOtherLines };

// About a minute of the 9600-baud line.
constexpr std::size_t kMostBytesWaiting = 64 * 1024;

} // namespace

CRMonitorSerialSender::CRMonitorSerialSender()
    : m_line({.name = "RMonitor serial",
              .mostBytesWaiting = kMostBytesWaiting,
              .lanes = 2,
              .passGap = std::chrono::milliseconds(20),
              .keepWhileClosed = true})
{
}

void CRMonitorSerialSender::QueueLine(const std::string &line)
{
    m_line.Queue(line, IsRMonitorHeartbeat(line) ? kHeartbeats : kOtherLines);
}

void CRMonitorSerialSender::ClearQueues()
{
    m_line.Clear();
}

std::vector<std::string> CRMonitorSerialSender::FlagQueue() const
{
    return m_line.Waiting(kHeartbeats);
}

std::vector<std::string> CRMonitorSerialSender::LineQueue() const
{
    return m_line.Waiting(kOtherLines);
}

int CRMonitorSerialSender::Start(int port)
{
    // A start while running moves to the new port afresh; lines queued while stopped wait
    // for it.
    if (IsRunning())
        Stop();
    return m_line.Open(port, kBaud) ? 0 : -1;
}

void CRMonitorSerialSender::Stop()
{
    m_line.Close();
    m_line.Clear();
}
