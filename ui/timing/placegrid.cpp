#include "ui/timing/placegrid.h"

#include "core/crossingedits.h"
#include "core/placegridcells.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "resources/resourceids.h"
#include "ui/timing/gridimages.h"
#include "widgets/gridcolumnwidths.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr const char *kRaceWidthsKey = "TRacePlaceGrid";
constexpr const char *kQualifyWidthsKey = "TRaceQualifyPlaceGrid";
// Row heights from which the larger images fit.
constexpr int kRowHeightFor16 = 31;
constexpr int kRowHeightFor12 = 25;
// "Adjust", the race view's last column: the lap adjustment with the racer's note.
constexpr int kAdjustColumn = 8;

// The widest value each column of a view is to show at once, so that a first start does not
// cut them at the width of their headings.
const std::vector<std::string> kRaceSamples = {
    "000", "0000", "Firstname Last", "0000000", "000*", "-00 Laps", "00:00.000", "00:00.000",
    "-000"};
const std::vector<std::string> kQualifySamples = {
    "000", "0000", "Firstname Last", "0000000", "000*", "000", "00:00.000", "00:00.000"};

} // namespace

TimingPlaceGrid::TimingPlaceGrid(QWidget *parent, CGridOwner *owner, CRaceData &race,
                                 GridCellCallback raceCells, GridCellCallback qualifyCells,
                                 LPARAM cellsParam)
    : m_grid(new CGridCtrl(parent)),
      m_race(race),
      m_raceCells(raceCells),
      m_qualifyCells(qualifyCells),
      m_cellsParam(cellsParam),
      m_images16(LoadGridImageList(IDB_GRID_IMAGES_16, 16)),
      m_images12(LoadGridImageList(IDB_GRID_IMAGES_12, 12)),
      m_images8(LoadGridImageList(IDB_GRID_IMAGES_8, 8))
{
    m_grid->setObjectName(QStringLiteral("id%1").arg(kGridId));
    m_grid->SetDlgCtrlID(kGridId);
    m_grid->SetOwner(owner);
    m_grid->SetImageList(&m_images16);
}

void TimingPlaceGrid::Setup(bool qualify)
{
    m_qualifyView = qualify;
    m_selectedRacer = 0;
    m_selectedRacerRow = 0;
    m_fittedRacers = -1;
    CGridCtrl &grid = *m_grid;
    grid.SetVirtualMode(true);
    grid.SetCellCallback(qualify ? m_qualifyCells : m_raceCells, m_cellsParam);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnCount(qualify ? kQualifyGridColumnCount : kPlaceGridColumnCount);
    if (grid.GetRowCount() < 1)
        grid.SetRowCount(1);
    grid.GetDefaultCell(false, false)->SetBackColor(kWhite);
    grid.SetGridBkColor(kWhite);
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(true);
    grid.SetHeadingSelectsRow(true);
    grid.SetListMode(true);
    grid.LimitSelectionToOneRow(true);
    grid.AllowRowResize(false);
    grid.AllowColumnHide(false);
    grid.SetDragDropAllowed(true);
    grid.AutoSizeRows();
    ChooseImages();
    // The stored widths are those of the view's own columns.
    if (LoadWidths(qualify) == 0) {
        grid.AutoSizeColumns();
        FitColumnsToSamples(grid, qualify ? kQualifySamples : kRaceSamples);
    }
    m_widths.Take(grid);
}

void TimingPlaceGrid::ChooseImages()
{
    const int rowHeight = m_grid->GetRowHeight(0);
    m_grid->SetImageList(rowHeight >= kRowHeightFor16   ? &m_images16
                         : rowHeight >= kRowHeightFor12 ? &m_images12
                                                        : &m_images8);
}

void TimingPlaceGrid::Clear()
{
    m_selectedRacer = 0;
    m_selectedRacerRow = 0;
    m_fittedRacers = -1;
    // The texts the columns were fitted to go with the rows: the next session's or file's
    // racers bring theirs.
    m_widths.GiveBack(*m_grid);
    m_grid->SetRowCount(1);
    m_grid->EnsureVisible(0, 0);
    m_grid->Refresh();
}

int TimingPlaceGrid::ShownRacers() const
{
    if (!m_qualifyView)
        return static_cast<int>(m_race.m_racers.GetCount());
    // The qualifying order shows a racer from his first valid crossing on.
    int shown = 0;
    for (const RacerRecord &racer : m_race.m_sortedRacers)
        shown += racer.m_validCrossings > 0 ? 1 : 0;
    return shown;
}

