#pragma once

// The RMonitor serial sender as the race engine sees it. The sender belongs to the device
// links, which install it in the engine at start; the engine's start and stop of the serial
// output reach it through this.
class RMonitorSerialOutput
{
public:
    virtual ~RMonitorSerialOutput();
    // 0 when COM `port` opened and the sender runs, -1 when the port cannot be opened. A start
    // while running restarts the sender on the port.
    virtual int Start(int port) = 0;
    // Stops the sender and waits for it; the lines still queued are dropped.
    virtual void Stop() = 0;
};
