/*
 * Removes stale temporary files from the data root, its fixed subfolders, the settings file's
 * folder and the folders passed in, and returns the sum of what the calls report. The settings
 * file's folder is searched once: with the root when it is the root, else by a call of its own.
 */
#include "engine/startupfiles.h"

#include "platform/files.h"

namespace {

constexpr const char *kDataFolders[] = {"Assign",    "Results",   "AutoSave", "HTML",
                                        "CSVEXPORT", "XMLEXPORT", "UploadXML"};

std::string FolderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int RemoveLeftoverTemporaryFiles(const std::string &dataRoot, const std::string &settingsFile,
                                 const std::vector<std::string> &chosenFolders)
{
    std::vector<std::string> rootTargets{"recovery.csv", "CurSeqNum.DAT"};
    // Compares the paths as text. A root spelled differently, say with a closing slash, counts as
    // another folder, and the settings file then gets its own call below.
    const bool settingsInRoot = !settingsFile.empty() && FolderOf(settingsFile) == dataRoot;
    if (settingsInRoot)
        rootTargets.push_back(NameOf(settingsFile));
    int removed = RemoveStaleTemporaryFiles(dataRoot, rootTargets);
    for (const char *folder : kDataFolders)
        removed += RemoveStaleTemporaryFiles(FindFileNoCase(dataRoot, folder));
    if (!settingsFile.empty() && !settingsInRoot)
        removed += RemoveStaleTemporaryFiles(FolderOf(settingsFile), {NameOf(settingsFile)});
    // Only the temporary files of this system's own form: the folders hold the operator's files
    // too.
    for (const std::string &folder : chosenFolders)
        if (!folder.empty())
            removed += RemoveStaleTemporaryFiles(folder);
    return removed;
}
