#pragma once

#include <string>

// The RMonitor serial sender as the race engine sees it. The sender belongs to the device
// links; the session gives its engine one of its own, and the engine's start and stop of the
// serial output and the RMonitor feed's lines reach it through this.
class RMonitorSerialOutput
{
public:
    virtual ~RMonitorSerialOutput();
    // 0 when COM `port` opened and the sender runs, -1 when the port cannot be opened. A start
    // while running restarts the sender on the port.
    virtual int Start(int port) = 0;
    // Stops the sender and waits for it; the lines still queued are dropped.
    virtual void Stop() = 0;
    // A line for the serial device, complete with its CR LF; a heartbeat record waits in a
    // queue of its own. Lines queued while the sender is stopped go out once it runs.
    virtual void QueueLine(const std::string &line) = 0;
    // The lines not yet written are dropped.
    virtual void ClearQueues() = 0;
};
