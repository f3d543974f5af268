// The rules of live scoring that read the race data store: whether a crossing is valid,
// whether it may count as a lap, and the history scans that re-time the first crossing after
// a caution or a restart. The caller holds the race-data mutex; the scans walk the log from its
// newest end and stop at the racer's previous crossing, so they touch only the tail of the log.

#include "engine/racedata.h"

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
