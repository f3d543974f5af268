/*
 * Fills a racer's record from an assignment, merges a second record of the same racer, keeps his
 * lap time extremes and orders racers by best lap. A lap time of 0 stands for none yet, which both
 * RecordLapTime and CompareBestLap rely on.
 */
#include "engine/racerrecord.h"

#include "engine/txassignment.h"

void RacerRecord::TakeAssignment(const TxAssignment &assignment)
{
    m_txId = assignment.m_txId;
    m_carNo = assignment.m_carNo;
    m_firstName = assignment.m_firstName;
    m_lastName = assignment.m_lastName;
    m_misc = assignment.m_misc;
    m_qualifyTime = assignment.m_qualifyTime;
    if (!m_firstName.empty() && !m_lastName.empty())
        m_fullName = m_firstName + " " + m_lastName;
}

void RacerRecord::TakeOver(const RacerRecord &other)
{
    m_adjust += other.m_adjust;
    if (!other.m_notes.empty())
        m_notes += (m_notes.empty() ? "" : "\r\n") + other.m_notes;
    m_bBatterySeen = m_bBatterySeen || other.m_bBatterySeen;
    m_bRaceToYellowSeen = m_bRaceToYellowSeen || other.m_bRaceToYellowSeen;
    m_bCountedSinceLeaderLap = m_bCountedSinceLeaderLap || other.m_bCountedSinceLeaderLap;
    m_bRMonitorSent = m_bRMonitorSent || other.m_bRMonitorSent;
}

void RacerRecord::RecordLapTime(std::int64_t lapTime)
{
    const std::uint32_t laps = m_countedLaps;
    if (m_bestLap == 0) {
        // The racer's first lap time; the second best waits for the next one.
        m_bestLap = laps > 1 ? lapTime : 0;
        // With m_countedLaps at 1 the best stays 0, so the next lap comes through here again and
        // its time is stored as lap 1.
        m_bestLapNo = static_cast<std::int32_t>(laps) - 1;
    } else if (m_bestLap > lapTime) {
        // Best 500, second best 520 and a lap of 480 become 480 and 500.
        m_secondBestLap = m_bestLap;
        m_bestLap = lapTime;
        m_bestLapNo = static_cast<std::int32_t>(laps) - 1;
    } else if (m_secondBestLap == 0 || m_secondBestLap > lapTime) {
        // A lap equal to the best lands here too, as second best.
        m_secondBestLap = lapTime;
    }
    // Every lap time is a candidate for the slowest, the first one included.
    if (laps > 1 && m_slowestLap < lapTime)
        m_slowestLap = lapTime;
}

int CompareBestLap(const RacerRecord &a, const RacerRecord &b)
{
    const bool aTimed = a.m_bestLap > 0;
    const bool bTimed = b.m_bestLap > 0;
    if (aTimed != bTimed)
        return aTimed ? -1 : 1;
    // Two racers without a time tie, whatever their stored values.
    if (!aTimed || a.m_bestLap == b.m_bestLap)
        return 0;
    return a.m_bestLap < b.m_bestLap ? -1 : 1;
}