void TimingPlaceGrid::ResizeRows(int racers, int shown)
{
    // The grid grows in steps, so that it is not resized for every new racer.
    if (racers > m_grid->GetRowCount() - 1)
        m_grid->SetRowCount(racers + 10);
    // A racer new to the rows brings his texts; the others' do not change with a crossing.
    if (shown != m_fittedRacers) {
        m_fittedRacers = shown;
        FitTexts();
    }
    m_grid->Refresh();
}

bool TimingPlaceGrid::FitTexts()
{
    // Every column: names, car numbers and notes have no bound, and neither have the times (a
    // lag past a minute, a race past an hour).
    std::vector<int> columns(static_cast<std::size_t>(m_grid->GetColumnCount()));
    std::iota(columns.begin(), columns.end(), 0);
    std::vector<std::vector<std::string>> texts(columns.size());
    {
        // One hold for every racer's texts: the reader scores on meanwhile.
        std::lock_guard lock(m_race.Mutex());
        for (int row = 1; row < m_grid->GetRowCount(); ++row)
            for (std::size_t i = 0; i < columns.size(); ++i)
                texts[i].push_back(m_qualifyView ? QualifyViewCell(m_race, row, columns[i]).text
                                                 : RaceViewCell(m_race, row, columns[i]).text);
    }
    // The room they get is this session's: the operator's widths are what is kept.
    bool widened = false;
    m_widths.Give(*m_grid, [&] {
        for (std::size_t i = 0; i < columns.size(); ++i)
            widened = WidenColumnToTexts(*m_grid, columns[i], texts[i]) || widened;
    });
    return widened;
}

int TimingPlaceGrid::WidthBesideThePanes() const
{
    int width = WidthForAllColumns(*m_grid);
    if (!m_qualifyView && m_grid->GetColumnCount() > kAdjustColumn) {
        const std::vector<int> own = m_widths.Widths(*m_grid);
        width -= std::max(m_grid->GetColumnWidth(kAdjustColumn) - own[kAdjustColumn], 0);
    }
    return width;
}

void TimingPlaceGrid::SaveWidths(bool qualify)
{
    SaveGridColumnWidths(m_widths.Widths(*m_grid), qualify ? kQualifyWidthsKey : kRaceWidthsKey);
}

int TimingPlaceGrid::LoadWidths(bool qualify)
{
    return LoadGridColumnWidths(*m_grid, qualify ? kQualifyWidthsKey : kRaceWidthsKey);
}

std::int32_t TimingPlaceGrid::RacerAt(int row) const
{
    const CRaceData &race = m_race;
    // A row shows a racer exactly when its "Place" cell is not empty.
    const PlaceGridCell place = m_qualifyView ? QualifyViewCell(race, row, 0)
                                              : RaceViewCell(race, row, 0);
    if (row < 1 || place.text.empty())
        return 0;
    const std::size_t index = static_cast<std::size_t>(row - 1);
    return m_qualifyView ? race.m_sortedRacers[index].m_txId : race.m_racers[index].m_txId;
}

int TimingPlaceGrid::SelectedRow() const
{
    const CellRange range = m_grid->GetSelectedCellRange();
    return range.GetMinRow() > 0 && range.GetMinRow() == range.GetMaxRow() ? range.GetMinRow() : 0;
}

void TimingPlaceGrid::SetSelection(const CellRange &range)
{
    m_selection = range;
    const int row = range.GetMinRow() == range.GetMaxRow() ? range.GetMinRow() : 0;
    std::lock_guard lock(m_race.Mutex());
    m_selectionRacer = RacerAt(row);
}

void TimingPlaceGrid::NoteRacerAt(int row)
{
    m_selectedRacer = RacerAt(row);
    m_selectedRacerRow = row;
}

void TimingPlaceGrid::NoteSelectedRacer()
{
    const int row = SelectedRow();
    if (row != m_selectedRacerRow)
        NoteRacerAt(row);
}

int TimingPlaceGrid::SelectedRacerRow() const
{
    return m_selectedRacer != 0 ? PlaceGridRowOf(m_race, m_selectedRacer) : 0;
}

void TimingPlaceGrid::KeepRacerSelected(int row)
{
    const int selected = SelectedRow();
    if (row < 1 || selected == 0 || selected == row)
        return;
    CGridCtrl &grid = *m_grid;
    grid.SelectCells(row, 1, row, grid.GetColumnCount() - 1, true);
    m_selectedRacerRow = row;
    const CellId focus = grid.GetFocusCell();
    if (focus.row == selected)
        grid.SetFocusCell(row, focus.col);
}
