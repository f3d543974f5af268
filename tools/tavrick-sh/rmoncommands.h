#pragma once

class CRaceData;
class CRaceEngine;
class CRMonitorFeed;
class Shell;

// The commands of the RMonitor feed of the session's outputs: the TCP server, the serial
// output, the bursts that the Timing page sends and the heartbeat of its clock display. The
// shell routes the server's socket events to the feed, as the Timing page does. The server and
// the serial sender stop when the object goes.
class RMonitorCommands
{
public:
    RMonitorCommands(Shell &shell, CRMonitorFeed &feed, CRaceData &race, CRaceEngine &engine);
    ~RMonitorCommands();
    RMonitorCommands(const RMonitorCommands &) = delete;
    RMonitorCommands &operator=(const RMonitorCommands &) = delete;

private:
    CRMonitorFeed &m_feed;
    CRaceEngine &m_engine;
};
