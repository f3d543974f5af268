#pragma once

#include "engine/options.h"
#include "engine/raceengine.h"
#include "tests/engine/decoderpassing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

// A fresh race data store and engine for each test, with the process-wide values that scoring
// reads put back afterwards.
class RaceFixture : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kTicks = 65536;

    void SetUp() override
    {
        m_savedTicks = g_TicksPerSecond;
        m_savedFreeze = g_FreezePlaceScoredCaution;
        g_TicksPerSecond = kTicks;
        g_FreezePlaceScoredCaution = 0;
        race.m_backupIntervalSec = 1;
    }
    void TearDown() override
    {
        g_TicksPerSecond = m_savedTicks;
        g_FreezePlaceScoredCaution = m_savedFreeze;
    }

    static std::int64_t Ticks(double seconds) { return std::llround(seconds * kTicks); }

    // A crossing as the decoder link builds it.
    CrossingRecord Passing(std::int32_t tx, double seconds, int power = 100)
    {
        return DecoderPassing(++m_seq, tx, Ticks(seconds), power);
    }

    ScoredCrossing Cross(std::int32_t tx, double seconds, int power = 100)
    {
        return engine.TakeCrossing(Passing(tx, seconds, power));
    }

    // Three racers in green: 1001 at 10, 40 and 70 s, 1002 a second behind each, 1003 two
    // seconds behind and a lap down at the end.
    void CrossThreeRacers()
    {
        race.SetFlagState(FlagState::Green);
        for (double lap : {10.0, 40.0, 70.0}) {
            Cross(1001, lap);
            Cross(1002, lap + 1);
            if (lap < 70)
                Cross(1003, lap + 2);
        }
    }

    void Assign(std::int32_t tx, std::int32_t backup = 0, const std::string &carNo = "",
                const std::string &first = "", const std::string &last = "")
    {
        TxAssignment assignment;
        assignment.m_txId = tx;
        assignment.m_backupTxId = backup;
        assignment.m_carNo = carNo;
        assignment.m_firstName = first;
        assignment.m_lastName = last;
        race.m_assignments.push_back(assignment);
    }

    const RacerRecord &Racer(std::int32_t tx)
    {
        const POSITION position = race.m_racers.FindPosition(tx);
        EXPECT_TRUE(position) << "no racer " << tx;
        static const RacerRecord none;
        return position ? race.m_racers.At(position) : none;
    }

    CRaceData race;
    CRaceEngine engine{race};

private:
    std::uint32_t m_savedTicks = 0;
    std::uint32_t m_savedFreeze = 0;
    std::uint32_t m_seq = 0;
};
