// The lap chart (for every lap of the leader, the cars in the order they passed the line during
// that lap) and the race order by lap (for every lap, the cars in the order they completed it):
// columns of car numbers gathered first, then printed 24 laps to a page.

#include "print/resultsprinter.h"

#include "platform/cformat.h"
#include "print/printdc.h"
#include "print/printoutframe.h"
#include "print/printsnapshot.h"
#include "print/reportflags.h"
#include "print/reportpage.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kLapsPerPage = 24;
// One column more than the laps: column 0 holds the position numbers, columns 1 to 24 the laps.
constexpr int kGridColumns = kLapsPerPage + 1;
constexpr int kCellSize = 10;

using Column = std::vector<std::string>;

// Equal columns without heading, frame or column lines, a rule under every row.
std::unique_ptr<ReportTableSpec> PrintRuledGrid(CReportPage &page, double top, int columns, int rows,
                                                double right, int penWidth)
{
    auto spec = std::make_unique<ReportTableSpec>();
    spec->m_bInches = 1;
    spec->m_bNoHeading = 1;
    spec->m_bFrame = 0;
    spec->m_bColumnLines = 0;
    spec->m_rowGroup = 1;
    spec->m_pointSize = 8;
    spec->m_penWidth = penWidth;
    spec->m_columns = columns;
    spec->m_rows = rows;
    spec->m_top = top;
    spec->m_right = right;
    page.PrintTable(spec.get());
    return spec;
}

// What differs between the two printouts: the title, the heading of a column counted from 0, and
// whether the footer goes on every page or once below the last grid.
struct ChartPrintout
{
    const char *title;
    std::function<std::string(std::size_t column)> lapLabel;
    bool footerOnEveryPage;
};

// Prints the gathered columns in blocks of 24 laps. It measures one row first, works out how many
// rows fit, then fills page after page; the row count stays the same for all of them.
void PrintColumns(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data, const std::string &session,
                  const ChartPrintout &chart, const std::vector<Column> &columns,
                  CResultsPrinter::Layout &layout)
{
    dc.StartPage();
    const double top = DrawChartFrame(page, data, session, chart.title);
    double right = 8.0;
    std::unique_ptr<ReportTableSpec> grid;
    // A trial table of one cell finds a right edge the page accepts. A bottom of 0 counts as not
    // printed, and the edge then moves in by half an inch: 8.0, 7.5, 7.0 and so on, for at most 18
    // tries.
    for (int attempt = 0;; ++attempt) {
        grid = PrintRuledGrid(page, top, 1, 1, right, 1);
        if (grid->m_bottom != 0.0 || attempt > 16)
            break;
        right -= 0.5;
    }
    const double rowHeight = grid->m_bottom - top;
    // One row height and 0.7 inch are held back from the space below the top. With a printable
    // height of 10.5, a top of 1.3 and rows of 0.2 inch, 8.3 / 0.2 gives 41 rows. If no trial
    // table printed, the height is not positive and there are no rows.
    const int rows = rowHeight > 0.0
        ? static_cast<int>((PageHeightInches(dc) - rowHeight - top - 0.7) / rowHeight)
        : 0;
    // Row 0 carries the lap labels, so 41 rows hold 40 positions.
    layout.rowsFirst = layout.rowsLater = std::max(rows - 1, 0);
    grid = PrintRuledGrid(page, top, kGridColumns, rows, right, 0);

    std::size_t longest = 0;
    for (const Column &column : columns)
        longest = std::max(longest, column.size());
    bool firstBlock = true;
    // Each pass prints all laps for one range of positions. With 60 laps, 40 positions to a page
    // and a longest column of 50, the first pass fills three pages with positions 1 to 40 and the
    // second three more from 41 on.
    for (std::size_t offset = 0;;) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int gridColumn = static_cast<int>(k % kLapsPerPage) + 1;
            if (k % kLapsPerPage == 0) {
                if (dc.GivenUp())
                    return;
                // The first block uses the page already opened for the trial table; a new page
                // here would leave that one without laps.
                if (!firstBlock) {
                    dc.EndPage();
                    dc.StartPage();
                    grid = PrintRuledGrid(page, DrawChartFrame(page, data, session, chart.title),
                                          kGridColumns, rows, right, 0);
                }
                firstBlock = false;
                // The numbers run on across passes: with an offset of 40, row 1 is labelled 41.
                for (int row = 1; row < rows; ++row)
                    page.PrintCell(grid.get(), row, 0, kCellSize, TF_CENTER, std::to_string(row + offset));
                if (chart.footerOnEveryPage)
                    PrintFooter(page, data, grid->m_bottom);
            }
            page.PrintCell(grid.get(), 0, gridColumn, kCellSize, TF_CENTER, chart.lapLabel(k));
            const Column &texts = columns[k];
            // A column shorter than the page leaves its remaining cells blank.
            for (std::size_t row = 1, index = offset; row < static_cast<std::size_t>(rows) && index < texts.size();
                 ++row, ++index)
                page.PrintCell(grid.get(), static_cast<int>(row), gridColumn, kCellSize, TF_CENTER, texts[index]);
        }
        // Positions that did not fit go on further pages, for every lap; a grid without room
        // for a position never gets there.
        if (rows < 2 || longest <= offset + static_cast<std::size_t>(rows - 1))
            break;
        offset += static_cast<std::size_t>(rows - 1);
    }
    if (!chart.footerOnEveryPage)
        PrintFooter(page, data, grid->m_bottom);
    dc.EndPage();
}

} // namespace

