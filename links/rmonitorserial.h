#pragma once

#include "engine/rmonitorserialoutput.h"
#include "links/serialline.h"

#include <deque>
#include <memory>
#include <string>
#include <thread>

class CRaceEngine;

inline constexpr const char *kRMonDataMutexName = "VKTRMonData";
inline constexpr const char *kRMonStopEventName = "TRMonEvent";

// The RMonitor lines waiting for the serial line, each complete with its CR LF: the heartbeat
// records, and every other record. Both are guarded by the "VKTRMonData" mutex and have no
// size limit; the lines go out first in, first out.
extern std::deque<std::string> g_RMonFlagQueue;
extern std::deque<std::string> g_RMonLineQueue;

// Queues a line under "VKTRMonData", waiting for it without limit: a heartbeat record joins
// the flag queue, any other record the line queue.
void QueueRMonitorSerialLine(const std::string &line);
// Empties both queues under "VKTRMonData"; lines not yet written are dropped.
void ClearRMonitorSerialQueues();

// Writes the queued RMonitor lines to a serial port at 9600 baud, so that a device on a serial
// line follows the same feed as the TCP clients. A worker of its own takes one line of each
// queue per pass, every 20 ms, so that a heartbeat never waits behind more than one other
// line; the writes happen outside the mutex, so the queueing side never waits for the port.
// Start and Stop run on the user-interface thread.
class CRMonitorSerialSender : public RMonitorSerialOutput
{
public:
    static constexpr int kBaud = 9600;

    CRMonitorSerialSender();
    ~CRMonitorSerialSender() override;
    CRMonitorSerialSender(const CRMonitorSerialSender &) = delete;
    CRMonitorSerialSender &operator=(const CRMonitorSerialSender &) = delete;

    int Start(int port) override;
    // Tells the worker by "TRMonEvent" to stop and waits for it; the worker empties both
    // queues on its way out. Then the line is closed.
    void Stop() override;
    bool IsRunning() const { return m_pRMonSenderThread.joinable(); }

private:
    void RMonitorSerialThreadProc();
    void WriteFirstLine(std::deque<std::string> &queue);

    std::unique_ptr<CSerialLine> m_pRMonSerialLine;
    std::thread m_pRMonSenderThread;
};

// The one sender of the process (its queues are the process's), which an engine's
// StartRMonitorSerial reaches once it is installed there.
CRMonitorSerialSender &TheRMonitorSerialSender();
void InstallRMonitorSerialSender(CRaceEngine &engine);
