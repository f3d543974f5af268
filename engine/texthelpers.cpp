#include "engine/texthelpers.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/cformat.h"
#include "platform/clock.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Seconds split the way every elapsed-time text shows them, from the C library's fixed-point
// rounding so that the seconds field never reads 60.
struct ElapsedParts
{
    bool negative = false;
    long long hours = 0;
    int minutes = 0;
    std::string secondsText;
};

// A number of at least two digits, as "%02lli" writes a value that is not negative; the time
// texts are made by the thousand every second, so without a formatting call each.
void AppendTwoDigits(std::string &text, long long value)
{
    if (value < 10)
        text += '0';
    text += std::to_string(value);
}

ElapsedParts SplitElapsed(double seconds, unsigned precision)
{
    const int decimals = precision <= 4 ? static_cast<int>(precision) : 3;
    ElapsedParts parts;
    parts.negative = seconds < 0.0;
    const std::string rounded = FormatC("%.*f", decimals, std::fabs(seconds));
    const auto point = rounded.find('.');
    const long long whole = std::strtoll(rounded.substr(0, point).c_str(), nullptr, 10);
    parts.hours = whole / 3600;
    parts.minutes = static_cast<int>((whole % 3600) / 60);
    AppendTwoDigits(parts.secondsText, whole % 60);
    if (point != std::string::npos)
        parts.secondsText += rounded.substr(point);
    return parts;
}

} // namespace

