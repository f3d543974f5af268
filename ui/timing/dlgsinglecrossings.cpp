/*
 * Fills and draws a virtual grid with one racer's crossings from the shared race log, counter
 * markers included. The chosen racer goes from m_selectedTx into g_SingleTx when the pane is
 * filled, and the row index and the cell lookups work from g_SingleTx. Cells are made on request:
 * the grid calls back with a row, the row is looked up in an index of log positions, and the log
 * entry becomes the cell. The log and the index are read under the race-data mutex. The index is
 * rebuilt when the racer or the log size differs from the one it was built for, or when an entry
 * no longer matches.
 */
#include "ui/timing/dlgsinglecrossings.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "platform/controlnotify.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/timing/crossingcells.h"
#include "ui/timing/crossingpanehost.h"
#include "ui/timing/panegrid.h"
#include "widgets/gridcolumnwidths.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

std::atomic<std::int32_t> g_SingleTx{0};

namespace {

constexpr const char *kWidthsKey = "TRaceSingleGrid";
// Counts the heading, row 0, so an empty pane has room for 9 crossings before it grows.
constexpr int kRows = 10;
// The widest text each column shows at once, as in the all-crossings pane.
const std::vector<std::string> kSamples = {"000-YS-B", "ID=00000", "Firstname Last", "0000000",
                                           "000", "00:00.000", "000.000", "255/100.0"};

// A counter marker belongs to whichever racer is shown, so it takes a row among his crossings.
bool IsEntryOf(const CrossingRecord &entry, std::int32_t txId)
{
    return entry.m_txId == txId || entry.m_txId == kCounterMarkerTx;
}

} // namespace

CDlgSingleCrossings::CDlgSingleCrossings(CrossingPaneHost &host, CRaceData &race, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_race(race),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_grid(AddPaneGrid(this, kDialogId, kGridId))
{
    // The variable outlives the pane, so a racer left in it by an earlier pane is dropped before
    // the grid gets its callback.
    g_SingleTx = 0;
    SetupGrid();
}

CDlgSingleCrossings::~CDlgSingleCrossings()
{
    SaveColumnWidths();
}

LRESULT CDlgSingleCrossings::OnMessage(std::uint32_t message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_PAGE_SHOWN: {
        const int tab = m_host.ShownPaneTab();
        if (tab == CrossingPaneHost::kAllTab)
            m_host.SetPrintPaneText("ALL");
        else if (tab == CrossingPaneHost::kSingleTab)
            m_host.SetPrintPaneText("SINGLE");
        // Filling starts again from m_selectedTx, which also catches up on crossings that
        // FollowLatest skipped while the pane was hidden during timing.
        FillRacerCrossings();
        return 0;
    }
    case WM_PAGE_HIDDEN: SaveColumnWidths(); return 0;
    default: return 0;
    }
}

void CDlgSingleCrossings::SetupGrid()
{
    CGridCtrl &grid = *m_grid;
    grid.SetVirtualMode(true);
    grid.SetCellCallback(&CDlgSingleCrossings::GridCallback, reinterpret_cast<LPARAM>(this));
    // A printout of the racer's crossings reads a copy of his rows, taken at once, and makes
    // its cells on the print job's thread.
    grid.SetPrintCellsCopy([this] {
        // The returned function holds the copy through its shared pointer and captures neither the
        // pane nor the race data.
        auto copy = std::make_shared<const SingleCrossingsCopy>(
            m_race, m_host.DecoderType(), m_grid->GetRowCount(),
            [this](int row) { return EntryOfRow(m_race, row); });
        return [copy](GridItem &item) { ApplyCrossingCell(item, copy->Cell(item.row, item.col)); };
    });
    grid.DeleteAllItems();
    grid.SetDragDropAllowed(true);
    SetUpWhiteTable(grid, kRows, kSingleCrossingsColumnCount);
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(true);
    grid.SetHeadingSelectsRow(true);
    grid.AllowRowResize(false);
    grid.AllowHiddenColumnUnhide(true);
    // Nothing stored: every column as wide as its heading and its widest text.
    if (LoadColumnWidths() < 1) {
        grid.AutoSizeColumns();
        FitColumnsToSamples(grid, kSamples);
    }
}

void CDlgSingleCrossings::ClearGrid()
{
    // No racer has number 0 here, so the next lookup for a chosen racer builds the index anew.
    m_indexedTx = 0;
    m_rows.clear();
    // FitRows never takes rows away, so a racer with fewer crossings needs the count put back here
    // first.
    m_grid->SetRowCount(kRows);
    m_grid->SetFocusCell(1, 1);
    m_grid->RedrawCell(1, 1);
    m_grid->EnsureVisible(1, 1);
    m_grid->Refresh();
}

