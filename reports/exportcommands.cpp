/*
 * Carries out the HTML and CSV export commands as short chains of steps: find the racer where one
 * is needed, settle the target path, then write. The first step that fails or is cancelled stops
 * the chain, so a writer runs only once a path is settled. Offered names come from the page's
 * results name, with XXXX standing in for an empty one in the CSV and single-racer names. The race
 * data is locked here just for the racer lookup.
 */
#include "reports/exportcommands.h"

#include "reports/csvexports.h"
#include "reports/exportfolders.h"
#include "reports/exportnames.h"
#include "reports/exportpage.h"
#include "reports/gridtexts.h"
#include "reports/htmlexports.h"

#include <mutex>

CExportCommands::CExportCommands(CExportPage &page, CRaceData &race) : m_page(page), m_race(race) {}

std::string CExportCommands::OfferedHtmlName() const
{
    return ResultsStem(m_page.DefaultResultsName());
}

std::string CExportCommands::OfferedCsvName(NameKind kind) const
{
    const std::string resultsName = m_page.DefaultResultsName();
    if (kind == NameKind::Results) {
        std::string name = "Session " + (resultsName.empty() ? std::string("XXXX") : resultsName) +
                           " - Results";
        if (m_race.m_bSortByMisc)
            name += " - Sorted";
        return name;
    }
    const std::string stem = resultsName.empty() ? std::string("XXXX") : ResultsStem(resultsName);
    return "Session " + stem + (kind == NameKind::Place ? " - Place" : " - All");
}

std::string CExportCommands::OfferedSingleName(const std::string &carNo) const
{
    const std::string resultsName = m_page.DefaultResultsName();
    const std::string car = FileNamePart(carNo);
    // Without a results name the label before the number is ID rather than Car.
    if (resultsName.empty())
        return "Session XXXX - ID - " + car;
    return "Session " + ResultsStem(resultsName) + " - Car " + car;
}

bool CExportCommands::FindSelectedRacer(std::string &carNo) const
{
    RacerRecord racer;
    bool found = false;
    {
        // Held only for the lookup, which fills a local record; the message below then comes up
        // with this lock released.
        std::lock_guard lock(m_race.Mutex());
        found = m_race.m_racers.FindRacer(racer, m_page.SelectedTx()) != 0;
    }
    if (!found)
        ShowNoDriverSelected();
    carNo = racer.m_carNo;
    return found;
}

namespace {

// The chooser's file into the path; false when it was cancelled.
bool Choose(ExportFamily family, const std::string &offered, std::string &path)
{
    const auto chosen = ChooseExportFile(family, offered);
    if (chosen)
        path = *chosen;
    return chosen.has_value();
}

} // namespace

bool CExportCommands::ChooseHtml(const std::string &offered, std::string &path)
{
    // The notes come first, and cancelling them skips the chooser.
    return m_page.RunHtmlNotesDialog() && Choose(ExportFamily::Html, offered, path);
}

// A given path is used as it stands, without a chooser and so without changing the remembered
// folder.
bool CExportCommands::CsvPath(const std::string &given, const std::string &offered, std::string &path)
{
    path = given;
    return !given.empty() || Choose(ExportFamily::Csv, offered, path);
}

bool CExportCommands::ExportHtmlPlace()
{
    std::string path;
    return ChooseHtml(OfferedHtmlName(), path) && WriteHtmlPlace(path, m_race);
}

bool CExportCommands::ExportHtmlCrossingsSingle()
{
    std::string carNo, path;
    return FindSelectedRacer(carNo) && ChooseHtml(OfferedSingleName(carNo), path) &&
           WriteHtmlCrossingsSingle(path, m_page.SelectedTx(), m_race);
}

bool CExportCommands::ExportHtmlFinalResults()
{
    std::string path;
    return ChooseHtml(OfferedHtmlName(), path) && WriteHtmlFinalResults(path, m_race);
}

bool CExportCommands::ExportHtmlFullSession()
{
    std::string path;
    return ChooseHtml(OfferedHtmlName(), path) && WriteHtmlFullSession(path, m_race);
}

// Saves the texts of the page's grid, whereas ExportCsvPlace below has the file written from the
// race data; both offer the same name.
int CExportCommands::ExportCsvPlaceGrid(const std::string &path)
{
    std::string target;
    if (!CsvPath(path, OfferedCsvName(NameKind::Place), target))
        return -1;
    return SaveGridTexts(m_page.PlaceGrid(), target) ? 0 : -1;
}

int CExportCommands::ExportCsvPlace(const std::string &path)
{
    std::string target;
    return CsvPath(path, OfferedCsvName(NameKind::Place), target) && WriteCsvPlace(target, m_race)
               ? 0
               : -1;
}

int CExportCommands::ExportCsvFinalResults(const std::string &path)
{
    std::string target;
    return CsvPath(path, OfferedCsvName(NameKind::Results), target) &&
                   WriteCsvFinalResults(target, m_race)
               ? 0
               : -1;
}

bool CExportCommands::ExportCsvCrossingsAll()
{
    std::string target;
    return CsvPath({}, OfferedCsvName(NameKind::All), target) &&
           SaveGridTexts(m_page.AllCrossingsGrid(), target);
}

bool CExportCommands::ExportCsvCrossingsSingle()
{
    std::string carNo, target;
    return FindSelectedRacer(carNo) && CsvPath({}, OfferedSingleName(carNo), target) &&
           WriteCsvCrossingsSingle(target, m_page.SelectedTx(), m_race);
}

bool CExportCommands::ExportCsvFullSession()
{
    std::string target;
    if (!CsvPath({}, OfferedCsvName(NameKind::Results), target))
        return false;
    // Passing the chosen path on keeps ExportCsvFinalResults from opening a second chooser; the
    // lap times follow only if it returns 0.
    return ExportCsvFinalResults(target) == 0 &&
           WriteCsvSessionLapTimes(target, m_race, nullptr);
}
