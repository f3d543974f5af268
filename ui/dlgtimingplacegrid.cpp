// The place grid: the standings of the race view, or the qualifying order. The grid holds no
// data; its cells come from the callback of the view (dlgtimingplacecells.cpp).

#include "ui/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/placegridcells.h"

#include <mutex>

void CDlgTiming::SetupPlaceGrid()
{
    CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    const bool qualify = race.m_bQualify != 0;
    m_gridPlace->SetVirtualMode(true);
    m_gridPlace->SetCellCallback(qualify ? &CDlgTiming::QualifyGridCallback
                                         : &CDlgTiming::PlaceGridCallback,
                                 reinterpret_cast<LPARAM>(this));
    m_gridPlace->SetFixedRowCount(1);
    m_gridPlace->SetFixedColumnCount(1);
    m_gridPlace->SetColumnCount(qualify ? kQualifyGridColumnCount : kPlaceGridColumnCount);
    if (m_gridPlace->GetRowCount() < 1)
        m_gridPlace->SetRowCount(1);
    const int stored = qualify ? LoadQualifyGridWidths() : LoadPlaceGridWidths();
    if (stored == 0)
        m_gridPlace->AutoSizeColumns();
}

void CDlgTiming::ClearPlaceGrid()
{
    m_gridPlace->SetRowCount(1);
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
