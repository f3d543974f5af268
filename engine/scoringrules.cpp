// The rules of live scoring that read the race data store: whether a crossing is valid,
// whether it may count as a lap, and the history scans that re-time the first crossing after
// a caution or a restart. The caller holds the race-data mutex; the scans walk the log from its
// newest end and stop at the racer's previous crossing, so they touch only the tail of the log.

#include "engine/options.h"
#include "engine/racedata.h"

#include <cmath>

int CRaceData::IsValidCrossing(const CrossingRecord &crossing) const
{
    return crossing.m_bMinTimeOk && crossing.m_bMinPowerOk && !crossing.m_bDeleted &&
                   !crossing.m_bPreStart
               ? 1
               : 0;
}

int CRaceData::CanCountLap(const CrossingRecord &crossing, const RacerRecord &racer) const
{
    if (crossing.m_bBackupDup || !crossing.m_bMinTimeOk || !crossing.m_bMinPowerOk ||
        crossing.m_bDeleted)
        return 0;
    // The same passing delivered again (a re-sent decoder record) is already in the log at
    // its time or later.
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (entry->m_time < crossing.m_time)
            break;
        if (entry->m_seq == crossing.m_seq)
            return 0;
    }
    if (m_bCaution && !m_bCautionScore)
        return 0;
    if (m_bRedFlag && !m_bCountRestart)
        return 0;
    if (m_bPreStart)
        return 0;
    if (m_bFinish && racer.m_bFinished)
        return 0;
    if (m_raceToYellow == 1 && racer.m_bRaceToYellowSeen && m_bCautionScore)
        return 0;
    return 1;
}

bool CRaceData::CautionSinceLastCrossing(std::int32_t txId) const
{
    if (m_bCautionScore)
        return false;
    const bool raceToYellow = m_raceToYellow != 0;
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (entry->m_bCaution)
            return true;
        if (entry->m_bCautionScore && raceToYellow)
            return true;
        if (entry->m_txId == txId)
            return false;
    }
    return false;
}

bool CRaceData::IsFirstAfterRestart(std::int32_t txId) const
{
    int leaderLaps = 0;
    for (auto entry = m_crossings.rbegin(); entry != m_crossings.rend(); ++entry) {
        if (entry->m_txId == txId) {
            if (!entry->m_bRestart)
                return false;
            return leaderLaps <= (entry->m_bManual ? 0 : 1);
        }
        if (!entry->m_bRestart && LeadsItsLap(*entry) && ++leaderLaps > 1)
            return false; // whatever the racer's previous crossing was, this is no restart lap
    }
    return false;
}

std::int64_t CRaceData::RaceStartFor(const CrossingRecord &crossing) const
{
    if (!m_bLapFromStart)
        return crossing.m_time;
    return static_cast<std::int64_t>(std::trunc(m_startTimeDec.load())) * g_TicksPerSecond;
}

std::int64_t CRaceData::LapStartOf(const RacerRecord &racer, const CrossingRecord &crossing) const
{
    return racer.m_countedLaps > 0 ? racer.m_lastCountedTime : FirstLapStart(crossing);
}

std::int64_t CRaceData::FirstLapStart(const CrossingRecord &crossing) const
{
    // Timed from the start when asked, once the session has one; else the lap has no time.
    return m_bLapFromStart && m_raceStartTicks > 0 ? m_raceStartTicks : crossing.m_time;
}

void CRaceData::ScoreFirstCrossing(CrossingRecord &crossing, RacerRecord &racer)
{
    crossing.m_bMinPowerOk = crossing.PowerByte() >= m_minPower;
    // A first crossing counts under the red flag when restart laps count, as any crossing does.
    const bool racing = !crossing.m_bPreStart &&
                        (!crossing.m_bCaution || crossing.m_bCautionScore == 1) &&
                        (!crossing.m_bRestart || m_bCountRestart);
    if (racing && crossing.m_bMinPowerOk && !crossing.m_bDeleted) {
        racer.m_countedLaps = 1;
        racer.m_firstCountedTime = crossing.m_time;
        racer.m_lastCountedTime = crossing.m_time;
        crossing.m_bCounted = 1;
        if (m_bFinish == 1)
            racer.m_bFinished = 1;
    }
    racer.m_lastRawTime = crossing.m_time;

    if (m_raceStartTicks == 0 && crossing.m_bCounted) {
        m_raceStartTicks = RaceStartFor(crossing);
        racer.m_totalTime = 0;
    } else if (m_raceStartTicks > 0) {
        racer.m_totalTime = crossing.m_time - m_raceStartTicks;
    } else {
        // Before the session has a start (a crossing during pre-start) there is nothing to
        // time from: the total is not the crossing's whole decoder time.
        racer.m_totalTime = 0;
    }

    crossing.m_bMinTimeOk = 1;
    racer.m_validCrossings = IsValidCrossing(crossing);
    racer.m_crossingCount = 1;
    crossing.m_prevTime = FirstLapStart(crossing);
    // A counted start carries the laps the counter markers before it credit, as the racer's
    // laps do.
    crossing.m_lap = crossing.m_bCounted ? 1 + static_cast<std::uint32_t>(crossing.m_markerOffset) : 1;
}
