#pragma once

#include "platform/appmessages.h"

#include <chrono>

class CLapReceiverPort;
class CRaceData;
class CRaceEngine;
class CRMonitorFeed;
class ViewerFeed;

// The outputs that follow each counted crossing (or crossing made during pre-start) one by
// one: the racer's line to the viewers, his RMonitor records and his lap to the lap receiver.
// The session owns one, sending through the feeds of its live outputs, and hands it each
// crossing the engine publishes (WM_LAST_CROSSING), which the decoder reader sends and waits
// for; so nothing here waits for longer than the race data's short hold, and a busy race data
// store costs the crossing its outputs rather than stalling the reader. The outputs send what
// they take from the crossing as scored and from the racer's record, which is looked up once,
// in that one hold; none of them takes the race data again.
class CrossingOutputs
{
public:
    // How long the race data is waited for.
    static constexpr std::chrono::milliseconds kRaceDataWait{100};

    // The viewer and RMonitor feeds are the session's live outputs, which the owner holds.
    CrossingOutputs(CRaceData &race, CRaceEngine &engine, ViewerFeed &viewers,
                    CRMonitorFeed &rmonitor, CLapReceiverPort &lapReceiver);

    // The outputs of the crossing the engine published with the number (WM_LAST_CROSSING's
    // wParam; 0 for its last crossing). Always 0.
    LRESULT OnLastCrossing(WPARAM number = 0);

private:
    CRaceData &m_race;
    CRaceEngine &m_engine;
    ViewerFeed &m_viewers;
    CRMonitorFeed &m_rmonitor;
    CLapReceiverPort &m_lapReceiver;
};
