#pragma once

#include <ctime>

// The instant of a date and time of day on the computer's clock (month and day from 1).
inline std::time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second = 0)
{
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
