#include "backoffice/assignlisttext.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"

#include <optional>

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-8 made Latin-1; empty with a problem when the text is not UTF-8 or holds a character
// Latin-1 has not.
std::optional<std::string> Latin1FromUtf8(std::string_view text, std::string &problem)
{
    std::string latin1;
    latin1.reserve(text.size());
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n')
            ++line;
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const unsigned code = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            if (code >= 0x80 && code <= 0xFF) {
                latin1 += static_cast<char>(code);
                i += 2;
                continue;
            }
            if (code >= 0x100) {
                problem = FormatC("line %d holds a character that an assignment list cannot hold.", line);
                return std::nullopt;
            }
        }
        if (byte >= 0xE0 && byte <= 0xF4) {
            problem = FormatC("line %d holds a character that an assignment list cannot hold.", line);
            return std::nullopt;
        }
        problem = FormatC("line %d is not UTF-8 text, as its byte-order mark says it is.", line);
        return std::nullopt;
    }
    return latin1;
}

// The lines of the text as the system cuts them, each cut at its commas.
std::vector<std::vector<std::string_view>> PlainCells(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string_view> &cells = lines.emplace_back();
        for (;;) {
            const std::size_t comma = line.find(',');
            cells.push_back(line.substr(0, comma));
            if (comma == std::string_view::npos)
                break;
            line.remove_prefix(comma + 1);
        }
    }
    return lines;
}

enum class Quoting { None, Surely, Likely };

// Whether the text is in a spreadsheet's quoting: surely with a quoted transponder cell (the
// system writes digits there), likely with a quoted cell that holds a comma or a line break
// (the system writes neither, but an operator may have typed a lone quote).
Quoting QuotingOf(std::string_view text)
{
    Quoting quoting = Quoting::None;
    for (const std::vector<std::string_view> &cells : PlainCells(text)) {
        if (!cells.front().empty() && cells.front().front() == '"')
            return Quoting::Surely;
        for (const std::string_view cell : cells) {
            // A cell that begins a quote and does not end it was cut inside the quote.
            const bool opens = !cell.empty() && cell.front() == '"';
            std::size_t quotes = 0;
            for (const char c : cell)
                quotes += c == '"' ? 1 : 0;
            if (opens && quotes % 2 == 1)
                quoting = Quoting::Likely;
        }
    }
    return quoting;
}

struct QuotedRecord
{
    std::vector<std::string> cells;
    int line = 0;
};

// The records of a text in a spreadsheet's quoting.
bool ParseQuoted(std::string_view text, std::vector<QuotedRecord> &records, std::string &problem)
{
    std::size_t at = 0;
    int line = 1;
    while (at < text.size()) {
        QuotedRecord record;
        record.line = line;
        for (;;) {
            std::string cell;
            if (at < text.size() && text[at] == '"') {
                const int opened = line;
                ++at;
                for (;;) {
                    if (at >= text.size()) {
                        problem = FormatC("the quote that opens a cell on line %d is never closed.", opened);
                        return false;
                    }
                    if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                        cell += '"';
                        at += 2;
                    } else if (text[at] == '"') {
                        ++at;
                        break;
                    } else {
                        line += text[at] == '\n' ? 1 : 0;
                        cell += text[at++];
                    }
                }
                while (at < text.size() && text[at] == '\r')
                    ++at;
                if (at < text.size() && text[at] != ',' && text[at] != '\n') {
                    problem = FormatC("on line %d a quoted cell goes on after its closing quote.", line);
                    return false;
                }
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '\n')
                    cell += text[at++];
                while (!cell.empty() && cell.back() == '\r')
                    cell.pop_back();
            }
            record.cells.push_back(std::move(cell));
            if (at >= text.size() || text[at] == '\n')
                break;
            ++at; // the comma
        }
        if (at < text.size()) {
            ++at;
            ++line;
        }
        records.push_back(std::move(record));
    }
    return true;
}

bool AllDigits(const std::string &text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A spreadsheet's row made a list row: the texts as the grid holds them, the numbers checked.
bool RowOfCells(const std::vector<std::string> &cells, int line, AssignRow &row, std::string &problem)
{
    // The texts as the grid holds what is typed into it (a comma or a line break is a blank).
    for (int field = 0; field < kAssignFields && field < static_cast<int>(cells.size()); ++field)
        row[static_cast<std::size_t>(field)] = AssignCellText(cells[static_cast<std::size_t>(field)]);
    const auto number = [&cells](std::size_t field) {
        return field < cells.size() ? TrimmedText(cells[field]) : std::string();
    };
    for (const std::size_t field : {std::size_t{0}, std::size_t{5}}) {
        std::string &cell = row[field];
        cell = number(field);
        if (!AllDigits(cell)) {
            problem = FormatC("on line %d the transponder \"%s\" is not a whole number.", line, cell.c_str());
            return false;
        }
    }
    std::string &qualify = row[6];
    qualify = number(6);
    if (!qualify.empty() && !IsNumericText(qualify)) {
        problem = FormatC("on line %d the qualifying time \"%s\" is not a number.", line, qualify.c_str());
        return false;
    }
    return true;
}

bool IsHeadingRow(const std::vector<std::string> &cells)
{
    const std::string first = TrimmedText(cells.front());
    return first.size() == 7 && (first == "Trns ID" || first == "TRNS ID" || first == "trns id");
}

} // namespace

bool ReadAssignListText(std::string_view bytes, std::vector<AssignRow> &rows, std::string &problem)
{
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        problem = "it is UTF-16 text; save it as CSV.";
        return false;
    }
    const bool marked = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    std::string text(bytes);
    if (marked) {
        std::optional<std::string> latin1 = Latin1FromUtf8(bytes.substr(kUtf8Mark.size()), problem);
        if (!latin1)
            return false;
        text = std::move(*latin1);
    }
    const Quoting quoting = QuotingOf(text);
    std::vector<QuotedRecord> records;
    if (quoting != Quoting::None && !ParseQuoted(text, records, problem)) {
        // The operator's own quote in a file of the system's: read as it always was.
        if (quoting == Quoting::Surely || marked)
            return false;
        problem.clear();
        rows = ParseAssignCsv(text);
        return true;
    }
    if (!marked && quoting == Quoting::None) {
        rows = ParseAssignCsv(text);
        return true;
    }
    if (quoting == Quoting::None) {
        int line = 0;
        for (const std::vector<std::string_view> &cells : PlainCells(text))
            records.push_back({std::vector<std::string>(cells.begin(), cells.end()), ++line});
    }
    std::vector<AssignRow> read;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == 0 && IsHeadingRow(records[i].cells))
            continue;
        AssignRow row;
        if (!RowOfCells(records[i].cells, records[i].line, row, problem))
            return false;
        read.push_back(std::move(row));
    }
    rows = std::move(read);
    return true;
}
