// The place grid: the standings of the race view, or the qualifying order. The grid holds no
// data; its cells come from the callback of the view (dlgtimingplacecells.cpp).

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/panesplitter.h"
#include "ui/timing/placegrid.h"
#include "widgets/gridcolumnwidths.h"

#include <mutex>

void CDlgTiming::SetupPlaceGrid()
{
    {
        CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        m_places->Setup(race.m_bQualify != 0);
    }
    GivePlaceGridItsColumns();
}

void CDlgTiming::ClearPlaceGrid()
{
    m_places->Clear();
}

void CDlgTiming::ResizePlaceGridRows()
{
    int racers = 0;
    int racerRow = 0;
    {
        CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        racers = static_cast<int>(race.m_racers.GetCount());
        racerRow = m_places->SelectedRacerRow();
    }
    // Standings that get their first racers (a session read from a file or recovered, whose
    // columns may hold the widths of an earlier run) are given their room as a new session's
    // are; later racers move the splitter only when they widen a column.
    const bool firstRacers = racers > 0 && m_places->Grid()->GetRowCount() <= 1;
    if (m_places->ResizeRows(racers) || firstRacers)
        GivePlaceGridItsColumns();
    // The highlight stays on the racer the operator chose, whose crossings the single pane
    // shows, wherever the new standings put him.
    m_places->KeepRacerSelected(racerRow);
}

void CDlgTiming::FitPlaceGridTexts()
{
    if (m_places->FitTexts())
        GivePlaceGridItsColumns();
    m_places->Grid()->Refresh();
    // A name corrected shows whole beside its crossings too.
    m_pAllPane->FitNames();
    m_pAllPane->Grid()->Refresh();
}

// The standings are the page's first view: when their columns have grown to the racers'
// texts, the splitter gives them the room before the panes (which scroll), and takes it back
// when the columns of the view shown need less.
void CDlgTiming::GivePlaceGridItsColumns()
{
    m_splitter->FitLeft(WidthForAllColumns(*m_places->Grid()));
}

void CDlgTiming::SavePlaceGridWidths()
{
    // The widths of the view shown, under that view's key: STOP in the qualifying view must not
    // give the race view the qualifying columns' widths.
    m_places->SaveWidths(m_places->ShowsQualifying());
}

int CDlgTiming::LoadPlaceGridWidths()
{
    return m_places->LoadWidths(false);
}

void CDlgTiming::SaveQualifyGridWidths()
{
    m_places->SaveWidths(true);
}

int CDlgTiming::LoadQualifyGridWidths()
{
    return m_places->LoadWidths(true);
}
