/*
 * Picks the folder and file for an export. TraitsOf maps a family to its remembered folder,
 * option, data folder and chooser settings; ExportStartFolder turns these into a starting folder,
 * and ChooseExportFile runs the chooser there and stores the folder of the answer for next time.
 */
#include "reports/exportfolders.h"

#include "engine/options.h"
#include "platform/filechooser.h"
#include "platform/files.h"
#include "options/optiontable.h"

namespace {

struct FamilyTraits
{
    // The last folder, and the option that keeps it.
    const std::string *remembered;
    const TextOption &option;
    const char *dataFolder;
    const char *filter;
    const char *extension;
};

FamilyTraits TraitsOf(ExportFamily family)
{
    switch (family) {
    case ExportFamily::Html:
        return {&g_SaveHTMLPath, Option::SaveHTMLPath, "HTML", "Results Files (*.htm)|*.htm||",
                "htm"};
    case ExportFamily::Csv:
        return {&g_SaveCSVPath, Option::SaveCSVPath, "CSVEXPORT", "Results Files (*.csv)|*.csv||",
                "csv"};
    case ExportFamily::Xml:
        break;
    }
    // Xml leaves the switch to land here, so every value of family gets a complete set of traits.
    return {&g_SaveXMLPath, Option::SaveXMLPath, "XMLEXPORT", "Results Files (*.xml)|*.xml||",
            "xml"};
}

} // namespace

std::string ExportStartFolder(ExportFamily family)
{
    const FamilyTraits traits = TraitsOf(family);
    // The pointer reaches the setting itself rather than a copy, so its current value is what gets
    // tested.
    if (!traits.remembered->empty() && FileExists(*traits.remembered))
        return *traits.remembered;
    const std::string folder = FindFileNoCase(g_WorkingDir, traits.dataFolder);
    MakeFolder(folder);
    return folder;
}

std::optional<std::string> ChooseExportFile(ExportFamily family, const std::string &offeredName)
{
    const FamilyTraits traits = TraitsOf(family);
    FileChooserRequest request;
    request.kind = ChooserKind::SaveFile;
    const std::string folder = ExportStartFolder(family);
    request.initialPath = offeredName.empty() ? folder : JoinPath(folder, offeredName);
    request.defaultExt = traits.extension;
    request.filter = traits.filter;
    request.flags = FC_HIDEREADONLY;
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return std::nullopt;
    const std::string &path = answer.paths.front();
    const std::string chosenFolder = PathFolder(path);
    // A path with no folder part leaves the remembered folder as it was.
    if (!chosenFolder.empty())
        traits.option.Set(chosenFolder);
    return path;
}
