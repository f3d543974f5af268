#pragma once

#include <cstdint>

// The two forms in which the decoder protocols hand a crossing to the decoder link.

// A crossing as the bus decoder, T1, T2 and the demo source give it: its time in ticks in two
// parts, of the high one only bits 0-15 counting.
struct DecoderCrossing
{
    std::uint32_t seq = 0;
    std::uint32_t tx = 0;
    std::uint32_t timeHigh = 0;
    std::uint32_t timeLow = 0;
    int hits = 0;
    std::uint8_t power = 0;
    int loop = 0;
};

// A crossing in the seven words of the ZARN decoder's crossing message, the form T3 crossings
// are put into as well.
struct CrossingWords
{
    std::uint32_t seq = 0;
    std::uint32_t tx = 0;
    std::uint32_t hits = 0;
    // Whole seconds since 2000-01-01 00:00:00.
    std::uint32_t seconds = 0;
    // Bits 0-15 the fraction of the second in 1/65536, bit 18 low battery, bits 20-23 the loop,
    // bits 24-31 the power.
    std::uint32_t timeWord = 0;
    // A time offset: whole seconds (signed), and the fraction in bits 0-15.
    std::uint32_t offsetSeconds = 0;
    std::uint32_t offsetFraction = 0;
};

// The crossing's time in ticks of 1/65536 s since 2000-01-01 00:00:00, its offset added.
inline std::int64_t CrossingTicks(const CrossingWords &words)
{
    return static_cast<std::int64_t>(words.seconds) * 65536 + (words.timeWord & 0xFFFF) +
           static_cast<std::int64_t>(static_cast<std::int32_t>(words.offsetSeconds)) * 65536 +
           (words.offsetFraction & 0xFFFF);
}
