// Taking a results or recovery file apart. Keywords are compared without regard to case; to
// take a field is to take the text before the next comma, the line keeping what follows it,
// so a field missing at the end of a row reads as empty text or 0. Malformed content never
// stops the parse: header lines are optional, the crossing section ends at its empty line or
// the notes header, and a row whose transponder no racer can have is left out and counted.

#include "engine/resultsfileparse.h"

#include "engine/resultsfilefields.h"
#include "engine/resultsfiletext.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using namespace resultsfilefields;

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
    // A crossing row's crossing, with the marks its fields after the loop give.
    void AddCrossing(std::int32_t txId, const CrossingNumbers &numbers, std::string_view afterLoop);
    void SetAsideRow(Fields &row, bool withMarks);
    // A line of what only this program reads after the notes rows; false for any other line.
    bool ProgramLine(std::string_view line);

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
        std::string_view afterLoop;
        if (const auto txId = TakePlainRow(line, numbers, afterLoop)) {
            AddCrossing(*txId, numbers, afterLoop);
            continue;
        }
        Fields row(line);
        const std::string_view txText = row.Take();
        if (txText == kSetAsideRowKey) {
            SetAsideRow(row, false);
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
        AddCrossing(*txId, numbers, row.Rest());
    }
    // The empty line that ends the rows is followed by the notes header.
    if (!m_lines.AtEnd() && !SameWord(FirstField(m_lines.Current()), "Car"))
        m_lines.Advance();
    if (!m_lines.AtEnd()) {
        m_parsed.complete = SameWord(FirstField(m_lines.Current()), "Car");
        m_lines.Advance();
    }
}

void Parser::AddCrossing(std::int32_t txId, const CrossingNumbers &numbers, std::string_view afterLoop)
{
    CrossingRecord crossing = CrossingOf(txId, numbers);
    const CrossingRowMarks marks = RowMarksAfterLoop(afterLoop);
    if (marks.Any()) {
        marks.ApplyTo(crossing);
        if (crossing.ReadFromBackup()) {
            const std::pair<std::int32_t, std::int32_t> pair{crossing.m_txId, crossing.m_readTxId};
            if (std::find(m_parsed.backupReads.begin(), m_parsed.backupReads.end(), pair) ==
                m_parsed.backupReads.end())
                m_parsed.backupReads.push_back(pair);
        }
    }
    m_parsed.crossings.push_back(crossing);
}

void Parser::SetAsideRow(Fields &row, bool withMarks)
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
    if (withMarks) {
        crossing.m_bYellowFrozen = row.Number(0) != 0;
        crossing.m_bFinishDeleted = row.Number(0) != 0;
    }
    m_parsed.setAside.push_back({crossing, static_cast<std::size_t>(before)});
}

bool Parser::ProgramLine(std::string_view line)
{
    if (line.find(',') != std::string_view::npos)
        return false;
    FlagTimeline::Entry key;
    if (FlagTimeline::Parse(line, key)) {
        m_parsed.keys.push_back(key);
        return true;
    }
    if (line.substr(0, kSetAsideRowKey.size() + 1) != std::string(kSetAsideRowKey) + " ")
        return false;
    // Its numbers apart by blanks, read as the fields of a row.
    std::string fields(line.substr(kSetAsideRowKey.size() + 1));
    std::replace(fields.begin(), fields.end(), ' ', ',');
    Fields row(fields);
    SetAsideRow(row, true);
    return true;
}

void Parser::Notes()
{
    for (; !m_lines.AtEnd(); m_lines.Advance()) {
        if (ProgramLine(m_lines.Current()))
            continue;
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
