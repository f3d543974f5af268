// Live scoring of one crossing: which racer it belongs to, whether it completes a lap under
// the flag state, and where the racer stands afterwards.

#include "engine/options.h"
#include "engine/raceengine.h"

#include <cstdlib>
#include <mutex>

void CRaceEngine::ScoreCrossing(CrossingRecord &crossing)
{
    crossing.m_bForceCount = 0;
    crossing.m_bCounted = 0;
    crossing.m_bMinTimeOk = 0;
    crossing.m_bMinPowerOk = 0;
    crossing.m_bDeleted = 0;
    crossing.m_bBackupDup = 0;

    std::lock_guard lock(m_race.Mutex());
    // Stamped inside the hold that scores the crossing, so that its flags are the state that
    // the rules below read.
    crossing.m_bPreStart = m_race.m_bPreStart;
    crossing.m_bCaution = m_race.m_bCaution;
    crossing.m_bCautionScore = m_race.m_bCautionScore;
    crossing.m_bRestart = m_race.m_bRedFlag;
    crossing.m_markerOffset = static_cast<std::int32_t>(m_race.m_markerCount);

    // Either transponder of a two-transponder racer is scored under his primary id.
    TxAssignment assignment;
    std::uint8_t hasBackup = 0;
    const bool assigned = m_race.FindAssignment(crossing.m_txId, assignment, &hasBackup) != 0;
    if (assigned && hasBackup)
        crossing.m_txId = assignment.m_txId;

    const POSITION position = m_race.m_racers.FindPosition(crossing.m_txId);
    RacerRecord racer;
    if (position) {
        racer = m_race.m_racers.GetAt(position);
        ScoreNextCrossing(crossing, racer, hasBackup != 0);
    } else {
        ScoreFirstCrossing(crossing, racer, assigned ? &assignment : nullptr);
    }

    if (!racer.m_bBatterySeen)
        racer.m_bBatterySeen = crossing.m_bBattery;
    PlaceRacer(crossing, racer, position);
}

void CRaceEngine::ScoreFirstCrossing(CrossingRecord &crossing, RacerRecord &racer,
                                     const TxAssignment *assignment)
{
    if (assignment)
        racer.TakeAssignment(*assignment);
    else
        racer.m_txId = crossing.m_txId;
    m_race.ScoreFirstCrossing(crossing, racer);
    // A start made after the flag finishes the racer, as any counted crossing does.
    if (racer.m_bFinished)
        FinishRacer(racer);
}

