#pragma once

#include "engine/crossingrecord.h"
#include "engine/racedata.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

// The readers of a results or recovery file's fields and lines, on which its section parser
// stands (resultsfileparse.cpp).
namespace resultsfilefields {

bool SameWord(std::string_view a, const char *b);

std::string_view FirstField(std::string_view line);

bool IsSectionLine(std::string_view line, const char *section);

// A field that is such a number and nothing else, read without a copy; nothing for any other
// text (of which strtoll makes what it can).
std::optional<long long> PlainNumber(std::string_view field);

// A transponder field as the writer puts one ("%i" of the id), or nothing when it cannot be a
// crossing's or a racer's: 0 stands for no racer, and -1 is what a number too long for its
// field was read as.
std::optional<std::int32_t> TransponderOf(std::string_view field);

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
std::optional<std::string> HeaderValue(const Lines &lines, const char *keyword);

// The date and time texts as the writer puts them ("06/01/24 02:35PM"), in the C locale
// whatever the user's; a four-digit year and a 24-hour time are taken too.
RaceDateTime ParseRaceDate(const std::string &text);

// The session's marks after the counter of a sequence line: "FIRST,<sequence>,FLAGS,<letters>",
// the letters P, C, S and R for pre-start, caution, caution-score and red flag, "-" for none.
// Only a line that gives both is taken. The race parameters after them ("LAPS,<laps>,LENGTH,
// <length>,DURATION,<minutes>,BREAKOUT,<seconds>") are taken when the line gives all four.
std::optional<RecoveryMarks> ParseRecoveryMarks(std::string_view value);

// The numbers of a crossing row after its transponder, in the writer's order: time, hits,
// power, the ten flags (caution, minimum time met, minimum power met, restart, manual,
// pre-start, caution-score, deleted, battery, force count) and the loop; the fields after them
// are the writer's own and not read back.
using CrossingNumbers = std::array<long long, 14>;

// What a row that ends before a field gives for it: the minimum time and power count as met.
inline constexpr CrossingNumbers kMissingNumbers = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

CrossingRecord CrossingOf(std::int32_t txId, const CrossingNumbers &numbers);

// A crossing row as the writer puts every one, its transponder and numbers plain digits, taken
// in one pass (a long race's file holds a million rows); its transponder, or nothing at any
// other row, which is then read field by field. `rest` is given the fields after the loop.
std::optional<std::int32_t> TakePlainRow(std::string_view line, CrossingNumbers &numbers,
                                         std::string_view &rest);

// The marks of a crossing row (CrossingRowMarks) in its fields after the loop: the lap text,
// the misc text or the sequence, then the marks; none in a row that ends before them.
CrossingRowMarks RowMarksAfterLoop(std::string_view rest);

} // namespace resultsfilefields
