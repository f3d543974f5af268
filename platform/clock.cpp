/*
 * Works out time-zone offsets from the C library's local time and reads the monotonic clock.
 */
#include "platform/clock.h"

int TimeZoneBiasMinutes(std::time_t at)
{
    struct tm local {};
    localtime_r(&at, &local);
    // tm_gmtoff counts seconds east of Greenwich: 7200 gives -120.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

int TimeZoneBiases::BiasMinutes(std::time_t at)
{
    constexpr std::time_t kHour = 3600;
    // Rounds down before 1970 too: -1 gives hour -1, where plain division would give 0.
    const std::time_t hour = at >= 0 ? at / kHour : (at - kHour + 1) / kHour;
    if (!m_known || hour != m_hour) {
        m_known = true;
        m_hour = hour;
        m_bias = TimeZoneBiasMinutes(hour * kHour);
        m_uniform = TimeZoneBiasMinutes(hour * kHour + kHour - 1) == m_bias;
    }
    return m_uniform ? m_bias : TimeZoneBiasMinutes(at);
}

std::int64_t MonotonicNanoseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
