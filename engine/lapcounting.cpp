// The one rule of lap counting: what a crossing does to its racer's laps, lap times and total
// time. Live scoring calls it for each crossing the decoder hands off, under the flag state it
// was stamped with; the rescore calls it for each entry of the log, under the flags stored in
// it. The caller has found the racer (or made his record) and places him afterwards; it holds
// the race-data mutex.
//
// Both read the flags the crossing carries, and the finish from ScoringPass: whether the flag
// was out when it was made. Where the two callers differ, the rule asks ScoringPass: the
// rescore keeps the finish time as it is, and its history scans look back from the entry's
// place in the log, not from the newest entry. What scoring marks on the racers (the race to
// the yellow, the lap counted since the leader's) both give alike, the rescore at each entry
// in time order as live scoring did when it came.

#include "engine/options.h"
#include "engine/racedata.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// The lap a crossing completes, or would complete: the racer's counted laps with the counter
// markers logged before it. His lap adjustment is not a lap of the log.
std::uint32_t LapNumber(const RacerRecord &racer, const CrossingRecord &crossing)
{
    return racer.m_countedLaps + static_cast<std::uint32_t>(crossing.m_markerOffset);
}

// The racer's last read of the transponder that read the crossing, and of his other one.
std::optional<std::int64_t> &ReadOf(RacerRecord &racer, const CrossingRecord &crossing, bool other)
{
    return crossing.ReadFromBackup() != other ? racer.m_lastBackupRead : racer.m_lastPrimaryRead;
}

// A decoder's read noted for the backup window; a crossing the operator entered is none.
void NoteRead(RacerRecord &racer, const CrossingRecord &crossing)
{
    if (!crossing.m_bManual)
        ReadOf(racer, crossing, false) = crossing.m_time;
}

} // namespace

bool CRaceData::CountCrossing(CrossingRecord &crossing, RacerRecord &racer, bool hasBackup,
                              ScoringPass pass)
{
    bool firstLap = false;
    if (racer.m_crossingCount == 0)
        ScoreFirstCrossing(crossing, racer, pass);
    else
        firstLap = ScoreNextCrossing(crossing, racer, hasBackup, pass);
    if (!crossing.m_bCounted && !firstLap)
        return false;
    // His laps are his counted laps with his adjustment and the markers before: a lap given
    // by a crossing that only starts the next one is one he has, shown and placed by.
    racer.m_laps = LapNumber(racer, crossing) + static_cast<std::uint32_t>(racer.m_adjust);
    return true;
}

void CRaceData::ScoreFirstCrossing(CrossingRecord &crossing, RacerRecord &racer, ScoringPass pass)
{
    crossing.m_bMinPowerOk = crossing.PowerByte() >= m_minPower;
    // The racer's start, made while the race runs: not in the pre-start, not under an unscored
    // caution, not under the red flag.
    const bool racing = !crossing.m_bPreStart &&
                        (!crossing.m_bCaution || crossing.m_bCautionScore == 1) &&
                        !crossing.m_bRestart;
    if (racing && crossing.m_bMinPowerOk && !crossing.m_bDeleted) {
        racer.m_countedLaps = 1;
        racer.m_firstCountedTime = crossing.m_time;
        racer.m_lastCountedTime = crossing.m_time;
        crossing.m_bCounted = 1;
        // A start made after the flag finishes the racer, as any counted crossing does.
        if (pass.finish)
            TakeFinish(racer, pass);
    }
    racer.m_lastRawTime = crossing.m_time;
    NoteRead(racer, crossing);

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
    crossing.m_lap = crossing.m_bCounted ? LapNumber(racer, crossing) : 1;
}

