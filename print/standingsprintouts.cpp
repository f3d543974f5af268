// The standings printouts: PLACE, QUALIFY, PLACE - Overall and QUALIFY - Overall.

#include "print/resultsprinter.h"

#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "print/printoutframe.h"
#include "print/printsnapshot.h"
#include "print/reportflags.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The first column, which holds the place in each of these printouts, is set larger than the rest.
constexpr int kPlaceSize = 12;
constexpr int kCellSize = 10;

using RowTexts = std::function<std::vector<std::string>(std::size_t index, const RacerRecord &racer)>;

// One row per entry of the list, stopping at the first racer without a valid crossing unless
// every entry is asked for.
void PrintStandings(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data,
                    const std::string &session, const std::string &title, double titleX,
                    std::vector<TableColumn> columns, const std::vector<const RacerRecord *> &list,
                    bool all, const RowTexts &texts, CResultsPrinter::Layout &layout)
{
    // The frame comes first because it returns the height at which the table starts.
    const double top = DrawPageFrame(dc, page, data, session, title, titleX);
    // The rows printed: up to the first racer without a valid crossing unless every entry is
    // asked for.
    std::vector<std::vector<std::string>> rows;
    // The list is cut at the first such racer, not filtered: valid crossings of 5, 3, 0, 2 give
    // two rows, and the fourth racer is left out too. With all set there are four rows.
    for (std::size_t i = 0; i < list.size() && (all || list[i]->m_validCrossings >= 1); ++i)
        rows.push_back(texts(i, *list[i]));
    // Has to precede the move of columns below, which leaves no dependable size behind. The
    // columns must not be empty, as front() needs an element.
    std::vector<int> sizes(columns.size(), kCellSize);
    sizes.front() = kPlaceSize;
    CTablePrintout table(dc, page, data, std::move(columns), 0.1);
    // The column fitting takes the texts of all rows at once, which is why they are collected
    // before the first one is printed.
    table.FitColumns(rows, sizes);
    table.Start(top, list.size());
    for (const std::vector<std::string> &cells : rows) {
        // Called once per entry; the row number it returns holds for all cells of that entry.
        const int row = table.NextRow();
        // A row with more texts than columns would take the last column's size for the extra ones
        // instead of reading past the end of sizes.
        for (std::size_t c = 0; c < cells.size(); ++c)
            table.Cell(row, static_cast<int>(c), sizes[std::min(c, sizes.size() - 1)], TF_CENTER, cells[c]);
    }
    table.Finish();
    layout.rowsFirst = table.RowsFirst();
    layout.rowsLater = table.RowsLater();
}

template<typename List>
std::vector<const RacerRecord *> Entries(const List &list)
{
    // The pointers refer into the list itself, so it has to outlive them unchanged. The snapshot's
    // lists do, as PrintCopy releases the snapshot only after the printout.
    std::vector<const RacerRecord *> entries;
    for (const RacerRecord &racer : list)
        entries.push_back(&racer);
    return entries;
}

// The place is just the position in the list, index 0 giving "1", so racers who are level still
// get different places.
std::string Place(std::size_t index) { return std::to_string(index + 1); }

std::string CarOrId(const RacerRecord &racer)
{
    // A racer with id 1234 and no car number appears as "ID=1234". PLACE prints the bare number
    // instead, having a column for the id.
    return racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo;
}

std::string Seconds(std::int64_t ticks, const PrintSnapshot &data, unsigned precision)
{
    // The cast keeps the fraction: 12500 ticks at 1000 per second are 12.5 seconds, where
    // whole-number division would give 12.
    return FormatElapsed(static_cast<double>(ticks) / data.ticksPerSecond, precision);
}

} // namespace

