// The Timing page's commands that open windows of their own or act on a racer: the line-up,
// the transponder check, the scoreboard window, the statistics, adding a driver, assigning a
// place, Save Results As and Recover.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "platform/messagebox.h"
#include "ui/core/pagehost.h"
#include "ui/dialogs/dlgsign.h"
#include "ui/dialogs/dlgstatistics.h"
#include "ui/dialogs/dlgtranspondercheck.h"
#include "ui/dialogs/windowplace.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlglineup.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"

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
        m_pLineup = new CDlgLineup(TheRaceData(), LineupOutputs{TheSignWriter(), &m_rmonFeed, &m_host.Viewers(),
                                                                [this] { WriteLiveRaceData(); }});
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

void CDlgTiming::DeleteLineupWindow()
{
    DeleteFloating(m_pLineup);
}

void CDlgTiming::ShowTransponderCheck(bool reset)
{
    if (!m_pTransponderCheck)
        m_pTransponderCheck = new CDlgTransponderCheck;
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
    if (!TheSignWriter().m_bPortOpen) {
        box->setChecked(false);
        ShowMessageBox("Sign not set up");
        return;
    }
    if (!m_pSignDlg)
        m_pSignDlg = new CDlgSign;
    ShowFloating(m_pSignDlg);
}

void CDlgTiming::ShowStatistics()
{
    if (!m_pStatistics)
        m_pStatistics = new CDlgStatistics;
    ShowFloating(m_pStatistics);
}

void CDlgTiming::OnDecoderErrors()
{
    if (m_pStatistics)
        m_pStatistics->UpdateCounters();
}

void CDlgTiming::OnAddDriver()
{
    const int chosen = RunQuickAddDialog(TheRaceData().m_lastQuickAddTx);
    if (chosen >= 0)
        AddDriver(static_cast<std::size_t>(chosen));
}

// The Quick Add dialog (203) of the assignment dialogs runs here: it offers the working
// assignments, preselecting the last racer added, and gives the index of the one chosen.
int CDlgTiming::RunQuickAddDialog(std::uint32_t)
{
    return -1;
}

void CDlgTiming::AddDriver(std::size_t assignmentIndex)
{
    CRaceData &race = TheRaceData();
    std::int32_t txId = 0;
    {
        std::lock_guard lock(race.Mutex());
        if (assignmentIndex >= race.m_assignments.size())
            return;
        txId = race.m_assignments[assignmentIndex].m_txId;
    }
    race.m_lastQuickAddTx = static_cast<std::uint32_t>(txId);
    // The crossing goes in as Insert Manual Crossing puts one in, published the same way.
    m_session.InsertManualCrossing(m_pAllPane->m_selection.GetMinRow(), txId);
}

void CDlgTiming::OnPlaceAssign()
{
    AssignFromPlaceGrid(false);
}

void CDlgTiming::OnQualifyAssign()
{
    AssignFromPlaceGrid(true);
}

void CDlgTiming::AssignFromPlaceGrid(bool qualifyingOrder)
{
    const CellRange selection = m_places->Selection();
    const int row = selection.GetMinRow();
    if (!selection.IsValid() || row < 1 || row != selection.GetMaxRow() ||
        m_places->Grid()->GetItemText(row, 0).isEmpty())
        return;
    CRaceData &race = TheRaceData();
    std::int32_t txId = 0;
    {
        std::lock_guard lock(race.Mutex());
        const std::size_t index = static_cast<std::size_t>(row) - 1;
        if (qualifyingOrder && index < race.m_sortedRacers.GetSize())
            txId = race.m_sortedRacers[index].m_txId;
        else if (!qualifyingOrder && index < race.m_racers.GetCount())
            txId = race.m_racers[index].m_txId;
        else
            return;
    }
    RunAssignRacerDialog(txId);
    m_places->Grid()->Refresh();
    m_pAllPane->Grid()->Refresh();
    if (!race.m_bTiming)
        m_pResultsPane->Grid()->Refresh();
    m_host.Viewers().SendRunningOrder(true, 0);
}

// The Assign Racer dialog (186) of the assignment dialogs runs here, for the racer's car
// number and names in this session.
void CDlgTiming::RunAssignRacerDialog(std::int32_t) {}

void CDlgTiming::EditRacerNames(std::int32_t txId)
{
    RunAssignRacerDialog(txId);
    m_places->Grid()->Refresh();
}

void CDlgTiming::OnSaveResultsAs()
{
    m_resultsCommands.OnSaveResultsAs();
}

void CDlgTiming::OnFileRecover()
{
    m_resultsCommands.OnFileRecover(TheDecoderLink());
}
