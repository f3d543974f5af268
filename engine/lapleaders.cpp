// The per-lap leader table of the race data store: for each lap, the crossing that completed
// it first; and the copy of the log that tells which entries lead their laps.

#include "engine/racedata.h"

#include "platform/largecopy.h"

#include <mutex>

void CRaceData::RecordLapLeader(const CrossingRecord &crossing)
{
    if (!crossing.m_bCounted || crossing.m_lap == 0 || crossing.m_lap > m_highestLap)
        return;
    if (m_lapLeaders.size() < m_highestLap)
        m_lapLeaders.resize(m_highestLap + 100);

    CrossingRecord &slot = m_lapLeaders[crossing.m_lap - 1];
    if (slot.m_txId != 0) {
        // An earlier crossing of the same lap takes the lead; an equal time keeps the first.
        if (slot.m_time > crossing.m_time)
            slot = crossing;
        return;
    }
    if (m_highestLap > crossing.m_lap) {
        // Some racer is already further on: this lap's first finisher is not known, so the slot
        // gets a placeholder that no racer's crossing matches.
        CrossingRecord placeholder;
        placeholder.m_txId = kCounterMarkerTx;
        placeholder.m_lap = crossing.m_lap;
        slot = placeholder;
    } else {
        slot = crossing;
    }
}

bool CRaceData::LeadsItsLap(const CrossingRecord &crossing) const
{
    if (!crossing.m_bCounted && !crossing.m_bCaution)
        return false;
    if (crossing.m_lap < 1 || crossing.m_lap > m_lapLeaders.size())
        return false;
    return m_lapLeaders[crossing.m_lap - 1].m_txId == crossing.m_txId;
}

int CRaceData::IsLapLeaderCrossing(const CrossingRecord &crossing) const
{
    std::lock_guard lock(m_mutex);
    return LeadsItsLap(crossing) ? 1 : 0;
}

CRaceData::LogCopy CRaceData::CopyLog(bool withLapLeaders) const
{
    LogCopy copy;
    std::lock_guard lock(m_mutex);
    const std::size_t entries = m_crossings.size();
    copy.crossings.reserve(entries);
    AdviseLargePages(copy.crossings.data(), entries * sizeof(CrossingRecord));
    if (withLapLeaders)
        copy.leadsLap.reserve(entries);
    for (const CrossingRecord &crossing : m_crossings) {
        copy.crossings.push_back(crossing);
        if (withLapLeaders)
            copy.leadsLap.push_back(LeadsItsLap(crossing) ? 1 : 0);
    }
    return copy;
}

void CRaceData::MarkNewLeader(CrossingRecord &crossing)
{
    const POSITION position = StandingsPosition(crossing.m_txId);
    if (!position)
        return;
    const RacerRecord &racer = m_racers.At(position);
    if (racer.m_validCrossings <= 0)
        return;
    const auto passes = static_cast<std::uint32_t>(racer.m_validCrossings);
    if (m_leaderPasses < passes) {
        m_leaderPasses = passes;
        crossing.m_bNewLeader = 1;
    } else {
        crossing.m_bNewLeader = 0;
    }
}

void CRaceData::ClearCountedSinceFlag()
{
    std::lock_guard lock(m_mutex);
    if (m_racers.IsEmpty())
        return;
    const std::int32_t leader = m_racers[0].m_txId;
    for (std::size_t i = 1; i < m_racers.GetCount(); ++i)
        m_racers[i].m_bCountedSinceLeaderLap = 0;
    // The qualifying order's copies likewise.
    for (RacerRecord &racer : m_sortedRacers)
        if (racer.m_txId != leader)
            racer.m_bCountedSinceLeaderLap = 0;
}
