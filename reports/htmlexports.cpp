/*
 * Makes the HTML exports in two phases: texts are built from the race data under its mutex, then
 * the files are written with the mutex free, so that slow disk work or an open box holds up no
 * other user of the race. Results pages are written in text mode, while lap-times pages already
 * hold their final bytes. A full session writes its results page first, then the linked lap-times
 * pages from a copy of the laps.
 */
#include "reports/htmlexports.h"

#include "platform/files.h"
#include "platform/messagebox.h"
#include "reports/exportfile.h"
#include "reports/exportnames.h"
#include "reports/filesmadeahead.h"
#include "reports/htmlpages.h"
#include "reports/sessiontexts.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool WritePage(const std::string &path, const std::string &page)
{
    return WriteTextModeExportFile(path, page);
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

std::optional<std::string> BuildForRacer(CRaceData &race, std::int32_t txId,
                                         const std::function<std::string(const RacerRecord &)> &build)
{
    // Stays unset only when no racer has the transponder; a built text without characters still
    // counts as found.
    std::optional<std::string> text;
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        if (race.m_racers.FindRacer(racer, txId))
            text = build(racer);
    }
    if (!text)
        ShowNoDriverSelected();
    return text;
}

bool WriteHtmlCrossingsSingle(const std::string &path, std::int32_t txId, CRaceData &race)
{
    const auto page = BuildForRacer(race, txId, [&race](const RacerRecord &racer) {
        return BuildHtmlLapTimesPage(race, racer, true);
    });
    // Without a racer the path is left untouched and the result is false, BuildForRacer having
    // shown the box.
    return page && WriteTextModeExportBytes(path, *page);
}

bool WriteHtmlFullSession(const std::string &path, CRaceData &race, int *pagesWritten)
{
    const std::string baseName = BaseNameOf(path);
    const std::string folder = PathFolder(path);
    std::string resultsPage;
    std::vector<std::string> names;
    std::optional<HtmlLapTimesPages> lapPages;
    {
        std::lock_guard lock(race.Mutex());
        resultsPage = BuildHtmlResultsPage(race, HtmlResultsKind::FullSession, baseName);
        std::vector<const RacerRecord *> racers;
        for (const RacerRecord &racer : race.m_officialList) {
            // The same test and list order as the results page's rows, so that each link there has
            // its page.
            if (racer.m_validCrossings >= 1) {
                // Each page named and headed as the session names the racer, as the results
                // page links to it.
                const RacerRecord &named = NamedRacer(race, racer);
                names.push_back(HtmlLapTimesPageName(baseName, named));
                racers.push_back(&named);
            }
        }
        // The racer pointers are used only here, under the mutex; the pages keep copies and can be
        // built after it is released.
        lapPages.emplace(race, racers);
    }
    int written = 0;
    bool ok = WritePage(path, resultsPage);
    if (ok) {
        ++written;
        ok = WriteFilesMadeAhead(
            names.size(), lapPages->LapCount(),
            [&lapPages](std::size_t i, std::string &page) { lapPages->Build(i, page); },
            [&](std::size_t i, const std::string &page) {
                // The names are those the results page links to, written exactly so.
                if (!WriteTextModeExportBytes(JoinPath(folder, names[i]), page))
                    return false;
                ++written;
                return true;
            });
    }
    // Set after a failure too: the results page and two lap-times pages written before a failure
    // give 3.
    if (pagesWritten)
        *pagesWritten = written;
    return ok;
}
