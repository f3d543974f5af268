#include "engine/texthelpers.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/cformat.h"
#include "platform/clock.h"
#include "platform/texttable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of 0 to 99 in pairs: a pair is one load where two digits are a division each.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// A number of at least two digits, as "%02lli" writes a value that is not negative; the time
// texts are made by the thousand every second, so without a formatting call each.
char *WriteTwoDigits(char *out, long long value)
{
    if (value >= 0 && value < 100) {
        std::memcpy(out, kDigitPairs + 2 * value, 2);
        return out + 2;
    }
    return std::to_chars(out, out + 24, value).ptr;
}

void AppendTwoDigits(std::string &text, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (value < 10)
        text += '0';
    text.append(digits, end);
}

constexpr std::size_t kFixedRoom = kNumberTextRoom;
constexpr int kFixedDecimals = 4;

// As doubles: a conversion from an unsigned 64-bit number costs a branch and several steps.
constexpr double kTenPowers[kFixedDecimals + 1] = {1, 10, 100, 1000, 10000};

// A value rounded to its decimals: the whole part and the decimals as a number.
struct FixedParts
{
    unsigned long long whole = 0;
    unsigned rest = 0;
};

template<unsigned Power>
FixedParts SplitScaled(unsigned long long scaled)
{
    return {scaled / Power, static_cast<unsigned>(scaled % Power)};
}

// The magnitude rounded to the decimals as the exact decimal expansion of the double rounds,
// when one multiplication by ten to the decimals tells that for sure: false for a product whose
// fraction lies so near one half that the multiplication's own rounding could tip it (an exact
// half among them, which the C library rounds to even), and for magnitudes past 2^31. Lap and
// elapsed times are whole ticks, far from any half, so a long race's files take this way for
// every time.
bool RoundedFixed(double magnitude, int decimals, FixedParts &parts)
{
    if (!(magnitude >= 0.0 && magnitude < 0x1p31))
        return false;
    const double product = magnitude * kTenPowers[decimals];
    // The product is below 2^45: added to 2^52 it is rounded to the nearest whole number, which
    // the low bits of the sum then hold, and the difference from it is exact. The steps are
    // additions only, without the conversions to a whole number and back a floor takes.
    const double shifted = product + 0x1p52;
    const double offset = product - (shifted - 0x1p52);
    // The product's error is at most half a unit of its last place, 2^-53 of it: a product that
    // near a half may be either side of it.
    if (0.5 - std::fabs(offset) <= product * 0x1p-50)
        return false;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const std::uint64_t scaled = bits & ((std::uint64_t(1) << 52) - 1);
    // Divisions by constants, which cost a multiplication each.
    switch (decimals) {
    case 0: parts = {scaled, 0}; break;
    case 1: parts = SplitScaled<10>(scaled); break;
    case 2: parts = SplitScaled<100>(scaled); break;
    case 3: parts = SplitScaled<1000>(scaled); break;
    default: parts = SplitScaled<10000>(scaled); break;
    }
    return true;
}

char *WritePair(char *at, unsigned value)
{
    std::memcpy(at, kDigitPairs + 2 * value, 2);
    return at + 2;
}

// "." and the decimals, zero-padded; nothing for none.
char *WriteDecimals(char *at, unsigned rest, int decimals)
{
    switch (decimals) {
    case 0: return at;
    case 1: at[0] = '.'; at[1] = static_cast<char>('0' + rest); return at + 2;
    case 2: at[0] = '.'; return WritePair(at + 1, rest);
    case 3: at[0] = '.'; at[1] = static_cast<char>('0' + rest / 100); return WritePair(at + 2, rest % 100);
    default: at[0] = '.'; return WritePair(WritePair(at + 1, rest / 100), rest % 100);
    }
}

// "%.*f" in the C locale for 0 to 4 decimals, written at out (kNumberTextRoom bytes): the same
// digits and rounding, without a formatting call. The end of the text.
char *FixedTextAt(char *out, double value, int decimals)
{
    FixedParts parts;
    if (!RoundedFixed(std::fabs(value), decimals, parts))
        return std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::fixed, decimals).ptr;
    if (std::signbit(value))
        *out++ = '-';
    out = std::to_chars(out, out + kNumberTextRoom, parts.whole).ptr;
    return WriteDecimals(out, parts.rest, decimals);
}

