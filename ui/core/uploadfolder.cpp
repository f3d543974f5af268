/*
 * Works in two passes: the first collects the regular files that IsXmlName accepts, the second
 * deletes them in path order and stops at the first error.
 */
#include "ui/core/uploadfolder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

bool IsXmlName(const std::string &name)
{
    constexpr std::string_view kExtension = ".xml";
    // A file called just ".xml" stays; the check also keeps the subtraction below inside the
    // string.
    if (name.size() <= kExtension.size())
        return false;
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

} // namespace

int ClearUploadFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (entry->is_regular_file(kind) && IsXmlName(entry->path().filename().string()))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        // remove returns false without an error for a file that is already gone, which counts as
        // cleared.
        if (!fs::remove(file, error) && error)
            return error.value() != 0 ? error.value() : EIO;
    }
    return 0;
}
