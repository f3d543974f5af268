#pragma once

#include "engine/rmonitorserialoutput.h"
#include "links/devicelinewriter.h"

#include <string>
#include <vector>

// Writes the RMonitor lines to a serial port at 9600 baud, so that a device on a serial line
// follows the same feed as the TCP clients. The lines wait in the two lanes of the sender's
// line writer (DeviceLineWriter): the heartbeat records, and every other record, first in,
// first out. Its thread takes one line of each lane per pass, every 20 ms, so that a heartbeat
// never waits behind more than one other line; the queueing side never waits for the port. A
// device that falls behind keeps the newest lines, about a minute of the line, the oldest
// dropped first. Start and Stop run on the user-interface thread. Each session's race engine
// has one (nothing of it is the process's), so that two sessions never share a queue or a
// stop.
class CRMonitorSerialSender : public RMonitorSerialOutput
{
public:
    static constexpr int kBaud = 9600;

    CRMonitorSerialSender();
    CRMonitorSerialSender(const CRMonitorSerialSender &) = delete;
    CRMonitorSerialSender &operator=(const CRMonitorSerialSender &) = delete;

    int Start(int port) override;
    // Lets the line go, dropping the lines still queued; never waits for the port.
    void Stop() override;
    void QueueLine(const std::string &line) override;
    void ClearQueues() override;
    bool IsRunning() const { return m_line.IsOpen(); }
    // The lines waiting: the heartbeats, the other records.
    std::vector<std::string> FlagQueue() const;
    std::vector<std::string> LineQueue() const;

private:
    DeviceLineWriter m_line;
};
