#include "backoffice/assigncsv.h"

#include "engine/texthelpers.h"
#include "platform/fileerrors.h"
#include "platform/files.h"

std::string AssignCellText(std::string_view text)
{
    return UnquotedFieldText(text);
}

std::string FormatAssignCsv(const std::vector<AssignRow> &rows)
{
    std::string text;
    for (const AssignRow &row : rows) {
        for (int field = 0; field < kAssignFields; ++field) {
            if (field > 0)
                text += ',';
            text += AssignCellText(row[field]);
        }
        text += "\r\n";
    }
    return text;
}

std::vector<AssignRow> ParseAssignCsv(std::string_view text)
{
    std::vector<AssignRow> rows;
    for (std::string_view line : SplitLines(text)) {
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        AssignRow &row = rows.emplace_back();
        for (int field = 0; field < kAssignFields; ++field) {
            const auto comma = line.find(',');
            row[field] = line.substr(0, comma);
            if (comma == std::string_view::npos)
                break;
            line.remove_prefix(comma + 1);
        }
    }
    return rows;
}

bool ReadAssignCsv(const std::string &path, std::vector<AssignRow> &rows)
{
    std::string contents;
    const int error = ReadWholeFile(path, contents);
    if (error != 0) {
        ShowTextLoadError(error);
        return false;
    }
    rows = ParseAssignCsv(contents);
    return true;
}

bool WriteAssignCsv(const std::string &path, const std::vector<AssignRow> &rows)
{
    const int error = WriteFileAtomically(path, FormatAssignCsv(rows));
    if (error != 0) {
        ShowTextSaveError(error);
        return false;
    }
    return true;
}
