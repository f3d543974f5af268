/*
 * Maps between the chooser's capital rows and the XML files on disk, and deletes those files
 * either by row or all together. Listing drops the extension and folds the case; going back, the
 * extension is added again and a lookup without regard to case finds the name on disk. Nothing is
 * cached, so each call works on the folder as it is then.
 */
#include "upload/uploadfolder.h"

#include "engine/options.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "upload/uploadnames.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

bool IsXmlName(const std::string &name)
{
    constexpr std::string_view kExtension = ".xml";
    if (name.size() <= kExtension.size())
        return false;
    // Only the character from the name is folded, as the extension is already in small letters;
    // "RACE1.Xml" matches.
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

} // namespace

std::string UploadXmlFolder()
{
    return FindFileNoCase(g_WorkingDir, kUploadFolder);
}

std::string UploadXmlPattern()
{
    return JoinPath(UploadXmlFolder(), "*.xml");
}

std::vector<std::string> ListUploadFiles(const std::string &pattern)
{
    const std::string name = PathFileName(pattern);
    // Just one leading "*" is accepted: "*.xml" passes, while "*", "race*.xml" and "*.x?l" give no
    // rows.
    if (name.size() < 2 || name[0] != '*' || name.find_first_of("*?", 1) != std::string::npos)
        return {};
    const std::string extension = name.substr(1);
    std::vector<std::string> rows;
    for (const std::string &file : ListFilesWithExtension(PathFolder(pattern), extension)) {
        if (file.size() > extension.size())
            rows.push_back(UpperLatin1(file.substr(0, file.size() - extension.size())));
    }
    std::sort(rows.begin(), rows.end());
    // Removes only neighbouring duplicates, so it relies on the sort above: "Race1.xml" and
    // "RACE1.XML" become one "RACE1".
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::string UploadFilePath(const std::string &name)
{
    return FindFileNoCase(UploadXmlFolder(), name);
}

int DeleteUploadFiles(const std::vector<std::string> &rows)
{
    int deleted = 0;
    for (const std::string &row : rows) {
        if (unlink(UploadFilePath(row + kUploadExtension).c_str()) == 0)
            ++deleted;
        else
            ShowMessageBox(FileErrorText(errno));
    }
    return deleted;
}

int ClearUploadFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The paths are gathered before anything is removed, so the folder does not change while it is
    // being iterated.
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        // The type test keeps a sub-folder named "old.xml" out of the list.
        if (entry->is_regular_file(kind) && IsXmlName(entry->path().filename().string()))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        // A file already gone gives false without an error and does not end the clearing.
        if (!fs::remove(file, error) && error)
            return error.value() != 0 ? error.value() : EIO;
    }
    return 0;
}
