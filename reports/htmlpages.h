#pragma once

#include "engine/racedata.h"
#include "reports/listedlaps.h"

#include <string>
#include <vector>

// The static HTML pages of a session: the results pages (the standings or the qualifying
// order, the official results, and the official results of a full session set with a link to
// each racer's lap-times page) and a racer's lap-times page. Lines end in "\n" (written in text
// mode), but for the lap-times pages, which are made as their bytes, their lines ending in
// CR LF; texts from the race data are escaped, the operator's notes are written as the HTML he
// typed. All times have three decimals. The caller holds the race-data mutex where a function
// reads the race.

enum class HtmlResultsKind
{
    Place,        // the standings, or the qualifying order in qualifying
    FinalResults, // the official results, with their misc texts
    FullSession,  // the official results with links to the lap-times pages
};

// The page; baseName starts the names of the linked lap-times pages.
std::string BuildHtmlResultsPage(const CRaceData &race, HtmlResultsKind kind,
                                 const std::string &baseName = {});

// The racer's lap-times page, its bytes; counterRows adds a "Lap+1" row for every counter marker in the
// log (the single racer's page has them, the pages of a session set do not).
std::string BuildHtmlLapTimesPage(const CRaceData &race, const RacerRecord &racer, bool counterRows);
// The pages of several racers (without counter rows, as a session set has them), in their
// order: what they show of the race taken while the race data is held, and each page made
// after it is let go.
class HtmlLapTimesPages
{
public:
    // The caller holds the race-data mutex.
    HtmlLapTimesPages(const CRaceData &race, const std::vector<const RacerRecord *> &racers);

    std::size_t LapCount() const { return m_laps.Count(); }

    // The racer's page, its bytes, in place of what the text held, in its room: one text made
    // again for each page of a set keeps the room of the largest.
    void Build(std::size_t racer, std::string &page) const;

private:
    // Each page up to its rows.
    std::vector<std::string> m_starts;
    ListedLaps m_laps;
    bool m_countFirstCross;
};

// The name of the racer's lap-times page in a session set, which its results page links to:
// "<base>-<car>-<tx>.htm", or "<base>-ID-<tx>.htm" without a car number.
std::string HtmlLapTimesPageName(const std::string &baseName, const RacerRecord &racer);
