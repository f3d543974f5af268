// The place grid: the standings of the race view, or the qualifying order. The grid holds no
// data; its cells come from the callback of the view (dlgtimingplacecells.cpp).

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "ui/core/placegridcells.h"

#include <mutex>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Row heights from which the larger images fit.
constexpr int kRowHeightFor16 = 31;
constexpr int kRowHeightFor12 = 25;

} // namespace

void CDlgTiming::SetupPlaceGrid()
{
    CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    m_bQualifyView = race.m_bQualify != 0;
    CGridCtrl &grid = *m_gridPlace;
    grid.SetVirtualMode(true);
    grid.SetCellCallback(m_bQualifyView ? &CDlgTiming::QualifyGridCallback
                                        : &CDlgTiming::PlaceGridCallback,
                         reinterpret_cast<LPARAM>(this));
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnCount(m_bQualifyView ? kQualifyGridColumnCount : kPlaceGridColumnCount);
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
    const int rowHeight = grid.GetRowHeight(0);
    grid.SetImageList(rowHeight >= kRowHeightFor16   ? &m_images16
                      : rowHeight >= kRowHeightFor12 ? &m_images12
                                                     : &m_images8);
    // The stored widths are those of the view's own columns.
    const int stored = m_bQualifyView ? LoadQualifyGridWidths() : LoadPlaceGridWidths();
    if (stored == 0)
        grid.AutoSizeColumns();
}

void CDlgTiming::ClearPlaceGrid()
{
    m_gridPlace->SetRowCount(1);
    m_gridPlace->EnsureVisible(0, 0);
    m_gridPlace->Refresh();
}

void CDlgTiming::ResizePlaceGridRows()
{
    int racers = 0;
    {
        CRaceData &race = TheRaceData();
        std::lock_guard lock(race.Mutex());
        racers = static_cast<int>(race.m_racers.GetCount());
    }
    // The grid grows in steps, so that it is not resized for every new racer.
    if (racers > m_gridPlace->GetRowCount() - 1)
        m_gridPlace->SetRowCount(racers + 10);
    m_gridPlace->Refresh();
}
