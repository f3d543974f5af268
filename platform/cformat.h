#pragma once

#include <string>
#include <string_view>

// Numbers and dates in files and on the wire are written and read in the C locale, whatever
// the user's locale: '.' as the decimal point, English month names, AM/PM.

std::string FormatC(const char *format, ...) __attribute__((format(printf, 1, 2)));

// strftime in the C locale.
std::string FormatTimeC(const char *format, const struct tm &time);

// strptime in the C locale: true when the whole format matched (text may follow it).
bool ParseTimeC(const std::string &text, const char *format, struct tm &time);

// strtod in the C locale; 'end' receives the count of characters used (0 when none).
double ParseDoubleC(std::string_view text, size_t *used = nullptr);
