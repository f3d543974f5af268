#pragma once

#include <cstdint>

// The fields of one crossing record of the T3 decoder, as its tagged list gives them.
struct T3CrossingRecord
{
    std::uint32_t m_sequence = 0;
    std::uint32_t m_txId = 0;
    std::uint64_t m_timeMicros = 0; // microseconds since 1970-01-01 00:00:00
    std::uint16_t m_power = 0;
    std::uint16_t m_hits = 0;
    std::uint16_t m_flags = 0; // bit 0: low battery
};
