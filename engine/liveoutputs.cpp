/*
 * Plain tests over the race's flag bytes, the output switches and a crossing's two times; they
 * take no lock and change nothing.
 */
#include "engine/liveoutputs.h"

#include "engine/options.h"
#include "engine/racedata.h"

bool FlagStateAllowsLiveOutputs(const CRaceData &race)
{
    if (race.m_bCaution || race.m_bRedFlag)
        return false;
    return !race.m_bCautionScore || race.m_bUpdateScoreboardScoredCaution;
}

bool AnyLiveOutputOn()
{
    return g_ViewerServerOn != 0 || g_RMonitorTcpOn != 0 || g_RMonitorSerialOn != 0 ||
           g_LapReceiverOn != 0;
}

std::int64_t LiveLapTicks(const CrossingRecord &crossing)
{
    // A time of 500 after one of 800 would otherwise give -300.
    if (crossing.m_prevTime == 0 || crossing.m_time < crossing.m_prevTime)
        return 0;
    return crossing.m_time - crossing.m_prevTime;
}
