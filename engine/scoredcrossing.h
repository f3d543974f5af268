#pragma once

#include "engine/crossingrecord.h"

#include <cstdint>

// A crossing as scoring left it, with what it made of its racer at that moment: the figures
// that the outputs of the crossing (the racer's line to the viewers, his RMonitor passing, his
// lap to the lap receiver) send. The engine makes it in the hold that scores the crossing, so
// that each crossing's outputs tell of that crossing even when they go out after the racer has
// crossed again. A plain record copied by value; every field starts at 0.
struct ScoredCrossing : CrossingRecord
{
    ScoredCrossing() = default;
    // The crossing alone, before its racer's figures are taken.
    explicit ScoredCrossing(const CrossingRecord &crossing) : CrossingRecord(crossing) {}

    std::uint32_t m_racerLaps = 0; // counted laps + adjustment + markers, as ranked
    std::int32_t m_bestLapNo = 0;
    std::int64_t m_totalTime = 0; // race start to his last counted crossing
    std::int64_t m_bestLap = 0;
    std::int64_t m_secondBestLap = 0;
    int m_place = 0;           // 1-based, in the standings; 0 when he is not in them
    int m_qualifyingPlace = 0; // 1-based, in the qualifying order; 0 when he is not in it
    // The racer's last counted crossing: this one when it counted, else his newest counted
    // entry of the log; its time and the lap it completed (LiveLapTicks).
    std::uint8_t m_bHasCounted = 0;
    std::int64_t m_countedTime = 0;
    std::int64_t m_countedLapTicks = 0;
};