bool CRaceData::ScoreNextCrossing(CrossingRecord &crossing, RacerRecord &racer, bool hasBackup,
                                  ScoringPass pass)
{
    // The same passing read from the racer's other transponder arrives within the window of
    // that transponder's last read. A second read of the same transponder is a passing of its
    // own, and a crossing the operator entered is never a duplicate (nor does it open a
    // window): a decoder crossing leaves the log only when the operator deletes it. Racers
    // cleared by the rescore have no read yet, so no window to test.
    if (hasBackup && !crossing.m_bManual) {
        const std::optional<std::int64_t> &other = ReadOf(racer, crossing, true);
        if (other && std::llabs(crossing.m_time - *other) < BackupIntervalTicks())
            crossing.m_bBackupDup = 1;
    }
    NoteRead(racer, crossing);
    racer.m_lastRawTime = crossing.m_time;
    racer.m_crossingCount += 1;

    std::int64_t lapTime = 0;
    if (crossing.PowerByte() >= m_minPower) {
        crossing.m_bMinPowerOk = 1;
        if (racer.m_countedLaps > 0) {
            lapTime = crossing.m_time - racer.m_lastCountedTime;
            crossing.m_bMinTimeOk = lapTime >= MinLapTicks();
        } else {
            crossing.m_bMinTimeOk = 1;
        }
    }
    // Counted as valid before the finish takes it: a finished racer's later crossing is still
    // one he made within the limits. The rescore derives the finish's deletion again before it
    // counts, so that a second rescore finds what the first one did.
    if (IsValidCrossing(crossing))
        racer.m_validCrossings += 1;
    if (pass.finish && racer.m_bFinished)
        DeleteAfterFinish(crossing);

    const bool countable = pass.live ? CanCountLap(crossing, racer, pass.finish) != 0
                                     : CanCountLapAt(crossing, racer, pass.index, pass.finish);
    if (!countable) {
        crossing.m_prevTime = LapStartOf(racer, crossing);
        if (crossing.m_bCautionScore && racer.m_bRaceToYellowSeen && m_raceToYellow == 1) {
            // Frozen under yellow: shown as a caution crossing.
            crossing.m_bCaution = 1;
            crossing.m_bCautionScore = 0;
            crossing.m_bYellowFrozen = 1;
        }
        if (crossing.m_bCaution)
            racer.m_lastCountedTime = crossing.m_time; // the lap after a caution starts here
        crossing.m_lap = LapNumber(racer, crossing);
        return false;
    }

    racer.m_bCountedSinceLeaderLap = 1;
    if (m_raceStartTicks == 0)
        m_raceStartTicks = RaceStartFor(crossing);
    if (!pass.live && racer.m_countedLaps == 0)
        racer.m_firstCountedTime = crossing.m_time;

    if (StartsNextLapOnly(crossing, pass)) {
        // Timed as any crossing that does not count; the next lap is timed from it. A racer
        // without a lap takes his first from it, so that his next crossing completes his
        // second, but this crossing completes none.
        crossing.m_prevTime = LapStartOf(racer, crossing);
        racer.m_lastCountedTime = crossing.m_time;
        crossing.m_lap = LapNumber(racer, crossing);
        if (crossing.m_lap != 0)
            return false;
        crossing.m_lap = 1;
        racer.m_countedLaps = 1;
        return true;
    }
    CountLap(crossing, racer, lapTime, pass);
    return false;
}

// The first crossing after a caution, or after a restart, only starts the racer's next lap,
// unless the first crossing on the return to green counts, or the operator forced it to.
bool CRaceData::StartsNextLapOnly(const CrossingRecord &crossing, ScoringPass pass) const
{
    if (m_bCountFirstCrossOnGreen)
        return false;
    const bool afterCaution =
        !crossing.m_bForceCount && !crossing.m_bCaution && !crossing.m_bCautionScore &&
        !crossing.m_bRestart &&
        (pass.live ? CautionSinceLastCrossing(crossing.m_txId)
                   : CautionSinceLastCrossingAt(crossing.m_txId, pass.index));
    if (afterCaution)
        return true;
    return !m_bCountRestart && (pass.live ? IsFirstAfterRestart(crossing.m_txId)
                                          : IsFirstAfterRestartAt(crossing.m_txId, pass.index));
}

void CRaceData::CountLap(CrossingRecord &crossing, RacerRecord &racer, std::int64_t lapTime,
                         ScoringPass pass)
{
    crossing.m_prevTime = LapStartOf(racer, crossing);
    racer.m_countedLaps += 1;
    crossing.m_lap = LapNumber(racer, crossing);
    if (m_raceStartTicks > 0)
        racer.m_totalTime = crossing.m_time - m_raceStartTicks;
    racer.m_lapTimeSum += lapTime;

    if (crossing.m_bCautionScore && !racer.m_bRaceToYellowSeen && m_raceToYellow == 1)
        racer.m_bRaceToYellowSeen = 1;
    if (pass.finish && !racer.m_bFinished)
        TakeFinish(racer, pass);

    racer.RecordLapTime(lapTime);

    if (racer.m_lastCountedTime > 0)
        racer.m_elapsedSum += crossing.m_time - racer.m_lastCountedTime;
    racer.m_lastCountedTime = crossing.m_time;
    crossing.m_bCounted = 1;
}

void CRaceData::TakeFinish(RacerRecord &racer, ScoringPass pass)
{
    racer.m_bFinished = 1;
    // The first racer to take the flag fixes the session's finish time; a rescore keeps it.
    if (pass.live && m_finishTime == 0.0)
        m_finishTime = m_elapsed.load();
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