std::string UnquotedFieldText(std::string_view text)
{
    std::string field(text);
    for (char &c : field)
        if (c == ',' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

bool IsNumericText(const std::string &text)
{
    enum class State { Start, FractionFirst, Integer, Fraction };
    State state = State::Start;
    const char *c = text.c_str();
    for (;; ++c) {
        switch (state) {
        case State::Start:
            if (*c == '.')
                state = State::FractionFirst;
            else if (IsDigit(*c) || *c == '-')
                state = State::Integer;
            else
                return false;
            break;
        case State::FractionFirst:
            if (!IsDigit(*c))
                return false;
            state = State::Fraction;
            break;
        case State::Integer:
            if (*c == '\0')
                return true;
            if (*c == '.')
                state = State::FractionFirst;
            else if (!IsDigit(*c))
                return false;
            break;
        case State::Fraction:
            if (*c == '\0')
                return true;
            if (!IsDigit(*c))
                return false;
            break;
        }
    }
}

std::uint32_t LeadingNumber(const std::string &text)
{
    std::uint64_t number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(number);
}

int HexDigitValue(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    const unsigned char upper = (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte;
    if (upper >= 'A' && upper <= 'F')
        return upper - 'A' + 10;
    return 0;
}

std::uint64_t ParseHex64(const std::string &text)
{
    std::uint64_t value = 0;
    for (const char c : text) {
        const bool hex = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            break;
        value = (value << 4) + static_cast<std::uint64_t>(HexDigitValue(c));
    }
    return value;
}

std::string FormatElapsed(double seconds, unsigned precision)
{
    const ElapsedParts parts = SplitElapsed(seconds, precision);
    std::string text;
    if (parts.negative)
        text += '-';
    if (parts.hours > 0) {
        AppendTwoDigits(text, parts.hours);
        text += ':';
    }
    if (parts.minutes > 0 || parts.hours > 0) {
        AppendTwoDigits(text, parts.minutes);
        text += ':';
    }
    return text + parts.secondsText;
}

std::string FormatElapsedHms(double seconds, unsigned precision)
{
    const ElapsedParts parts = SplitElapsed(seconds, precision);
    return FormatC(parts.negative ? "-%02lli:%02i:%s" : "%02lli:%02i:%s", parts.hours,
                   parts.minutes, parts.secondsText.c_str());
}

std::string FormatDecoderClock(double decoderSeconds, int decimals, bool localTime,
                               double correctionDays, const char *format)
{
    // Decoder clocks count from 2000-01-01 00:00:00.
    constexpr std::time_t kEpoch2000 = 946684800;
    double value = decoderSeconds;
    if (localTime) {
        // The offset in force at that instant, so that a time of day is right in summer and in
        // winter alike.
        const auto instant = kEpoch2000 + static_cast<std::time_t>(std::floor(decoderSeconds));
        value -= 60.0 * TimeZoneBiasMinutes(instant);
    }

    // The value rounded as RoundToPrecision rounds it, and its decimals as they print.
    double rounded = 0.0;
    std::string fraction;
    if (decimals >= 0 && decimals <= 4) {
        const std::string text = FormatC("%.*f", decimals, value);
        rounded = ParseDoubleC(text);
        const auto point = text.find('.');
        if (point != std::string::npos)
            fraction = text.substr(point);
    } else if (decimals > 0) {
        fraction = FormatC("%.*f", decimals, 0.0).substr(1);
    }

    const double shown = std::floor(rounded) - correctionDays * 86400.0;
    // Date-times are shown to the nearest second, as a date-time value formats.
    const std::time_t at = kEpoch2000 + static_cast<std::time_t>(std::llround(shown));
    struct tm parts {};
    gmtime_r(&at, &parts);
    return FormatTimeC(format, parts) + fraction;
}

std::string FormatTimeOfDay(double decoderSeconds, int precision)
{
    if (!g_ShowTOD)
        return {};
    const bool gmt = g_GMTTime != 0;
    const CRaceData &race = TheRaceData();
    const double correction = !gmt && !(g_DemoMode && race.m_bTiming) ? race.m_timeCorrection.load() : 0.0;
    return "(" +
           FormatDecoderClock(decoderSeconds, precision, !gmt, correction,
                              g_ShowTODDate ? "%Y-%b-%d %H:%M:%S" : "%H:%M:%S") +
           ")";
}

std::string FormatLapTime7(double seconds)
{
    if (seconds < 0.0)
        return "0000000";
    const std::string rounded = FormatC("%.3f", seconds);
    const auto point = rounded.find('.');
    const long long whole = std::strtoll(rounded.substr(0, point).c_str(), nullptr, 10);
    const int thousandths = std::atoi(rounded.substr(point + 1).c_str());
    return FormatC("%01lli%02i%04i", whole / 60, static_cast<int>(whole % 60), thousandths * 10);
}

double RoundToPrecision(double value, int precision)
{
    if (precision < 0 || precision > 4)
        return 0.0;
    return ParseDoubleC(FormatC("%.*f", precision, value));
}

int CompareTextAscending(const void *a, const void *b)
{
    const auto &left = *static_cast<const std::string *>(a);
    const auto &right = *static_cast<const std::string *>(b);
    return std::strcmp(left.c_str(), right.c_str());
}

int CompareTextDescending(const void *a, const void *b)
{
    return -CompareTextAscending(a, b);
}

int CompareTextGreater(const void *a, const void *b)
{
    return CompareTextAscending(a, b) > 0 ? 1 : 0;
}

int DigitRunLength(const char *position)
{
    int length = 0;
    while (IsDigit(position[length]))
        ++length;
    return length;
}

int CompareNatural(const void *a, const void *b)
{
    const char *left = static_cast<const std::string *>(a)->c_str();
    const char *right = static_cast<const std::string *>(b)->c_str();
    for (;;) {
        while (IsDigit(*left) && IsDigit(*right)) {
            const int leftRun = DigitRunLength(left);
            const int rightRun = DigitRunLength(right);
            if (leftRun != rightRun)
                return leftRun - rightRun;
            const int order = std::memcmp(left, right, static_cast<size_t>(leftRun));
            if (order != 0)
                return order < 0 ? -1 : 1;
            left += leftRun;
            right += rightRun;
        }
        if (*left != *right)
            return static_cast<signed char>(*left) - static_cast<signed char>(*right);
        if (*left == '\0')
            return 0;
        ++left;
        ++right;
    }
}
