#pragma once

#include "engine/rmonitorserialoutput.h"
#include "links/serialline.h"
#include "platform/namedsync.h"

#include <deque>
#include <memory>
#include <string>
#include <thread>

// Writes the RMonitor lines to a serial port at 9600 baud, so that a device on a serial line
// follows the same feed as the TCP clients. The lines wait in two queues of the sender's own:
// the heartbeat records, and every other record, first in, first out and without a size
// limit, guarded by the sender's mutex. A worker of its own takes one line of each queue per
// pass, every 20 ms, so that a heartbeat never waits behind more than one other line; the
// writes happen outside the mutex, so the queueing side never waits for the port. Start and
// Stop run on the user-interface thread. Each session's race engine has one (nothing of it is
// the process's), so that two sessions never share a queue or a stop.
class CRMonitorSerialSender : public RMonitorSerialOutput
{
public:
    static constexpr int kBaud = 9600;

    CRMonitorSerialSender();
    ~CRMonitorSerialSender() override;
    CRMonitorSerialSender(const CRMonitorSerialSender &) = delete;
    CRMonitorSerialSender &operator=(const CRMonitorSerialSender &) = delete;

    int Start(int port) override;
    // Tells the worker by its stop event to stop and waits for it; the worker empties both
    // queues on its way out. Then the line is closed.
    void Stop() override;
    // Under the sender's mutex, waiting for it without limit.
    void QueueLine(const std::string &line) override;
    void ClearQueues() override;
    bool IsRunning() const { return m_pRMonSenderThread.joinable(); }
    // The lines waiting: the heartbeats, the other records.
    std::deque<std::string> FlagQueue() const;
    std::deque<std::string> LineQueue() const;

private:
    void RMonitorSerialThreadProc();
    void WriteFirstLine(std::deque<std::string> &queue);

    mutable NamedMutex m_queueMutex; // unnamed: the sender's own
    std::deque<std::string> m_flagQueue;
    std::deque<std::string> m_lineQueue;
    NamedEvent m_stop;
    std::unique_ptr<CSerialLine> m_pRMonSerialLine;
    std::thread m_pRMonSenderThread;
};
