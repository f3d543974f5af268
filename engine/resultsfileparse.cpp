// Taking a results or recovery file apart. Keywords are compared without regard to case; to
// take a field is to take the text before the next comma, the line keeping what follows it,
// so a field missing at the end of a row reads as empty text or 0. Malformed content never
// stops the parse: header lines are optional, the crossing section ends at its empty line or
// the notes header, and a row whose transponder no racer can have is left out and counted.

#include "engine/resultsfileparse.h"

#include "engine/resultsfiletext.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <strings.h>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// A field that is such a number and nothing else, read without a copy; nothing for any other
// text (of which strtoll makes what it can).
std::optional<long long> PlainNumber(std::string_view field)
{
    const char *at = field.data();
    const char *const end = at + field.size();
    long long value = 0;
    if (!TakeDigits(at, end, value) || at != end)
        return std::nullopt;
    return value;
}

// A transponder field as the writer puts one ("%i" of the id), or nothing when it cannot be a
// crossing's or a racer's: 0 stands for no racer, and -1 is what a number too long for its
// field was read as.
std::optional<std::int32_t> TransponderOf(std::string_view field)
{
    const std::optional<long long> value = field.size() > 11 ? std::nullopt : PlainNumber(field);
    if (!value || *value < INT32_MIN || *value > INT32_MAX || *value == 0 || *value == -1)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// The fields of one line, taken from the front one at a time without copying the rest.
class Fields
{
public:
    explicit Fields(std::string_view line) : m_rest(line) {}

    bool Empty() const { return m_rest.empty(); }
    std::string_view Rest() const { return m_rest; }

    std::string_view Take()
    {
        // Fields are short: a look at each character costs less than a search call a field.
        std::size_t comma = 0;
        while (comma < m_rest.size() && m_rest[comma] != ',')
            ++comma;
        const std::string_view field = m_rest.substr(0, comma);
        m_rest = comma == m_rest.size() ? std::string_view() : m_rest.substr(comma + 1);
        return field;
    }
    // A text that is empty or begins with "-" stands for no text.
    std::string Text()
    {
        const std::string_view field = Take();
        return field.empty() || field[0] == '-' ? std::string() : std::string(field);
    }
    long long Number()
    {
        const std::string_view field = Take();
        if (const std::optional<long long> plain = PlainNumber(field))
            return *plain;
        return std::strtoll(std::string(field).c_str(), nullptr, 10);
    }
    std::optional<std::int32_t> Transponder() { return TransponderOf(Take()); }
    // A field the row does not give at all takes the default.
    long long Number(long long missing) { return Empty() ? missing : Number(); }

private:
    std::string_view m_rest;
};

// The lines of the file, CRs removed, read one after the other: the one being looked at is the
// text itself wherever it holds no CR but the line's end, as the writer's lines do, so that the
// lines of a long race's file (a million of them) are never copied.
class Lines
{
public:
    explicit Lines(std::string_view text) : m_rest(text) { Advance(); }

    bool AtEnd() const { return m_atEnd; }
    // Valid until the next line is taken.
    std::string_view Current() const { return m_current; }
    void Advance()
    {
        m_atEnd = m_rest.empty();
        if (m_atEnd) {
            m_current = {};
            return;
        }
        const auto end = m_rest.find('\n');
        m_current = m_rest.substr(0, end);
        m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
        if (!m_current.empty() && m_current.back() == '\r')
            m_current.remove_suffix(1);
        if (m_current.find('\r') != std::string_view::npos) {
            m_cleaned.assign(m_current);
            m_cleaned.erase(std::remove(m_cleaned.begin(), m_cleaned.end(), '\r'), m_cleaned.end());
            m_current = m_cleaned;
        }
    }

private:
    std::string_view m_rest;
    std::string_view m_current;
    std::string m_cleaned; // the current line when it held a CR of its own
    bool m_atEnd = false;
};

// The value of a header line whose keyword is the line's first field.
std::optional<std::string> HeaderValue(const Lines &lines, const char *keyword)
{
    if (lines.AtEnd() || !SameWord(FirstField(lines.Current()), keyword))
        return std::nullopt;
    const std::string_view line = lines.Current();
    const auto comma = line.find(',');
    return comma == std::string_view::npos ? std::string() : std::string(line.substr(comma + 1));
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

// The date and time texts as the writer puts them ("06/01/24 02:35PM"), in the C locale
// whatever the user's; a four-digit year and a 24-hour time are taken too.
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

// The session's marks after the counter of a sequence line: "FIRST,<sequence>,FLAGS,<letters>",
// the letters P, C, S and R for pre-start, caution, caution-score and red flag, "-" for none.
// Only a line that gives both is taken. The race parameters after them ("LAPS,<laps>,LENGTH,
// <length>,DURATION,<minutes>,BREAKOUT,<seconds>") are taken when the line gives all four.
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

// The header of the notes, where the crossing rows end: "Car,ID,Notes", or a line that names
// the notes otherwise, as other writers put it.
bool IsNotesHeader(std::string_view line, std::string_view firstField)
{
    return SameWord(firstField, "Car") || line.find("Notes") != std::string_view::npos;
}

// What a file of the results layout can begin with.
bool IsResultsFirstLine(std::string_view line)
{
    static const char *const kFirstWords[] = {"DECODER_TYPE", "SEQ_NUM",   "Class",
                                              "Date",         "Time",      "Elapsed",
                                              "StartTime",    "StartTimeDec", "FinishTime",
                                              "Place"};
    const std::string_view first = FirstField(line);
    return std::any_of(std::begin(kFirstWords), std::end(kFirstWords),
                       [first](const char *word) { return SameWord(first, word); });
}

// The numbers of a crossing row after its transponder, in the writer's order: time, hits,
// power, the ten flags (caution, minimum time met, minimum power met, restart, manual,
// pre-start, caution-score, deleted, battery, force count) and the loop; the fields after them
// are the writer's own and not read back.
using CrossingNumbers = std::array<long long, 14>;

// What a row that ends before a field gives for it: the minimum time and power count as met.
constexpr CrossingNumbers kMissingNumbers = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

CrossingRecord CrossingOf(std::int32_t txId, const CrossingNumbers &numbers)
{
    CrossingRecord crossing;
    crossing.m_txId = txId;
    crossing.m_time = numbers[0];
    crossing.m_hits = static_cast<std::int32_t>(numbers[1]);
    crossing.m_power = static_cast<std::int32_t>(numbers[2] & 0xFF);
    std::uint8_t CrossingRecord::*const flags[] = {
        &CrossingRecord::m_bCaution,      &CrossingRecord::m_bMinTimeOk,
        &CrossingRecord::m_bMinPowerOk,   &CrossingRecord::m_bRestart,
        &CrossingRecord::m_bManual,       &CrossingRecord::m_bPreStart,
        &CrossingRecord::m_bCautionScore, &CrossingRecord::m_bDeleted,
        &CrossingRecord::m_bBattery,      &CrossingRecord::m_bForceCount};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        crossing.*flags[i] = numbers[3 + i] != 0;
    if (crossing.m_bManual) {
        crossing.m_hits = 255;
        crossing.m_power = 200;
    }
    crossing.m_loop = static_cast<std::int32_t>(numbers[13]);
    return crossing;
}

// A crossing row as the writer puts every one, its transponder and numbers plain digits, taken
// in one pass (a long race's file holds a million rows); its transponder, or nothing at any
// other row, which is then read field by field.
std::optional<std::int32_t> TakePlainRow(std::string_view line, CrossingNumbers &numbers)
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
    return txId;
}

class Parser
{
public:
    Parser(std::string_view text, ParsedResultsFile &parsed) : m_lines(text), m_parsed(parsed) {}

    bool BeginsAsResults() const
    {
        return !m_lines.AtEnd() && IsResultsFirstLine(m_lines.Current());
    }
    void Headers();
    // Each section ends at the line that names the next section.
    void Standings();
    void Official();
    void Crossings();
    void Notes();

private:
    // Reads the rows up to the line of a section that ends them, handing to add each row's
    // racer columns, which a standings row and an official row begin with (as a standings row
    // holds them), with the row for what follows them; a row whose transponder can be no
    // racer's is counted and left out.
    template <typename Add>
    void RacerRows(std::initializer_list<const char *> ends, Add add);
    void SetAsideRow(Fields &row);

    Lines m_lines;
    ParsedResultsFile &m_parsed;
};

void Parser::Headers()
{
    if (const auto decoder = HeaderValue(m_lines, "DECODER_TYPE")) {
        m_parsed.zarnTicks = SameWord(*decoder, "ZARN");
        m_lines.Advance();
    }
    if (const auto sequence = HeaderValue(m_lines, "SEQ_NUM")) {
        m_parsed.sequence = static_cast<std::uint32_t>(std::strtoul(sequence->c_str(), nullptr, 10));
        m_parsed.marks = ParseRecoveryMarks(*sequence);
        m_lines.Advance();
    }
    if (const auto value = HeaderValue(m_lines, "Class")) {
        const auto comma = value->find(',');
        ParsedResultsFile::ClassLine line{*value, false};
        if (comma != std::string::npos && comma > 0) {
            line.name = value->substr(0, comma);
            line.qualify = SameWord(std::string_view(*value).substr(comma + 1), "QUALIFY");
        }
        m_parsed.classLine = line;
        m_lines.Advance();
    }
    std::string dateText;
    if (const auto date = HeaderValue(m_lines, "Date")) {
        dateText = *date;
        m_lines.Advance();
    }
    if (const auto time = HeaderValue(m_lines, "Time")) {
        m_parsed.raceDate = ParseRaceDate(dateText + " " + *time);
        m_lines.Advance();
    }
    const char *const times[] = {"Elapsed", "StartTime", "StartTimeDec", "FinishTime"};
    for (std::size_t i = 0; i < std::size(times); ++i) {
        if (const auto value = HeaderValue(m_lines, times[i])) {
            m_parsed.times[i] = ParseDoubleC(*value);
            m_lines.Advance();
        }
    }
    // The first line that is no header takes the place of the standings header.
    m_lines.Advance();
}

void Parser::Standings()
{
    RacerRows({"Crossing Records", "Official Results"},
              [this](ParsedResultsFile::StandingsRow entry, Fields &row) {
                  entry.qualifyTime = static_cast<std::int32_t>(row.Number(0));
                  m_parsed.standings.push_back(std::move(entry));
              });
}

void Parser::Official()
{
    if (m_lines.AtEnd() || !IsSectionLine(m_lines.Current(), "Official Results"))
        return;
    // Past the section line and the header.
    m_lines.Advance();
    m_lines.Advance();
    RacerRows({"Crossing Records"}, [this](ParsedResultsFile::StandingsRow columns, Fields &) {
        ParsedResultsFile::OfficialRow entry;
        entry.carNo = std::move(columns.carNo);
        entry.txId = columns.txId;
        entry.fullName = (columns.firstName.empty() ? std::string() : columns.firstName + " ") +
                         columns.lastName;
        entry.adjust = columns.adjust;
        entry.misc = std::move(columns.misc);
        m_parsed.official.push_back(std::move(entry));
    });
}

template <typename Add>
void Parser::RacerRows(std::initializer_list<const char *> ends, Add add)
{
    for (; !m_lines.AtEnd(); m_lines.Advance()) {
        const std::string_view line = m_lines.Current();
        for (const char *end : ends) {
            if (IsSectionLine(line, end))
                return;
        }
        if (line.empty())
            continue;
        Fields row(line);
        row.Take();
        ParsedResultsFile::StandingsRow columns;
        columns.carNo = row.Text();
        const auto txId = row.Transponder();
        if (!txId) {
            ++m_parsed.refusedRows;
            continue;
        }
        columns.txId = *txId;
        columns.lastName = row.Text();
        columns.firstName = row.Text();
        columns.adjust = static_cast<std::int32_t>(row.Number());
        columns.misc = row.Text();
        add(std::move(columns), row);
    }
}

void Parser::Crossings()
{
    if (m_lines.AtEnd())
        return;
    // The section line, then the crossing header.
    m_lines.Advance();
    for (m_lines.Advance(); !m_lines.AtEnd(); m_lines.Advance()) {
        const std::string_view line = m_lines.Current();
        if (line.empty())
            break;
        CrossingNumbers numbers;
        if (const auto txId = TakePlainRow(line, numbers)) {
            m_parsed.crossings.push_back(CrossingOf(*txId, numbers));
            continue;
        }
        Fields row(line);
        const std::string_view txText = row.Take();
        if (txText == kSetAsideRowKey) {
            SetAsideRow(row);
            continue;
        }
        const auto txId = TransponderOf(txText);
        if (!txId) {
            // The crossing rows end at the notes header "Car,ID,Notes", whatever text a misc
            // field of a row holds; any other row whose transponder is no number is one
            // damaged row.
            if (!IsNumericText(std::string(txText)) && IsNotesHeader(line, txText))
                break;
            ++m_parsed.refusedRows;
            continue;
        }
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = row.Number(kMissingNumbers[i]);
        m_parsed.crossings.push_back(CrossingOf(*txId, numbers));
    }
    // The empty line that ends the rows is followed by the notes header.
    if (!m_lines.AtEnd() && !SameWord(FirstField(m_lines.Current()), "Car"))
        m_lines.Advance();
    if (!m_lines.AtEnd()) {
        m_parsed.complete = SameWord(FirstField(m_lines.Current()), "Car");
        m_lines.Advance();
    }
}

void Parser::SetAsideRow(Fields &row)
{
    const long long before = row.Number();
    const auto racerTx = row.Transponder();
    const auto txId = row.Transponder();
    if (!racerTx || !txId || before < 0) {
        ++m_parsed.refusedRows;
        return;
    }
    CrossingNumbers numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = row.Number(kMissingNumbers[i]);
    CrossingRecord crossing = CrossingOf(*txId, numbers);
    crossing.m_lap = static_cast<std::uint32_t>(row.Number(0));
    crossing.m_seq = static_cast<std::uint32_t>(row.Number(0));
    crossing.ScoreUnder(*racerTx);
    m_parsed.setAside.push_back({crossing, static_cast<std::size_t>(before)});
}

void Parser::Notes()
{
    for (; !m_lines.AtEnd(); m_lines.Advance()) {
        Fields row(m_lines.Current());
        row.Take();
        const auto txId = row.Transponder();
        if (row.Empty())
            continue;
        if (!txId) {
            ++m_parsed.refusedRows;
            continue;
        }
        ParsedResultsFile::NotesRow entry;
        entry.txId = *txId;
        Fields pieces(row.Rest());
        do {
            entry.pieces.emplace_back(pieces.Take());
        } while (!pieces.Empty());
        m_parsed.notes.push_back(std::move(entry));
    }
}

bool ParseAll(std::string_view text, ParsedResultsFile &parsed)
{
    parsed = ParsedResultsFile();
    Parser parser(text, parsed);
    if (!parser.BeginsAsResults())
        return false;
    parser.Headers();
    parser.Standings();
    parser.Official();
    parser.Crossings();
    parser.Notes();
    return true;
}

} // namespace

bool ParseResultsHead(std::string_view text, ParsedResultsFile &parsed)
{
    parsed = ParsedResultsFile();
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // The header is at most the nine keyword lines and the standings header.
    std::size_t end = 0;
    for (int line = 0; line < 10 && end != std::string_view::npos; ++line) {
        const auto lineEnd = text.find('\n', end);
        end = lineEnd == std::string_view::npos ? lineEnd : lineEnd + 1;
    }
    Parser parser(text.substr(0, end), parsed);
    if (!parser.BeginsAsResults())
        return false;
    parser.Headers();
    return true;
}

bool ParseResultsFile(std::string_view text, ParsedResultsFile &parsed)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    if (!ParseAll(text, parsed)) {
        parsed = ParsedResultsFile();
        return false;
    }
    // A copy cut short: a last line without its end may be cut inside a field, where a number
    // would read as another; it is left out.
    if (!parsed.complete && !text.empty() && text.back() != '\n') {
        const auto lastEnd = text.rfind('\n');
        if (lastEnd != std::string_view::npos)
            ParseAll(text.substr(0, lastEnd + 1), parsed);
    }
    return true;
}
