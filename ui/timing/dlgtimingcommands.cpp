// The Timing page's commands that open windows of their own or act on a racer: the line-up,
// the transponder check, the statistics, adding a driver and assigning a place.

#include "ui/timing/dlgtiming.h"

#include "backoffice/dialogs/dlgassignracer.h"
#include "backoffice/dialogs/dlgquickadd.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "links/viewerfeed.h"
#include "ui/core/pagehost.h"
#include "ui/core/quickadd.h"
#include "ui/dialogs/dlgstatistics.h"
#include "ui/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"

#include <mutex>

namespace {

// Assign on the place grid's selected row (a single row whose first cell shows a racer): the
// Assign dialog for the racer of that row of the view's list, then the grids that show his
// names redrawn and the running order sent to the viewers. False when the row shows none.
bool AssignRacerOfRow(QWidget *page, TimingPlaceGrid &places, bool qualifying, CGridCtrl &allGrid,
                      CGridCtrl &resultsGrid, ViewerFeed &viewers)
{
    const CellRange &selection = places.Selection();
    const int row = selection.GetMinRow();
    if (row < 1 || selection.GetMaxRow() != row || places.Grid()->GetItemText(row, 0).isEmpty())
        return false;
    CRaceData &race = TheRaceData();
    std::int32_t txId = 0;
    {
        std::lock_guard lock(race.Mutex());
        const auto index = static_cast<std::size_t>(row - 1);
        if (qualifying && index < race.m_sortedRacers.GetSize())
            txId = race.m_sortedRacers[index].m_txId;
        else if (!qualifying && index < race.m_racers.GetCount())
            txId = race.m_racers[index].m_txId;
    }
    RunAssignRacer(txId, page);
    places.Grid()->Refresh();
    allGrid.Refresh();
    if (!race.m_bTiming)
        resultsGrid.Refresh();
    viewers.SendRunningOrder(true, 0);
    return true;
}

} // namespace

void CDlgTiming::ShowLineupWindow(bool) {}

void CDlgTiming::WriteLiveRaceData() {}

void CDlgTiming::ShowTransponderCheck(bool reset)
{
    if (m_pTransponderCheck && reset)
        m_pTransponderCheck->FillGrids(true);
}

void CDlgTiming::ShowStatistics()
{
    if (!m_pStatistics)
        m_pStatistics = new CDlgStatistics;
    m_pStatistics->show();
    m_pStatistics->raise();
    m_pStatistics->update();
}

void CDlgTiming::OnDecoderErrors()
{
    if (m_pStatistics)
        m_pStatistics->UpdateCounters();
}

void CDlgTiming::OnAddDriver()
{
    CRaceData &race = TheRaceData();
    CDlgQuickAdd dialog(race, this);
    if (dialog.exec() != QDialog::Accepted || dialog.m_chosenIndex < 0)
        return;
    std::int32_t txId = 0;
    const AddDriverOutcome outcome =
        AddDriverCrossing(race, dialog.m_chosenIndex, m_pAllPane->m_selection.GetMinRow(), txId);
    if (outcome == AddDriverOutcome::NoSuchEntry || outcome == AddDriverOutcome::EmptyLog)
        return;
    race.Rescore(false);
    RebuildQualifyingOrder();
    ResizePlaceGridRows();
    m_pSinglePane->FillRacerCrossings();
    // The place-grid row of the racer the single pane shows, in the list the view follows.
    int place = -1;
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        if (race.m_bQualify)
            place = race.FindSortedIndex(racer, m_pSinglePane->m_selectedTx);
        else if (const POSITION position = race.m_racers.FindPosition(m_pSinglePane->m_selectedTx))
            place = race.m_racers.IndexOf(position);
    }
    if (place >= 0)
        m_places->Grid()->SetSelectedRange(
            CellRange(place + 1, 1, place + 1, m_places->Grid()->GetColumnCount() - 1), true);
    m_pAllPane->Refill();
    UpdateScoreboardOnce();
    m_host.Viewers().SendRunningOrder(true, 0);
    m_rmonFeed.SendRMonitorQualInfoAll(0);
    m_rmonFeed.SendRMonitorRaceInfoAll(0);
}

void CDlgTiming::OnPlaceAssign()
{
    AssignRacerOfRow(this, *m_places, false, *m_pAllPane->Grid(), *m_pResultsPane->Grid(), m_host.Viewers());
}

void CDlgTiming::OnQualifyAssign()
{
    AssignRacerOfRow(this, *m_places, true, *m_pAllPane->Grid(), *m_pResultsPane->Grid(), m_host.Viewers());
}
