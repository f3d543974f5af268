#include "engine/resultsfilefields.h"

#include "platform/cformat.h"

#include <ctime>
#include <strings.h>

namespace resultsfilefields {

namespace {

// Decimal digits after an optional "-", as the writer puts every number, at most 18 of them,
// taken from `at` up to the first other character into `value`; false when there is no digit or
// too many. (A flag and a value rather than an optional: this runs for every field of a long
// race's file, and the optional's round trip through memory cost more than the digits.)
bool TakeDigits(const char *&at, const char *end, long long &value)
{
    const bool negative = at != end && *at == '-';
    const char *const first = at + (negative ? 1 : 0);
    const char *digit = first;
    // Unsigned, so that a run of digits too long for the value wraps rather than overflows.
    unsigned long long number = 0;
    while (digit != end && static_cast<unsigned char>(*digit - '0') < 10)
        number = number * 10 + static_cast<unsigned>(*digit++ - '0');
    at = digit;
    if (digit == first || digit - first > 18)
        return false;
    value = negative ? -static_cast<long long>(number) : static_cast<long long>(number);
    return true;
}

bool ParseNumber(const char *&text, int &value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    value = static_cast<int>(parsed);
    text = end;
    return true;
}

} // namespace

bool SameWord(std::string_view a, const char *b)
{
    const std::size_t length = std::char_traits<char>::length(b);
    return a.size() == length && strncasecmp(a.data(), b, length) == 0;
}

std::string_view FirstField(std::string_view line)
{
    return line.substr(0, line.find(','));
}

bool IsSectionLine(std::string_view line, const char *section)
{
    return SameWord(FirstField(line), section) || SameWord(line, section);
}

std::optional<long long> PlainNumber(std::string_view field)
{
    const char *at = field.data();
    const char *const end = at + field.size();
    long long value = 0;
    if (!TakeDigits(at, end, value) || at != end)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> TransponderOf(std::string_view field)
{
    const std::optional<long long> value = field.size() > 11 ? std::nullopt : PlainNumber(field);
    if (!value || *value < INT32_MIN || *value > INT32_MAX || *value == 0 || *value == -1)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::string> HeaderValue(const Lines &lines, const char *keyword)
{
    if (lines.AtEnd() || !SameWord(FirstField(lines.Current()), keyword))
        return std::nullopt;
    const std::string_view line = lines.Current();
    const auto comma = line.find(',');
    return comma == std::string_view::npos ? std::string() : std::string(line.substr(comma + 1));
}

RaceDateTime ParseRaceDate(const std::string &text)
{
    const char *c = text.c_str();
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (!ParseNumber(c, month) || *c++ != '/' || !ParseNumber(c, day) || *c++ != '/' ||
        !ParseNumber(c, year) || *c++ != ' ' || !ParseNumber(c, hour) || *c++ != ':' ||
        !ParseNumber(c, minute))
        return {};
    const std::string suffix(c);
    const bool am = SameWord(suffix, "AM"), pm = SameWord(suffix, "PM");
    if (!suffix.empty() && !am && !pm)
        return {};
    if ((am || pm) && (hour < 1 || hour > 12))
        return {};
    if (am && hour == 12)
        hour = 0;
    if (pm && hour != 12)
        hour += 12;
    if (year < 100)
        year += year < 69 ? 2000 : 1900;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute < 0 || minute > 59)
        return {};
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1) || local.tm_mday != day)
        return {};
    return {true, time};
}

