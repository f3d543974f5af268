#include "backoffice/assigncsv.h"

#include "backoffice/assignlisttext.h"
#include "engine/texthelpers.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <map>
#include <mutex>

namespace {

// The list files that were refused when read: the list's grid is then not what the file
// holds, so the file is not written over until it has been read, or is gone. Each with
// whether the operator has been told that it is kept. Process-wide, as the files are: one
// list for every model of the process (the Assign page's, the shell's), under its mutex.
std::mutex &RefusedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, bool> &RefusedFiles()
{
    static std::map<std::string, bool> files;
    return files;
}

void RememberRefused(const std::string &path)
{
    std::lock_guard lock(RefusedMutex());
    RefusedFiles()[path] = false;
}

void ForgetRefused(const std::string &path)
{
    std::lock_guard lock(RefusedMutex());
    RefusedFiles().erase(path);
}

// True when the file was refused and is still there; the first time, the operator is told
// that it is kept.
bool KeepRefused(const std::string &path)
{
    bool tell = false;
    {
        std::lock_guard lock(RefusedMutex());
        const auto found = RefusedFiles().find(path);
        if (found == RefusedFiles().end())
            return false;
        if (!FileExists(path)) {
            RefusedFiles().erase(found);
            return false;
        }
        tell = !found->second;
        found->second = true;
    }
    if (tell)
        ShowMessageBox("The assignment list file " + path +
                           " was not written: it could not be read, and what it holds would be "
                           "lost. Correct the file, or delete the list and make it again.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
    return true;
}

} // namespace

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
    std::string problem;
    if (!ReadAssignListText(contents, rows, problem)) {
        RememberRefused(path);
        ShowMessageBox("The assignment list file " + path + " was not read: " + problem, "Tavrick",
                       MB_OK, MB_ICONWARNING);
        return false;
    }
    ForgetRefused(path);
    return true;
}

int WriteAssignCsv(const std::string &path, const std::vector<AssignRow> &rows)
{
    if (KeepRefused(path))
        return 0;
    return WriteFileAtomically(path, FormatAssignCsv(rows));
}
