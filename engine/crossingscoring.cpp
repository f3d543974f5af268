// Live scoring of one crossing: which racer it belongs to, the flag state it was made under,
// the rule of lap counting, and where the racer stands afterwards.

#include "engine/options.h"
#include "engine/raceengine.h"

#include <mutex>

void CRaceEngine::ScoreCrossing(CrossingRecord &crossing, const FlagBytes &flags)
{
    crossing.m_bForceCount = 0;
    crossing.m_bCounted = 0;
    crossing.m_bMinTimeOk = 0;
    crossing.m_bMinPowerOk = 0;
    crossing.m_bDeleted = 0;
    crossing.m_bBackupDup = 0;
    crossing.m_bYellowFrozen = 0;

    std::lock_guard lock(m_race.Mutex());
    // Stamped inside the hold that scores the crossing with the flags of its time, which the
    // rules read from it.
    crossing.m_bPreStart = flags.preStart;
    crossing.m_bCaution = flags.caution;
    crossing.m_bCautionScore = flags.cautionScore;
    crossing.m_bRestart = flags.redFlag;
    crossing.m_markerOffset = static_cast<std::int32_t>(m_race.m_markerCount);

    // Either transponder of a two-transponder racer is scored under his primary id.
    std::uint8_t hasBackup = 0;
    const TxAssignment *assignment = m_race.AssignmentOfTransponder(crossing.m_txId, &hasBackup);
    if (assignment && hasBackup)
        crossing.ScoreUnder(assignment->m_txId);

    const POSITION position = m_race.m_racers.FindPosition(crossing.m_txId);
    RacerRecord racer;
    if (position)
        racer = m_race.m_racers.GetAt(position);
    else if (assignment)
        racer.TakeAssignment(*assignment);
    else
        racer.m_txId = crossing.m_txId;
    // A crossing earlier than the racer's newest one is scored again by the rescore that its
    // place in the log calls for.
    const bool lapsChanged =
        m_race.CountCrossing(crossing, racer, hasBackup != 0, CRaceData::ScoringPass::Live(flags.finish != 0));

    if (!racer.m_bBatterySeen)
        racer.m_bBatterySeen = crossing.m_bBattery;
    PlaceRacer(lapsChanged, racer, position, flags);
}

void CRaceEngine::PlaceRacer(bool lapsChanged, const RacerRecord &racer, POSITION position, const FlagBytes &flags)
{
    RacerList &standings = m_race.m_racers;
    // Racing back to the yellow with places frozen, a counted crossing leaves the order.
    const bool frozen = m_race.m_raceToYellow == 1 && flags.cautionScore == 1 && g_FreezePlaceScoredCaution == 1;
    POSITION placed = position;
    if (placed)
        standings.SetAt(placed, racer);
    else
        placed = standings.AddTail(racer);
    if (lapsChanged && !frozen)
        m_race.PlaceInStandings(placed);
    m_race.KeepInQualifyingOrder(placed);
}