void CResultsPrinter::PrintPlace(CPrintDC &dc, CReportPage &page, bool all)
{
    const PrintSnapshot &data = *m_data;
    const std::vector<const RacerRecord *> list = Entries(data.racers);
    // The lag of each row is measured against the first entry. An empty list gets a default
    // record, which is never used because no row is built then.
    const RacerRecord leader = list.empty() ? RacerRecord() : *list.front();
    PrintStandings(
        dc, page, data, m_strSession, "PLACE", 0.0,
        {{"Place", 0.5}, {"No.", 0.5}, {"Name", 1.5}, {"Trns ID", 1.0}, {"Laps", 0.75},
         {"Lag", 1.0}, {"Scored Time", 1.0}, {"Total Time", 1.0}},
        list, all,
        [&](std::size_t i, const RacerRecord &racer) {
            // The captures by reference are sound because PrintStandings calls this only before it
            // returns, while leader and data still exist.
            const std::string lag = LagText(leader, racer, 3, "%lli Laps", data.ticksPerSecond);
            // The texts go into the columns by position, so their order has to match the eight
            // headings above. The scored time follows the snapshot's precision; the total time is
            // given a fixed 3.
            return std::vector<std::string>{Place(i), racer.m_carNo, RacerName(racer), std::to_string(racer.m_txId),
                                            ShownLapsText(racer, data.countFirstCross), lag,
                                            Seconds(racer.m_lapTimeSum, data, data.precision),
                                            Seconds(racer.m_totalTime, data, 3)};
        },
        m_layout);
}

void CResultsPrinter::PrintQualify(CPrintDC &dc, CReportPage &page, bool all)
{
    // Nothing is sorted here: the places come from the order of sortedRacers in the snapshot, so
    // that list has to arrive in qualifying order.
    const PrintSnapshot &data = *m_data;
    PrintStandings(dc, page, data, m_strSession, "QUALIFY", 0.5,
                   {{"Place", 0.75}, {"No.", 1.0}, {"Name", 2.5}, {"Fast Lap", 1.0}, {"Fast Time", 1.0}},
                   Entries(data.sortedRacers), all,
                   [&](std::size_t i, const RacerRecord &racer) {
                       return std::vector<std::string>{Place(i), CarOrId(racer), RacerName(racer),
                                                       std::to_string(racer.m_bestLapNo),
                                                       Seconds(racer.m_bestLap, data, 3)};
                   },
                   m_layout);
}

void CResultsPrinter::PrintPlaceOverall(CPrintDC &dc, CReportPage &page, bool all)
{
    const PrintSnapshot &data = *m_data;
    PrintStandings(dc, page, data, m_strSession, data.sortByMisc ? "PLACE - Sorted" : "PLACE - Overall",
                   0.5, {{"Place", 0.75}, {"No.", 1.0}, {"Name", 2.5}, {"Misc", 1.0}},
                   Entries(data.officialList), all,
                   [&](std::size_t i, const RacerRecord &racer) {
                       // An empty misc text shows as "---" here, while QUALIFY - Overall leaves
                       // its cell empty.
                       return std::vector<std::string>{Place(i), CarOrId(racer), RacerName(racer),
                                                       racer.m_misc.empty() ? "---" : racer.m_misc};
                   },
                   m_layout);
}

void CResultsPrinter::PrintQualifyOverall(CPrintDC &dc, CReportPage &page)
{
    // Both overall printouts walk officialList in its given order; sortByMisc changes only the
    // title and its position here, not the rows. Unlike PLACE - Overall, this one has no form that
    // lists every entry.
    const PrintSnapshot &data = *m_data;
    PrintStandings(dc, page, data, m_strSession,
                   data.sortByMisc ? "QUALIFY - Sorted" : "QUALIFY - Overall", data.sortByMisc ? 0.5 : 0.0,
                   {{"Place", 0.75}, {"No.", 1.0}, {"Name", 2.5}, {"Fast Lap", 1.0}, {"Fast Time", 1.0},
                    {"Misc", 1.0}},
                   Entries(data.officialList), false,
                   [&](std::size_t i, const RacerRecord &racer) {
                       // Six texts for six columns; a column added above needs its text at the
                       // same position here.
                       return std::vector<std::string>{Place(i), CarOrId(racer), RacerName(racer),
                                                       std::to_string(racer.m_bestLapNo),
                                                       Seconds(racer.m_bestLap, data, 3), racer.m_misc};
                   },
                   m_layout);
}
