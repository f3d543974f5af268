#include "reports/htmlexports.h"

#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/exportfile.h"
#include "reports/exportnames.h"
#include "reports/htmlpages.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool WritePage(const std::string &path, const std::string &page)
{
    return WriteExportFile(path, TextModeBytes(page));
}

bool WriteResultsPage(const std::string &path, CRaceData &race, HtmlResultsKind kind)
{
    std::string page;
    {
        std::lock_guard lock(race.Mutex());
        page = BuildHtmlResultsPage(race, kind);
    }
    return WritePage(path, page);
}

} // namespace

void ShowNoDriverSelected()
{
    ShowMessageBox("No driver selected.  Please select a driver first", "Tavrick", MB_OKCANCEL);
}

bool WriteHtmlPlace(const std::string &path, CRaceData &race)
{
    return WriteResultsPage(path, race, HtmlResultsKind::Place);
}

bool WriteHtmlFinalResults(const std::string &path, CRaceData &race)
{
    return WriteResultsPage(path, race, HtmlResultsKind::FinalResults);
}

bool WriteHtmlCrossingsSingle(const std::string &path, std::int32_t txId, CRaceData &race)
{
    std::optional<std::string> page;
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        if (race.m_racers.FindRacer(racer, txId))
            page = BuildHtmlLapTimesPage(race, racer, true);
    }
    if (!page) {
        ShowNoDriverSelected();
        return false;
    }
    return WritePage(path, *page);
}

bool WriteHtmlFullSession(const std::string &path, CRaceData &race, int *pagesWritten)
{
    const std::string baseName = BaseNameOf(path);
    const std::string folder = FolderOf(path);
    std::string resultsPage;
    std::vector<std::pair<std::string, std::string>> lapPages; // file name, page
    {
        std::lock_guard lock(race.Mutex());
        resultsPage = BuildHtmlResultsPage(race, HtmlResultsKind::FullSession, baseName);
        for (const RacerRecord &racer : race.m_officialList) {
            if (racer.m_validCrossings >= 1)
                lapPages.emplace_back(HtmlLapTimesPageName(baseName, racer),
                                      BuildHtmlLapTimesPage(race, racer, false));
        }
    }
    int written = 0;
    bool ok = WritePage(path, resultsPage);
    if (ok)
        ++written;
    for (std::size_t i = 0; ok && i < lapPages.size(); ++i) {
        // The names are those the results page links to, written exactly so.
        ok = WritePage(JoinPath(folder, lapPages[i].first), lapPages[i].second);
        if (ok)
            ++written;
    }
    if (pagesWritten)
        *pagesWritten = written;
    return ok;
}
