#pragma once

// A field of racers for the benchmarks that feed crossings one by one: the racers assigned
// (transponders from firstTx, car numbers from 1) in a green session, and the crossing of
// sequence number seq when each laps in the same time, the racers a fixed gap apart; or the
// passings of a field where each racer keeps a pace of his own.

#include "engine/options.h"
#include "engine/racedata.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Every racer's laps at a pace of his own (60 to 70 s) with a second and a half of noise, the
// racers starting a hundredth of a second apart, in the order the decoder reports them.
inline std::vector<CrossingRecord> PacedFieldPassings(int racers, int laps, int firstTx)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-1.5, 1.5);
    std::vector<std::pair<double, std::int32_t>> times;
    for (int r = 0; r < racers; ++r) {
        double t = 100.0 + r * 0.01;
        const double pace = 60.0 + (r % 97) * 0.11;
        for (int lap = 0; lap < laps; ++lap) {
            times.emplace_back(t, firstTx + r);
            t += pace + noise(random);
        }
    }
    std::sort(times.begin(), times.end());
    std::vector<CrossingRecord> passings;
    std::uint32_t seq = 0;
    for (const auto &[seconds, tx] : times) {
        CrossingRecord crossing;
        crossing.m_seq = ++seq;
        crossing.m_txId = tx;
        crossing.m_time = static_cast<std::int64_t>(seconds * 65536);
        crossing.m_power = 120;
        crossing.m_hits = 40;
        crossing.m_loop = 1;
        passings.push_back(crossing);
    }
    return passings;
}
