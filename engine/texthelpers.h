#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class CRaceData;
class TimeZoneBiases;

// Parsing of short texts and the time texts that the grids, printouts, exports, scoreboard,
// RMonitor feed and lap-receiver line show. Times are seconds in a double. They keep no state
// and format in the C locale whatever the user's locale.

bool IsNumericText(const std::string &text);
// A text as a comma-separated file without quotes can carry it in one field: a comma, CR or LF
// inside it would split the row or the line when the file is read back, and another control
// character has no place in a file's field, so each becomes a blank.
std::string UnquotedFieldText(std::string_view text);
// The text without the blanks and tabs at either end, as a typed field is taken.
std::string TrimmedText(std::string_view text);
// The number of a text as the option dialogs read it: its leading decimal digits (0 when it
// does not start with a digit; a number past 32 bits is taken as the largest).
std::uint32_t LeadingNumber(const std::string &text);
int HexDigitValue(char character);
std::uint64_t ParseHex64(const std::string &text);

// Hours and minutes only when needed: "05", "01:05.25", "01:00:05.0".
std::string FormatElapsed(double seconds, unsigned precision);
// The same appended to a text, for the writers that put a million of them in one file.
void AppendElapsed(std::string &text, double seconds, unsigned precision);
// The room a number text written in place may take: any double in fixed notation with four
// decimals, or an elapsed time.
inline constexpr std::size_t kNumberTextRoom = 330;
// The same written at out, which has kNumberTextRoom bytes; the end of the text.
char *WriteElapsed(char *out, double seconds, unsigned precision);
// A number and a literal text written in place (at least 24 bytes of room for the number), for
// the lines made a million at a time; the end of the text.
inline char *WriteNumber(char *out, unsigned long long number)
{
    return std::to_chars(out, out + 24, number).ptr;
}
template<std::size_t Size>
char *WriteText(char *out, const char (&text)[Size])
{
    std::memcpy(out, text, Size - 1);
    return out + Size - 1;
}
// Always hours and minutes: "00:01:05.25".
std::string FormatElapsedHms(double seconds, unsigned precision);
// The decoder's clock (seconds from 2000-01-01 00:00:00) as "(12:34:56.789)", with the race's
// time correction; the caller holds the race-data mutex.
std::string FormatTimeOfDay(const CRaceData &race, double decoderSeconds, int precision);
// The same with the race's timing byte and time correction (days) as they were read.
std::string FormatTimeOfDay(double decoderSeconds, int precision, bool timing, double timeCorrection);
// The decoder's clock as a time text in the strftime format followed by the given decimals of
// the seconds: in local time (the UTC offset in force at that instant) when localTime is set,
// less the correction in days.
std::string FormatDecoderClock(double decoderSeconds, int decimals, bool localTime,
                               double correctionDays, const char *format);
// The same with the time-zone biases of a task that formats many instants.
std::string FormatDecoderClock(double decoderSeconds, int decimals, bool localTime,
                               double correctionDays, const char *format, TimeZoneBiases &biases);
// The lap-time field of the lap-receiver line: minutes, seconds, ten-thousandths.
std::string FormatLapTime7(double seconds);
double RoundToPrecision(double value, int precision);
// "%.*f" in the C locale, without a formatting call.
std::string FormatFixed(double value, int decimals);
void AppendFixed(std::string &text, double value, int decimals);
// "%.*f" of 0 to 4 decimals written at out, which has kNumberTextRoom bytes; the end of the text.
char *WriteFixedText(char *out, double value, int decimals);

// Sort comparators; a and b point to two std::string elements of an array.
int CompareTextAscending(const void *a, const void *b);
int CompareTextDescending(const void *a, const void *b);
int CompareTextGreater(const void *a, const void *b);
int CompareNatural(const void *a, const void *b);
// The count of consecutive decimal digits from the position on.
int DigitRunLength(const char *position);
