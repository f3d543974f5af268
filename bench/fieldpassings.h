#pragma once

// A field of racers for the benchmarks that feed crossings one by one: the racers assigned
// (transponders from firstTx, car numbers from 1) in a green session, and the crossing of
// sequence number seq when each laps in the same time, the racers a fixed gap apart.

#include "engine/options.h"
#include "engine/racedata.h"

#include <cstdint>
#include <string>

inline void AssignField(CRaceData &race, int racers, int firstTx)
{
    g_TicksPerSecond = 65536;
    for (int i = 0; i < racers; ++i) {
        TxAssignment assignment;
        assignment.m_txId = firstTx + i;
        assignment.m_carNo = std::to_string(i + 1);
        assignment.m_firstName = "First";
        assignment.m_lastName = "Last";
        race.m_assignments.push_back(assignment);
    }
    race.SetFlagState(FlagState::Green);
}

// lapSeconds: every racer's lap; gapTicks: between one racer and the next.
inline CrossingRecord FieldPassing(std::uint32_t seq, int racers, int firstTx, std::int64_t lapSeconds,
                                   std::int64_t gapTicks)
{
    const int racer = static_cast<int>(seq % static_cast<std::uint32_t>(racers));
    const std::int64_t lap = seq / static_cast<std::uint32_t>(racers);
    CrossingRecord crossing;
    crossing.m_seq = seq + 1;
    crossing.m_txId = firstTx + racer;
    crossing.m_time = (lap * lapSeconds + 1) * 65536 + racer * gapTicks;
    crossing.m_power = 120;
    crossing.m_hits = 40;
    crossing.m_loop = 1;
    return crossing;
}