std::optional<RecoveryMarks> ParseRecoveryMarks(std::string_view value)
{
    Fields fields(value);
    fields.Take();
    RecoveryMarks marks;
    bool first = false, flags = false;
    RaceParameters parameters;
    int parametersGiven = 0;
    const auto decimal = [&parametersGiven](std::string_view field, float &to) {
        to = static_cast<float>(ParseDoubleC(field));
        ++parametersGiven;
    };
    while (!fields.Empty()) {
        const std::string_view key = fields.Take();
        const std::string_view field = fields.Take();
        if (SameWord(key, "FIRST")) {
            marks.firstSequence =
                static_cast<std::uint32_t>(std::strtoul(std::string(field).c_str(), nullptr, 10));
            first = true;
        } else if (SameWord(key, "FLAGS")) {
            const auto has = [field](char letter) -> std::uint8_t {
                return field.find(letter) != std::string_view::npos ? 1 : 0;
            };
            marks.preStart = has('P');
            marks.caution = has('C');
            marks.cautionScore = has('S');
            marks.redFlag = has('R');
            flags = true;
        } else if (SameWord(key, "LAPS")) {
            parameters.laps =
                static_cast<std::uint32_t>(std::strtoul(std::string(field).c_str(), nullptr, 10));
            ++parametersGiven;
        } else if (SameWord(key, "LENGTH")) {
            decimal(field, parameters.trackLength);
        } else if (SameWord(key, "DURATION")) {
            decimal(field, parameters.duration);
        } else if (SameWord(key, "BREAKOUT")) {
            decimal(field, parameters.breakout);
        }
    }
    if (!first || !flags)
        return std::nullopt;
    if (parametersGiven == 4)
        marks.parameters = parameters;
    return marks;
}

CrossingRecord CrossingOf(std::int32_t txId, const CrossingNumbers &numbers)
{
    CrossingRecord crossing;
    crossing.m_txId = txId;
    crossing.m_time = numbers[0];
    crossing.m_hits = static_cast<std::int32_t>(numbers[1]);
    crossing.m_power = static_cast<std::int32_t>(numbers[2] & 0xFF);
    // The flags in the order of the row's fields.
    const auto flag = [&numbers](std::size_t i) { return numbers[3 + i] != 0; };
    crossing.m_bCaution = flag(0);
    crossing.m_bMinTimeOk = flag(1);
    crossing.m_bMinPowerOk = flag(2);
    crossing.m_bRestart = flag(3);
    crossing.m_bManual = flag(4);
    crossing.m_bPreStart = flag(5);
    crossing.m_bCautionScore = flag(6);
    crossing.m_bDeleted = flag(7);
    crossing.m_bBattery = flag(8);
    crossing.m_bForceCount = flag(9);
    if (crossing.m_bManual) {
        crossing.m_hits = 255;
        crossing.m_power = 200;
    }
    crossing.m_loop = static_cast<std::int32_t>(numbers[13]);
    return crossing;
}

std::optional<std::int32_t> TakePlainRow(std::string_view line, CrossingNumbers &numbers,
                                         std::string_view &rest)
{
    const auto comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int32_t> txId = TransponderOf(line.substr(0, comma));
    if (!txId)
        return std::nullopt;
    const char *at = line.data() + comma + 1;
    const char *const end = line.data() + line.size();
    std::size_t taken = 0;
    for (; taken < numbers.size() && at != end; ++taken) {
        // The field's number, and the comma after it passed.
        if (!TakeDigits(at, end, numbers[taken]) || (at != end && *at++ != ','))
            return std::nullopt;
    }
    std::copy(kMissingNumbers.begin() + static_cast<std::ptrdiff_t>(taken), kMissingNumbers.end(),
              numbers.begin() + static_cast<std::ptrdiff_t>(taken));
    rest = std::string_view(at, static_cast<std::size_t>(end - at));
    return txId;
}

CrossingRowMarks RowMarksAfterLoop(std::string_view rest)
{
    Fields fields(rest);
    fields.Take(); // the lap
    fields.Take(); // the misc text or the sequence
    CrossingRowMarks marks;
    if (fields.Empty())
        return marks;
    const std::optional<std::int32_t> readTx = TransponderOf(fields.Take());
    marks.readTxId = readTx.value_or(0);
    marks.yellowFrozen = fields.Number(0) != 0;
    marks.finishDeleted = fields.Number(0) != 0;
    return marks;
}

} // namespace resultsfilefields
