#pragma once

#include <cstdint>
#include <ctime>

// Minutes to add to local time to get UTC at the given instant (the sign convention of the
// system's time-zone bias: west of Greenwich is positive), daylight time included when it is
// in force at that instant.
int TimeZoneBiasMinutes(std::time_t at);

// Nanoseconds of the monotonic clock.
std::int64_t MonotonicNanoseconds();