std::string_view FixedText(char (&buffer)[kFixedRoom], double value, int decimals)
{
    const char *end = FixedTextAt(buffer, value, decimals);
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

// The leading integer of a text as strtoll reads it: 0 without digits, the largest value past
// its range.
long long LeadingInteger(std::string_view text)
{
    if (text.empty())
        return 0;
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return result.ec == std::errc() ? value : 0;
}

// The number of a text as strtod reads it in the C locale.
double LeadingDouble(std::string_view text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Seconds split the way every elapsed-time text shows them, from the C library's fixed-point
// rounding so that the seconds field never reads 60. The fraction ("." and its decimals, empty
// for none) is the decimals' digits as a number where one multiplication rounded them, else a
// text in the parts' own room.
struct ElapsedParts
{
    bool negative = false;
    long long hours = 0;
    int minutes = 0;
    long long seconds = 0;
    int decimals = -1; // of rest, or -1 for the fraction's text
    unsigned rest = 0;
    std::string_view fraction;
    char room[kFixedRoom];
};

void SplitElapsed(double seconds, unsigned precision, ElapsedParts &parts)
{
    const int decimals = precision <= 4 ? static_cast<int>(precision) : 3;
    parts.negative = seconds < 0.0;
    FixedParts fixed;
    if (RoundedFixed(std::fabs(seconds), decimals, fixed)) {
        // Below 2^31 here: divisions of 32 bits.
        const auto whole = static_cast<std::uint32_t>(fixed.whole);
        parts.hours = whole / 3600;
        parts.minutes = static_cast<int>(whole / 60 % 60);
        parts.seconds = whole % 60;
        parts.decimals = decimals;
        parts.rest = fixed.rest;
        return;
    }
    const std::string_view rounded = FixedText(parts.room, std::fabs(seconds), decimals);
    const auto point = rounded.find('.');
    const long long whole = LeadingInteger(rounded.substr(0, point));
    parts.hours = whole / 3600;
    parts.minutes = static_cast<int>((whole % 3600) / 60);
    parts.seconds = whole % 60;
    parts.fraction = point == std::string_view::npos ? std::string_view() : rounded.substr(point);
}

// The fraction written at out (room for five bytes); its end.
char *WriteFraction(char *out, const ElapsedParts &parts)
{
    if (parts.decimals >= 0)
        return WriteDecimals(out, parts.rest, parts.decimals);
    // A byte at a time: five bytes at most, where a copy of a length not known here would be
    // a library call.
    for (const char c : parts.fraction)
        *out++ = c;
    return out;
}

void AppendSeconds(std::string &text, const ElapsedParts &parts)
{
    AppendTwoDigits(text, parts.seconds);
    char fraction[8];
    text.append(fraction, WriteFraction(fraction, parts));
}

// "%H:%M:%S" of an instant in UTC.
std::string ClockText(std::time_t at)
{
    constexpr std::time_t kDay = 86400;
    const std::time_t second = ((at % kDay) + kDay) % kDay;
    std::string text;
    AppendTwoDigits(text, second / 3600);
    text += ':';
    AppendTwoDigits(text, second / 60 % 60);
    text += ':';
    AppendTwoDigits(text, second % 60);
    return text;
}

} // namespace

std::string UnquotedFieldText(std::string_view text)
{
    return PlainFieldText(text, ',');
}

std::string TrimmedText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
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

char *WriteElapsed(char *out, double seconds, unsigned precision)
{
    ElapsedParts parts;
    SplitElapsed(seconds, precision, parts);
    if (parts.negative)
        *out++ = '-';
    if (parts.hours > 0) {
        out = WriteTwoDigits(out, parts.hours);
        *out++ = ':';
        out = WriteTwoDigits(out, parts.minutes);
        *out++ = ':';
    } else {
        // The minutes are written whether shown or not, and stepped over when shown: lap times
        // either side of a minute would have a branch on them guess wrong every other lap.
        std::memcpy(out, kDigitPairs + 2 * parts.minutes, 2);
        out[2] = ':';
        out += parts.minutes > 0 ? 3 : 0;
    }
    out = WriteTwoDigits(out, parts.seconds);
    return WriteFraction(out, parts);
}

void AppendElapsed(std::string &text, double seconds, unsigned precision)
{
    char buffer[kNumberTextRoom];
    text.append(buffer, WriteElapsed(buffer, seconds, precision));
}

std::string FormatElapsed(double seconds, unsigned precision)
{
    std::string text;
    AppendElapsed(text, seconds, precision);
    return text;
}

std::string FormatElapsedHms(double seconds, unsigned precision)
{
    ElapsedParts parts;
    SplitElapsed(seconds, precision, parts);
    std::string text = parts.negative ? "-" : "";
    AppendTwoDigits(text, parts.hours);
    text += ':';
    AppendTwoDigits(text, parts.minutes);
    text += ':';
    AppendSeconds(text, parts);
    return text;
}

std::string FormatDecoderClock(double decoderSeconds, int decimals, bool localTime,
                               double correctionDays, const char *format)
{
    TimeZoneBiases biases;
    return FormatDecoderClock(decoderSeconds, decimals, localTime, correctionDays, format, biases);
}

std::string FormatDecoderClock(double decoderSeconds, int decimals, bool localTime,
                               double correctionDays, const char *format, TimeZoneBiases &biases)
{
    // Decoder clocks count from 2000-01-01 00:00:00.
    constexpr std::time_t kEpoch2000 = 946684800;
    double value = decoderSeconds;
    if (localTime) {
        // The offset in force at that instant, so that a time of day is right in summer and in
        // winter alike.
        const auto instant = kEpoch2000 + static_cast<std::time_t>(std::floor(decoderSeconds));
        value -= 60.0 * biases.BiasMinutes(instant);
    }

    // The value rounded as RoundToPrecision rounds it, and its decimals as they print.
    double rounded = 0.0;
    std::string fraction;
    if (decimals >= 0 && decimals <= 4) {
        char buffer[kFixedRoom];
        const std::string_view text = FixedText(buffer, value, decimals);
        rounded = LeadingDouble(text);
        const auto point = text.find('.');
        if (point != std::string_view::npos)
            fraction = text.substr(point);
    } else if (decimals > 0) {
        fraction = '.' + std::string(static_cast<std::size_t>(decimals), '0');
    }

    const double shown = std::floor(rounded) - correctionDays * 86400.0;
    // Date-times are shown to the nearest second, as a date-time value formats.
    const std::time_t at = kEpoch2000 + static_cast<std::time_t>(std::llround(shown));
    if (std::strcmp(format, "%H:%M:%S") == 0)
        return ClockText(at) + fraction;
    struct tm parts {};
    gmtime_r(&at, &parts);
    return FormatTimeC(format, parts) + fraction;
}

std::string FormatTimeOfDay(const CRaceData &race, double decoderSeconds, int precision)
{
    return FormatTimeOfDay(decoderSeconds, precision, race.m_bTiming != 0, race.m_timeCorrection.load());
}

std::string FormatTimeOfDay(double decoderSeconds, int precision, bool timing, double timeCorrection)
{
    if (!g_ShowTOD)
        return {};
    const bool gmt = g_GMTTime != 0;
    const double correction = !gmt && !(g_DemoMode && timing) ? timeCorrection : 0.0;
    return "(" +
           FormatDecoderClock(decoderSeconds, precision, !gmt, correction,
                              g_ShowTODDate ? "%Y-%b-%d %H:%M:%S" : "%H:%M:%S") +
           ")";
}

std::string FormatLapTime7(double seconds)
{
    if (seconds < 0.0)
        return "0000000";
    char buffer[kFixedRoom];
    const std::string_view rounded = FixedText(buffer, seconds, 3);
    const auto point = rounded.find('.');
    const long long whole = LeadingInteger(rounded.substr(0, point));
    const auto thousandths = point == std::string_view::npos ? 0 : LeadingInteger(rounded.substr(point + 1));
    return FormatC("%01lli%02i%04i", whole / 60, static_cast<int>(whole % 60), static_cast<int>(thousandths * 10));
}

double RoundToPrecision(double value, int precision)
{
    if (precision < 0 || precision > 4)
        return 0.0;
    char buffer[kFixedRoom];
    return LeadingDouble(FixedText(buffer, value, precision));
}

char *WriteFixedText(char *out, double value, int decimals)
{
    return FixedTextAt(out, value, decimals);
}

void AppendFixed(std::string &text, double value, int decimals)
{
    if (decimals < 0 || decimals > kFixedDecimals) {
        text += FormatC("%.*f", decimals, value);
        return;
    }
    char buffer[kFixedRoom];
    text.append(FixedText(buffer, value, decimals));
}

std::string FormatFixed(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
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
