/*
 * Turns results files into XML files in the upload folder by passing each one through the page's
 * single session. Both entry points make the folder first, then run the same steps per path:
 * derive the XML name, test that the file can be read, load it as the session, export that
 * session. Each load replaces the session before it, so an export has to follow its own load
 * directly. A file that fails a step is skipped and the run goes on to the next.
 */
#include "upload/resultsconversion.h"

#include "core/resultscommandpage.h"
#include "core/resultsfilecommands.h"
#include "engine/racedata.h"
#include "engine/resultsfiles.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/resultsxml.h"
#include "upload/uploadfolder.h"
#include "options/optiontable.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr std::string_view kResultsExtension = ".csv";

// The name of a results file without ".csv" (any letter case) followed by ".xml"; empty when
// the name has nothing before ".csv" or does not end with it.
std::string XmlNameOf(const std::string &fileName)
{
    const std::size_t length = kResultsExtension.size();
    // The strict bound refuses a bare ".csv" and keeps the subtraction from wrapping on shorter
    // names.
    if (fileName.size() <= length ||
        strcasecmp(fileName.c_str() + fileName.size() - length, kResultsExtension.data()) != 0)
        return {};
    // "Heat1.CSV" has 9 characters, so the first 5 are kept and the result is "Heat1.xml".
    return fileName.substr(0, fileName.size() - length) + ".xml";
}

void NotConverted(const std::string &path, const std::string &why)
{
    ShowMessageBox("\"" + path + "\" " + why + "\nIts results were not converted.", "Tavrick",
                   MB_OK, MB_ICONWARNING);
}

void ConvertOne(const std::string &path, const std::string &uploadFolder,
                CResultsConversionPage &page, ResultsConversion &result)
{
    // Counted before any check, so a file that fails still makes the caller close the session.
    ++result.found;
    const std::string xmlName = XmlNameOf(PathFileName(path));
    if (xmlName.empty())
        return NotConverted(path, "has no name before \".csv\".");
    // The reader would leave the session read before in memory, and the export would publish
    // it under this file's name: a file that cannot be read is told of here, by its name.
    std::string contents;
    // The contents are dropped; this read only finds out whether the file can be read before the
    // session is touched.
    const int error = ReadWholeFile(path, contents);
    if (error == kNotRegularFile)
        return NotConverted(path, "is not a file that can be read (a pipe or a device).");
    if (error != 0)
        return NotConverted(path, "could not be read: " + FileErrorText(error));
    if (!page.ReadResultsForUpload(path))
        return;
    // The name is recorded only after the write succeeded, so a failed export leaves it out of the
    // result.
    if (page.ExportXmlFile(JoinPath(uploadFolder, xmlName)))
        result.written.push_back(xmlName);
}

std::string MadeUploadFolder()
{
    const std::string folder = UploadXmlFolder();
    MakeFolder(folder);
    return folder;
}

} // namespace

CResultsFileConversion::CResultsFileConversion(CResultsCommandPage &page,
                                               CResultsFileCommands &commands, CRaceData &race)
    : m_page(page), m_commands(commands), m_race(race)
{
}

bool CResultsFileConversion::ReadResultsForUpload(const std::string &path)
{
    // The read command takes no path, so the path is set on the page before the command runs.
    m_page.ResultsFiles().m_strResultsPath = path;
    return m_commands.ReadResultsFile(false);
}

bool CResultsFileConversion::ExportXmlFile(const std::string &path)
{
    // The leading "::" is needed: the member of the same name would otherwise hide the free
    // function.
    return ::ExportXmlFile(true, path, m_page.ResultsFiles().m_bResultsQualify != 0, {}, m_race);
}

void CResultsFileConversion::CloseResults()
{
    m_commands.OnCloseResults();
}

ResultsConversion ConvertResultsFolder(const std::string &folder, CResultsConversionPage &page)
{
    const std::string uploadFolder = MadeUploadFolder();
    Option::AddRacesPath.Set(folder);
    std::vector<std::string> names = ListFilesWithExtension(folder, kResultsExtension);
    // The order is by bytes, so "B.csv" is converted before "a.csv".
    std::sort(names.begin(), names.end());
    ResultsConversion result;
    for (const std::string &name : names)
        ConvertOne(JoinPath(folder, name), uploadFolder, page, result);
    // A folder without results files leaves the open session as it was.
    if (result.found > 0)
        page.CloseResults();
    return result;
}

ResultsConversion ConvertResultsFiles(const std::vector<std::string> &paths,
                                      CResultsConversionPage &page)
{
    const std::string uploadFolder = MadeUploadFolder();
    ResultsConversion result;
    // The paths are taken in the order given, neither sorted nor filtered; one without ".csv" is
    // counted and told of.
    for (const std::string &path : paths)
        ConvertOne(path, uploadFolder, page, result);
    if (result.found > 0)
        page.CloseResults();
    return result;
}
