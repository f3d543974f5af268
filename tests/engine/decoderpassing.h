#pragma once

#include "engine/crossingrecord.h"

#include <cstdint>

// A passing as the decoder link builds it: numbered, at the decoder time given, with full hits
// and the power given, on loop 1.
inline CrossingRecord DecoderPassing(std::uint32_t seq, std::int32_t tx, std::int64_t ticks, int power = 100)
{
    CrossingRecord crossing;
    crossing.m_seq = seq;
    crossing.m_txId = tx;
    crossing.m_time = ticks;
    crossing.m_power = power;
    crossing.m_hits = 100;
    crossing.m_loop = 1;
    return crossing;
}
