#include "platform/clock.h"

int TimeZoneBiasMinutes(std::time_t at)
{
    struct tm local {};
    localtime_r(&at, &local);
    return static_cast<int>(-local.tm_gmtoff / 60);
}

std::int64_t MonotonicNanoseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
