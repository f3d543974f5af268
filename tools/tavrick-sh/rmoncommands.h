#pragma once

#include <memory>

class CRMonitorFeed;
class Shell;

// The RMonitor feed and its commands: the TCP server, the serial output, the bursts that the
// Timing page sends and the heartbeat of its clock display. The server and the serial sender
// stop when the object goes.
class RMonitorCommands
{
public:
    explicit RMonitorCommands(Shell &shell);
    ~RMonitorCommands();
    RMonitorCommands(const RMonitorCommands &) = delete;
    RMonitorCommands &operator=(const RMonitorCommands &) = delete;

    CRMonitorFeed &Feed() { return *m_feed; }

private:
    std::unique_ptr<CRMonitorFeed> m_feed;
};