void CRaceEngine::ScoreNextCrossing(CrossingRecord &crossing, RacerRecord &racer, bool hasBackup)
{
    if (hasBackup) {
        // The same passing read from the racer's other transponder arrives within the window.
        const std::int64_t apart = std::llabs(crossing.m_time - racer.m_lastRawTime);
        if (apart < m_race.BackupIntervalTicks())
            crossing.m_bBackupDup = 1;
    }
    racer.m_lastRawTime = crossing.m_time;
    racer.m_crossingCount += 1;

    std::int64_t lapTime = 0;
    if (crossing.PowerByte() >= m_race.m_minPower) {
        crossing.m_bMinPowerOk = 1;
        if (racer.m_countedLaps > 0) {
            lapTime = crossing.m_time - racer.m_lastCountedTime;
            crossing.m_bMinTimeOk = lapTime >= m_race.MinLapTicks();
        } else {
            crossing.m_bMinTimeOk = 1;
        }
    }
    // A finished racer's later crossings never count, and as deleted crossings they are not
    // valid either, just as a rescore of the log finds them.
    if (m_race.m_bFinish == 1 && racer.m_bFinished)
        DeleteAfterFinish(crossing);
    if (m_race.IsValidCrossing(crossing))
        racer.m_validCrossings += 1;

    if (!m_race.CanCountLap(crossing, racer)) {
        crossing.m_prevTime = m_race.LapStartOf(racer, crossing);
        if (m_race.m_raceToYellow == 1 && racer.m_bRaceToYellowSeen && m_race.m_bCautionScore == 1) {
            // Frozen under yellow: shown as a caution crossing.
            crossing.m_bCaution = 1;
            crossing.m_bCautionScore = 0;
        }
        if (crossing.m_bCaution)
            racer.m_lastCountedTime = crossing.m_time; // the lap after a caution starts here
        // Numbered as a counted crossing is: the racer's shown laps already hold the markers
        // and his adjustment.
        crossing.m_lap = racer.m_countedLaps + m_race.m_markerCount;
        return;
    }

    racer.m_bCountedSinceLeaderLap = 1;
    if (m_race.m_raceStartTicks == 0)
        m_race.m_raceStartTicks = m_race.RaceStartFor(crossing);

    // The first crossing after a caution or a restart only starts the racer's next lap.
    const bool firstAfterCaution = !crossing.m_bForceCount && !m_race.m_bCountFirstCrossOnGreen &&
                                   !m_race.m_bCaution && !m_race.m_bCautionScore &&
                                   !m_race.m_bRedFlag &&
                                   m_race.CautionSinceLastCrossing(crossing.m_txId);
    const bool firstAfterRestart = !m_race.m_bCountFirstCrossOnGreen && !m_race.m_bCountRestart &&
                                   m_race.IsFirstAfterRestart(crossing.m_txId);
    if (firstAfterCaution || firstAfterRestart) {
        // Timed as any crossing that does not count; the next lap is timed from it.
        crossing.m_prevTime = m_race.LapStartOf(racer, crossing);
        racer.m_lastCountedTime = crossing.m_time;
        crossing.m_lap = racer.m_countedLaps + m_race.m_markerCount;
        if (crossing.m_lap == 0) {
            // A racer without laps: this crossing is his start.
            crossing.m_lap = 1;
            racer.m_countedLaps = 1;
            crossing.m_bCounted = 1;
        }
        return;
    }
    CountLap(crossing, racer, lapTime);
}

void CRaceEngine::CountLap(CrossingRecord &crossing, RacerRecord &racer, std::int64_t lapTime)
{
    crossing.m_prevTime = m_race.LapStartOf(racer, crossing);
    racer.m_countedLaps += 1;
    crossing.m_lap = racer.m_countedLaps + m_race.m_markerCount;
    if (m_race.m_raceStartTicks > 0)
        racer.m_totalTime = crossing.m_time - m_race.m_raceStartTicks;
    racer.m_lapTimeSum += lapTime;

    if (m_race.m_raceToYellow == 1 && !racer.m_bRaceToYellowSeen && m_race.m_bCautionScore == 1)
        racer.m_bRaceToYellowSeen = 1;
    if (m_race.m_bFinish == 1 && !racer.m_bFinished)
        FinishRacer(racer);

    racer.RecordLapTime(lapTime);

    if (racer.m_lastCountedTime > 0)
        racer.m_elapsedSum += crossing.m_time - racer.m_lastCountedTime;
    racer.m_lastCountedTime = crossing.m_time;
    crossing.m_bCounted = 1;
}

void CRaceEngine::FinishRacer(RacerRecord &racer)
{
    racer.m_bFinished = 1;
    if (m_race.m_finishTime == 0.0)
        m_race.m_finishTime = m_race.m_elapsed.load();
}

void CRaceEngine::PlaceRacer(const CrossingRecord &crossing, RacerRecord &racer, POSITION position)
{
    RacerList &standings = m_race.m_racers;
    const bool frozen = m_race.m_raceToYellow == 1 && m_race.m_bCautionScore == 1 &&
                        g_FreezePlaceScoredCaution == 1;
    if (crossing.m_bCounted)
        racer.m_laps = racer.m_countedLaps + racer.m_adjust + crossing.m_markerOffset;
    POSITION placed = position;
    if (placed)
        standings.SetAt(placed, racer);
    else
        placed = standings.AddTail(racer);
    if (crossing.m_bCounted && !frozen)
        m_race.PlaceInStandings(placed);
}
