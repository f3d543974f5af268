/*
 * Remembers the chosen web folder and fills it with the embedded web files it lacks.
 * OnWebDataFolderChanged saves the option, looks for the set, asks, and then writes through
 * WriteResourceToFile, which reports failure by its result and error number and leaves showing it
 * to the caller.
 */
#include "reports/webpageset.h"

#include "engine/options.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/webresources.h"
#include "options/optiontable.h"

#include <string_view>

namespace {

constexpr const char *kCreateQuestion =
    "Create web pages in specified directory?  Note you do not need to do this if all you want "
    "is the race data XML file.";

bool IsInFolder(const std::string &folder, const char *name)
{
    return FileExists(FindFileNoCase(folder, name));
}

} // namespace

int WriteResourceToFile(const std::string &path, int resourceId, int *error)
{
    if (error)
        *error = 0;
    const EmbeddedResource *resource = FindWebResource(resourceId);
    if (!resource)
        return 0;
    const int failure = ReplaceFile(
        path, std::string_view(reinterpret_cast<const char *>(resource->data), resource->size));
    if (error)
        *error = failure;
    return failure == 0 ? 1 : 0;
}

int OnWebDataFolderChanged(int wParam, const std::string &chosenFolder)
{
    if (wParam != 1)
        return 0;
    // Saved before the question, so answering No still keeps the new folder.
    Option::SaveWebPath.Set(chosenFolder);

    bool allThere = true;
    for (const WebPageFile &file : kWebPageSet)
        allThere = allThere && IsInFolder(chosenFolder, file.fileName);
    if (allThere)
        return 0;
    if (ShowMessageBox(kCreateQuestion, "Tavrick", MB_YESNO, MB_ICONQUESTION) != IDYES)
        return 0;

    for (const WebPageFile &file : kWebPageSet) {
        if (IsInFolder(chosenFolder, file.fileName))
            continue;
        int error = 0;
        // A missing resource returns 0 with error 0, so the loop goes on to the next file; only a
        // failed write, with its error number set, ends it.
        if (!WriteResourceToFile(JoinPath(chosenFolder, file.fileName), file.resourceId, &error) &&
            error != 0) {
            ShowMessageBox(FileErrorText(error));
            break;
        }
    }
    return 0;
}
