#include "links/crossingoutputs.h"

#include "engine/liveoutputs.h"
#include "engine/raceengine.h"
#include "links/lapreceiverline.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"

#include <optional>

CrossingOutputs::CrossingOutputs(CRaceData &race, CRaceEngine &engine, ViewerFeed &viewers,
                                 CRMonitorFeed &rmonitor, CLapReceiverPort &lapReceiver)
    : m_race(race), m_engine(engine), m_viewers(viewers), m_rmonitor(rmonitor),
      m_lapReceiver(lapReceiver)
{
}

LRESULT CrossingOutputs::OnLastCrossing(WPARAM number)
{
    if (!AnyLiveOutputOn() || !FlagStateAllowsLiveOutputs(m_race))
        return 0;
    std::optional<std::string> lapLine;
    {
        // One hold for all the outputs, so that they all show the same standings.
        TimedLock lock(m_race.Mutex(), kRaceDataWait);
        if (!lock)
            return 0;
        // A window that fell thousands of crossings behind has let the oldest go.
        const std::optional<ScoredCrossing> published = m_engine.PublishedCrossing(number);
        if (!published)
            return 0;
        const ScoredCrossing &crossing = *published;
        // A racer gone from the standings (a new session began since the crossing was scored)
        // gets nothing, and no empty racer is made up for him. Found once here, he is handed
        // to each output.
        const POSITION position = m_race.m_racers.FindPosition(crossing.m_txId);
        if (!position)
            return 0;
        RacerRecord &racer = m_race.m_racers.At(position);
        m_viewers.SendCrossingLine(crossing, racer);
        m_rmonitor.SendRMonitorCrossingRecords(crossing, racer,
                                               m_race.m_racers.IndexOf(position) + 1);
        lapLine = LapReceiverLineFor(m_race, crossing);
    }
    // Made under the hold, queued after it: the lap receiver's line is nothing the race data
    // waits for.
    if (lapLine)
        m_lapReceiver.QueueLine(std::move(*lapLine));
    return 0;
}