// Each counted crossing flagged in leadsLap opens a column, and the counted crossings from there
// to the next such one are added to it in the order of data.crossings.
void CResultsPrinter::PrintLapChart(CPrintDC &dc, CReportPage &page)
{
    const PrintSnapshot &data = *m_data;
    std::vector<Column> columns;
    std::size_t current = 0;
    bool haveCurrent = false;
    for (std::size_t i = 0; i < data.crossings.size() && !dc.GivenUp(); ++i) {
        const CrossingRecord &crossing = data.crossings[i];
        if (!crossing.m_bCounted)
            continue;
        if (i < data.leadsLap.size() && data.leadsLap[i]) {
            columns.emplace_back();
            // The column index comes from the leader's lap, not from the number of columns: lap 3
            // selects index 2. Lap 0 has no index, so haveCurrent turns false and guards the
            // subtraction.
            current = crossing.m_lap - 1;
            haveCurrent = crossing.m_lap >= 1;
        }
        // A crossing before the first leader's, or after a gap in the leaders' laps, has no column.
        if (!haveCurrent || current >= columns.size())
            continue;
        const RacerRecord *racer = data.FindRacer(crossing.m_txId);
        columns[current].push_back(racer && !racer->m_carNo.empty() ? racer->m_carNo
                                                                    : FormatC("#%i", crossing.m_txId));
    }
    // The first column is headed 1 when the first crossing counts as a lap, and 0 when it does
    // not.
    const bool countFirst = data.countFirstCross;
    PrintColumns(dc, page, data, m_strSession,
                 {"Lap Chart", [countFirst](std::size_t k) { return std::to_string(countFirst ? k + 1 : k); }, false},
                 columns, m_layout);
}

// Files each counted crossing under the car's own lap, with as many columns as the first racer in
// the list has completed laps. If the first crossing is not a lap, 5 recorded laps make 4 columns,
// and a crossing with lap 2 goes into the first.
void CResultsPrinter::PrintRaceOrder(CPrintDC &dc, CReportPage &page)
{
    const PrintSnapshot &data = *m_data;
    std::size_t laps = 0;
    if (!data.racers.IsEmpty()) {
        const std::uint32_t leaderLaps = data.racers[0].m_laps;
        laps = data.countFirstCross || leaderLaps == 0 ? leaderLaps : leaderLaps - 1;
    }
    std::vector<Column> columns(laps);
    const std::size_t racers = data.racers.GetCount();
    for (const CrossingRecord &crossing : data.crossings) {
        if (dc.GivenUp())
            return;
        if (!crossing.m_bCounted)
            continue;
        const std::size_t lap = data.countFirstCross ? crossing.m_lap : crossing.m_lap - 1;
        // Lap 0 is refused because the subtraction above cannot give it a column. Laps beyond the
        // first racer's are dropped, and no column grows longer than the number of racers.
        if (crossing.m_lap == 0 || lap < 1 || lap > laps || columns[lap - 1].size() >= racers)
            continue;
        const RacerRecord *racer = data.FindRacer(crossing.m_txId);
        const RacerRecord nobody;
        const RacerRecord &shown = racer ? *racer : nobody;
        columns[lap - 1].push_back(shown.m_carNo.empty() ? FormatC("#%i", shown.m_txId) : shown.m_carNo);
    }
    PrintColumns(dc, page, data, m_strSession,
                 {"Race Order by Lap", [](std::size_t k) { return std::to_string(k + 1); }, true},
                 columns, m_layout);
}
