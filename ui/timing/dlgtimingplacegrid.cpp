// The place grid: the standings of the race view, or the qualifying order. The grid holds no
// data; its cells come from the callback of the view (dlgtimingplacecells.cpp).

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/panesplitter.h"
#include "ui/timing/placegrid.h"
#include "widgets/colortabctrl.h"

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
    int shown = 0;
    int racerRow = 0;
    {
        CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        racers = static_cast<int>(race.m_racers.GetCount());
        shown = m_places->ShownRacers();
        racerRow = m_places->SelectedRacerRow();
    }
    // The room of the place grid's columns, once their texts are fitted: a column widened, or
    // the crossings' names beside them (which the crossings keep in view).
    m_places->ResizeRows(racers, shown);
    GivePlaceGridItsColumns();
    // The highlight stays on the racer the operator chose, whose crossings the single pane
    // shows, wherever the new standings put him.
    m_places->KeepRacerSelected(racerRow);
}

void CDlgTiming::FitPlaceGridTexts()
{
    m_places->FitTexts();
    // A name corrected shows, whole, beside its crossings too (in the rows of both panes that
    // are drawn already), and the two sides share the page again for it.
    GivePlaceGridItsColumns();
    m_places->Grid()->Refresh();
    m_pAllPane->Grid()->Refresh();
    m_pSinglePane->Grid()->Refresh();
}

// The standings and the crossings share the page by what their columns need. The crossings
// keep what a crossing is told by, its index, car, name and transponder, whole: the place
// grid scrolls sideways before it takes that. A note is one session's text: its room stays
// inside the place grid.
void CDlgTiming::GivePlaceGridItsColumns()
{
    if (!m_pAllPane)
        return; // the page is being made: its first layout places the splitter
    m_pAllPane->FitNames();
    const int paneFrame = m_paneTabs->width() - m_paneTabs->GetDisplayArea().width();
    m_splitter->FitColumns({m_places->WidthBesideThePanes(), paneFrame + m_pAllPane->WidthForIdentity(),
                            paneFrame + m_pAllPane->WidthForAllColumns()});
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
