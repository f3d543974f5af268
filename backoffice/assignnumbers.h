#pragma once

#include <cstdint>
#include <string>

// The numbers the assignment texts carry, read as the list files have always been read: the
// leading decimal number of the text (after blanks and a sign), 0 when it does not start with
// one. Only plain decimal digits count, so that no text can turn into an infinite or undefined
// time.

// The whole-number part, held within 32 bits.
std::int32_t LeadingWholeNumber(const std::string &text);
double LeadingDecimal(const std::string &text);
// Seconds as decoder ticks at g_TicksPerSecond, cut toward zero.
std::int64_t SecondsToTicks(double seconds);