void CDlgSingleCrossings::FillRacerCrossings()
{
    ClearGrid();
    g_SingleTx = m_selectedTx;
    FitRows();
    m_grid->Refresh();
}

void CDlgSingleCrossings::FollowLatest()
{
    const CRaceData &race = m_race;
    if (m_host.ShownPaneTab() != CrossingPaneHost::kSingleTab && race.m_bTiming)
        return;
    {
        std::lock_guard lock(race.Mutex());
        if (race.m_crossings.empty() || m_selectedTx == 0 || !race.m_racers.FindPosition(m_selectedTx))
            return;
    }
    // The lock above has ended by now, because FitRows takes the mutex itself.
    FitRows();
    if (!race.m_bScrollLock) {
        // Row n shows m_rows[n - 1], so the number of entries is also the row of the last one: 12
        // entries put the newest in row 12.
        const int newest = static_cast<int>(m_rows.size());
        m_grid->SetFocusCell(newest, 0);
        m_grid->RedrawCell(newest, 0);
        m_grid->EnsureVisible(newest, 0);
    }
    m_grid->Refresh();
}

void CDlgSingleCrossings::FitRows()
{
    // Counter markers take rows too, so the rows are counted from the racer's entries.
    std::size_t entries = 0;
    {
        const CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        if (!race.m_racers.FindPosition(g_SingleTx.load()))
            return;
        entries = IndexEntries(race);
    }
    // One row more than the entries, for the heading. With 10 rows, 8 entries change nothing,
    // while 10 entries make it 11.
    if (entries + 1 >= static_cast<std::size_t>(m_grid->GetRowCount()))
        m_grid->SetRowCount(static_cast<int>(entries) + 1);
}

// Walks the whole log once. For racer 5, a log of 5, 7, marker, 5 gives the positions 0, 2 and 3,
// shown in rows 1 to 3.
std::size_t CDlgSingleCrossings::IndexEntries(const CRaceData &race)
{
    const std::int32_t txId = g_SingleTx.load();
    const CrossingArray &log = race.m_crossings;
    m_rows.clear();
    if (txId != 0)
        for (std::size_t i = 0; i < log.size(); ++i)
            if (IsEntryOf(log[i], txId))
                m_rows.push_back({i, log[i].m_time});
    m_indexedTx = txId;
    m_indexedLogSize = log.size();
    return m_rows.size();
}

// The pointer leads into the log itself, so it must not be used after the mutex is released.
const CrossingRecord *CDlgSingleCrossings::EntryOfRow(const CRaceData &race, int row)
{
    const std::int32_t txId = g_SingleTx.load();
    const CrossingArray &log = race.m_crossings;
    if (txId == 0 || row < 1)
        return nullptr;
    // The stored position is checked against the log's present size, and the entry there against
    // the racer and the stored time, since an edit can put another entry in its place without
    // changing the size.
    const auto found = [&]() -> const CrossingRecord * {
        const auto at = static_cast<std::size_t>(row - 1);
        if (at >= m_rows.size() || m_rows[at].index >= log.size())
            return nullptr;
        const CrossingRecord &entry = log[m_rows[at].index];
        return IsEntryOf(entry, txId) && entry.m_time == m_rows[at].time ? &entry : nullptr;
    };
    if (m_indexedTx == txId && m_indexedLogSize == log.size()) {
        // Blank rows below the last entry end here, without another walk through the log.
        if (static_cast<std::size_t>(row) > m_rows.size())
            return nullptr;
        if (const CrossingRecord *entry = found())
            return entry;
    }
    // The racer, the log or an edit has moved the entries since they were found.
    IndexEntries(race);
    return found();
}

void CDlgSingleCrossings::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgSingleCrossings::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}

bool CDlgSingleCrossings::GridCallback(GridDispInfo *info, LPARAM param)
{
    auto *pane = reinterpret_cast<CDlgSingleCrossings *>(param);
    const CRaceData &race = pane->m_race;
    const int decoderType = pane->m_host.DecoderType();
    CrossingCell cell;
    {
        std::lock_guard lock(race.Mutex());
        const int row = info->item.row;
        const CrossingRecord *entry = row > 0 && pane ? pane->EntryOfRow(race, row) : nullptr;
        // The cell is made while the lock keeps the entry in place, and is handed to the grid
        // after the lock is released. Row 0 and blank rows come here with a null entry.
        cell = SingleCrossingsCell(race, entry, row, info->item.col, decoderType);
    }
    ApplyCrossingCell(info->item, cell);
    return true;
}
