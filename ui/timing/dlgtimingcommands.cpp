// The Timing page's commands that open windows of their own or act on a racer: the line-up,
// the transponder check, the scoreboard window, the statistics, adding a driver, assigning a
// place, Save Results As and Recover.

#include "ui/timing/dlgtiming.h"

#include "ui/dialogs/dlgassignracer.h"
#include "ui/dialogs/dlgquickadd.h"
#include "core/pagehost.h"
#include "core/quickadd.h"
#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "outputs/sessionoutputs.h"
#include "platform/messagebox.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dialogs/dlgsign.h"
#include "ui/timing/dialogs/dlgstatistics.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlglineup.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"
#include "widgets/windowplace.h"

#include <mutex>

namespace {

// Assign on the place grid's selected row (a single row that showed a racer when it was
// selected): the Assign dialog for that racer, then the grids that show his names redrawn and
// the running order sent to the viewers. False when the row showed none.
bool AssignRacerOfRow(QWidget *page, CRaceData &race, TimingPlaceGrid &places,
                      CGridCtrl &allGrid, CGridCtrl &resultsGrid, ViewerFeed &viewers)
{
    // The racer the row showed when the selection was stored, in the view it was stored in.
    const std::int32_t txId = places.SelectionRacer();
    if (txId == 0)
        return false;
    RunAssignRacer(race, txId, page);
    places.Grid()->Refresh();
    allGrid.Refresh();
    if (!race.m_bTiming)
        resultsGrid.Refresh();
    viewers.SendRunningOrder(true, 0);
    return true;
}

} // namespace

#include <QPushButton>

#include <mutex>

namespace {

void ShowFloating(QWidget *window)
{
    window->show();
    window->raise();
    window->update();
}

// A floating window without a parent goes with the page; it is hidden first, so that the
// application never counts a window being destroyed as open.
template<typename Window>
void DeleteFloating(Window *&window)
{
    if (!window)
        return;
    window->hide();
    delete window;
    window = nullptr;
}

} // namespace

void CDlgTiming::ShowLineupWindow(bool rebuild)
{
    if (!m_pLineup)
        m_pLineup = new CDlgLineup(m_race, LineupOutputs{m_session.Sign(), m_outputs});
    if (const std::optional<QRect> place = StoredWindowPlace(CDlgLineup::kWindowKey)) {
        m_pLineup->setGeometry(*place);
        m_pLineup->update();
    }
    m_pLineup->update();
    if (rebuild)
        m_pLineup->Rebuild();
    ShowFloating(m_pLineup);
}

LineupWindowState CDlgTiming::LineupState() const
{
    if (!m_pLineup)
        return LineupWindowState::None;
    return m_pLineup->isVisible() ? LineupWindowState::Shown : LineupWindowState::Hidden;
}

void CDlgTiming::RefreshLineupWindow()
{
    if (m_pLineup && m_pLineup->isVisible())
        m_pLineup->RefreshRows();
}

void CDlgTiming::HideLineupWindow()
{
    // As its OK button closes it: the place and the column widths are kept.
    if (m_pLineup && m_pLineup->isVisible())
        m_pLineup->accept();
}

void CDlgTiming::DeleteLineupWindow()
{
    DeleteFloating(m_pLineup);
}

void CDlgTiming::ShowTransponderCheck(bool reset)
{
    if (!m_pTransponderCheck)
        m_pTransponderCheck = new CDlgTransponderCheck(m_race);
    if (reset) {
        m_pTransponderCheck->FillGrids(true);
        return;
    }
    ShowFloating(m_pTransponderCheck);
}

void CDlgTiming::OnIdCheck()
{
    ShowTransponderCheck(false);
    m_pTransponderCheck->RestoreWindowRect();
    m_pTransponderCheck->update();
}

void CDlgTiming::DeleteTransponderCheck()
{
    DeleteFloating(m_pTransponderCheck);
}

void CDlgTiming::OnScoreboard()
{
    QPushButton *box = m_clocks->Scoreboard();
    if (!box->isChecked()) {
        DeleteFloating(m_pSignDlg);
        return;
    }
    if (!m_session.Sign().IsOpen()) {
        box->setChecked(false);
        ShowMessageBox("Sign not set up");
        return;
    }
    if (!m_pSignDlg)
        m_pSignDlg = new CDlgSign(m_session.Sign(), m_race);
    ShowFloating(m_pSignDlg);
}

void CDlgTiming::ShowStatistics()
{
    if (!m_pStatistics)
        m_pStatistics = new CDlgStatistics(m_session.Link(), m_session.Engine(), m_race);
    ShowFloating(m_pStatistics);
}

void CDlgTiming::OnDecoderErrors()
{
    if (m_pStatistics)
        m_pStatistics->UpdateCounters();
}

void CDlgTiming::OnAddDriver()
{
    CRaceData &race = m_race;
    CDlgQuickAdd dialog(race, this);
    if (dialog.exec() != QDialog::Accepted || dialog.m_chosenIndex < 0)
        return;
    std::int32_t txId = 0;
    const AddDriverOutcome outcome =
        AddDriverCrossing(race, dialog.m_chosenIndex, m_pAllPane->m_selection.GetMinRow(), txId);
    if (outcome == AddDriverOutcome::NoSuchEntry || outcome == AddDriverOutcome::EmptyLog)
        return;
    race.Rescore(false);
    race.RebuildQualifyingOrder();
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
    m_outputs.Viewers().SendRunningOrder(true, 0);
    m_outputs.RMonitorFeed().SendRMonitorQualInfoAll(0);
    m_outputs.RMonitorFeed().SendRMonitorRaceInfoAll(0);
}

void CDlgTiming::OnPlaceAssign()
{
    if (AssignRacerOfRow(this, m_race, *m_places, *m_pAllPane->Grid(), *m_pResultsPane->Grid(),
                         m_outputs.Viewers()))
        FitPlaceGridTexts();
}

void CDlgTiming::OnQualifyAssign()
{
    if (AssignRacerOfRow(this, m_race, *m_places, *m_pAllPane->Grid(), *m_pResultsPane->Grid(),
                         m_outputs.Viewers()))
        FitPlaceGridTexts();
}

void CDlgTiming::EditRacerNames(std::int32_t txId)
{
    RunAssignRacer(m_race, txId, this);
    FitPlaceGridTexts();
}
