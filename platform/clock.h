#pragma once

#include <cstdint>
#include <ctime>

// Minutes to add to local time to get UTC at the given instant (the sign convention of the
// system's time-zone bias: west of Greenwich is positive), daylight time included when it is
// in force at that instant.
int TimeZoneBiasMinutes(std::time_t at);

// TimeZoneBiasMinutes of many instants, asked of the C library once per hour of instants: an
// hour whose first and last second have the same bias has it throughout (offsets change at
// most once an hour); one in which it changes is asked instant by instant. Kept for one task
// (a document), so that a change of the time zone is seen by the next.
class TimeZoneBiases
{
public:
    int BiasMinutes(std::time_t at);

private:
    bool m_known = false;
    std::time_t m_hour = 0; // the hour asked last, in hours since 1970
    bool m_uniform = false;
    int m_bias = 0;
};

// Nanoseconds of the monotonic clock.
std::int64_t MonotonicNanoseconds();
