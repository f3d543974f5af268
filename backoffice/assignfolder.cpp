/*
 * Finds, lists, compares and deletes the files of the assignment lists by title. Paths are built
 * in two steps, first the folder and then the file in it, both looked up without regard to letter
 * case. Nothing is cached: each call looks at the disk again, so a changed folder shows at the
 * next call.
 */
#include "backoffice/assignfolder.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr const char *kAssignFolder = "Assign";
constexpr std::string_view kCsvExtension = ".csv";

// The entry's own type settles most cases without a stat. Only a symbolic link, or a file system
// that reports no type, needs one; stat follows the link, so a link to a regular file counts.
bool IsRegularFile(const std::string &folder, const dirent &entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat st {};
    return stat(JoinPath(folder, entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string AssignFolderPath()
{
    return FindFileNoCase(g_WorkingDir, kAssignFolder);
}

std::string AssignFilePath(const std::string &name, const char *extension)
{
    return FindFileNoCase(AssignFolderPath(), name + extension);
}

std::vector<std::string> ListAssignmentTitles()
{
    std::vector<std::string> titles;
    const std::string folder = AssignFolderPath();
    DIR *dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, not an error.
    if (!dir)
        return titles;
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // A file named just ".csv" would give an empty title and is skipped; "a.csv" gives "a".
        if (name.size() <= kCsvExtension.size())
            continue;
        const std::string_view extension = name.substr(name.size() - kCsvExtension.size());
        if (strncasecmp(extension.data(), kCsvExtension.data(), kCsvExtension.size()) != 0)
            continue;
        if (IsRegularFile(folder, *entry))
            titles.emplace_back(name.substr(0, name.size() - kCsvExtension.size()));
    }
    closedir(dir);
    return titles;
}

void SortStrings(std::vector<std::string> &strings, bool ascending, bool natural)
{
    const auto compare = natural ? CompareNatural : CompareTextAscending;
    std::sort(strings.begin(), strings.end(), [&](const std::string &a, const std::string &b) {
        return ascending ? compare(&a, &b) < 0 : compare(&b, &a) < 0;
    });
}

std::string FoldCase(std::string text)
{
    // Bytes above 0x7F stay as they are, so accented Latin-1 capitals and small letters remain
    // different.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EqualNoCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

bool IsTitleInFolder(const std::string &name)
{
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int DeleteAssignmentFiles(const std::string &name)
{
    if (!IsTitleInFolder(name))
        return EINVAL;
    int firstError = 0;
    for (const char *extension : {".CSV", ".DAT"}) {
        const std::string path = AssignFilePath(name, extension);
        // A missing file is no failure. After another error the loop still tries the second file,
        // and the first error is the one returned.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT && firstError == 0)
            firstError = errno;
    }
    return firstError;
}
