// The Timing page as the session's commands see it: the flag buttons forward to them, and what
// they show lands on the page's displays, grids, panes and windows.

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/gridtypes.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "widgets/colortabctrl.h"
#include "widgets/styledlabel.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Showing a window that is already visible does not bring it forward, hence the raise. The update
// only queues a repaint, which the event loop carries out later.
void ShowFlagWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->update();
}

} // namespace

void CDlgTiming::AutoDeleteCautionLaps() { m_sessionCommands.AutoDeleteCautionLaps(); }
void CDlgTiming::AutoDeleteRedFlagLaps() { m_sessionCommands.AutoDeleteRedFlagLaps(); }
void CDlgTiming::UpdateFlagButtons() { m_sessionCommands.UpdateFlagButtons(); }
void CDlgTiming::OnPassingsChanged() { m_sessionCommands.OnPassingsChanged(); }
void CDlgTiming::UpdateClockDisplay() { m_sessionCommands.UpdateClockDisplay(); }
void CDlgTiming::UpdateRaceClock() { m_sessionCommands.UpdateRaceClock(); }
void CDlgTiming::UpdateLapsToGo() { m_sessionCommands.UpdateLapsToGo(); }
void CDlgTiming::UpdateScoreboardOnce() { m_sessionCommands.UpdateScoreboardOnce(); }

void CDlgTiming::EnableResultsTab(bool enable)
{
    // Tab 2 is the results pane. If it is the current one when it is disabled, the page falls back
    // to tab 0, so that the operator is not left on a disabled tab.
    m_paneTabs->EnableTab(2, enable);
    if (!enable && m_paneTabs->GetCurSel() == 2)
        m_paneTabs->SelectTab(0);
}

void CDlgTiming::ForgetSingleRacer()
{
    // Zero stands for no racer. It is set before the fill, which takes no argument and so has to
    // find the choice in the pane.
    m_pSinglePane->m_selectedTx = 0;
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::ShowRacer(std::int32_t txId)
{
    // The same order as in ForgetSingleRacer: the choice first, then the fill that depends on it.
    m_pSinglePane->m_selectedTx = txId;
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::ShowNewSessionName(const std::string &className)
{
    // The typed title belonged to the session before, so it goes before the new class name is
    // shown.
    m_clocks->TitleEdit()->clear();
    m_clocks->ShowSessionName(className);
}

void CDlgTiming::SetUpGridsForNewSession()
{
    // Widths are saved before any grid is set up, because TimingPlaceGrid::Setup loads the stored
    // ones and would undo what the operator has dragged since. The race and qualifying views have
    // different columns and so separate stored widths; m_bQualify picks which set is written.
    if (m_race.m_bQualify)
        SaveQualifyGridWidths();
    else
        SavePlaceGridWidths();
    m_pAllPane->SaveColumnWidths();
    m_pSinglePane->SaveColumnWidths();
    m_pResultsPane->SaveColumnWidths();
    SetupPlaceGrid();
    m_pAllPane->SetupGrid(true);
    m_pSinglePane->SetupGrid();
}

void CDlgTiming::StartSessionTimer()
{
    // Ten ticks a second, each ending in OnSessionTick. Calling this while the timer runs restarts
    // the interval and does not add a second timer.
    SetTimer(kTimerSession, 100);
}

void CDlgTiming::StopSessionTimer()
{
    KillTimer(kTimerSession);
}

void CDlgTiming::RefreshTransponderCheck()
{
    // The window may not exist, and then there is nothing to refresh.
    if (m_pTransponderCheck)
        m_pTransponderCheck->Refresh();
}

void CDlgTiming::ShowEndWaiting(const std::string &text)
{
    // The label is made on the first call and reused from then on. The page is its parent and
    // deletes it.
    if (!m_endWaiting) {
        m_endWaiting = new QLabel(this);
        m_endWaiting->setObjectName(QStringLiteral("endWaiting"));
        m_endWaiting->setWordWrap(true);
        m_endWaiting->setAlignment(Qt::AlignCenter);
        m_endWaiting->setFrameShape(QFrame::Box);
        m_endWaiting->setMargin(12);
        m_endWaiting->setAutoFillBackground(true);
        m_endWaiting->setBackgroundRole(QPalette::ToolTipBase);
        m_endWaiting->setForegroundRole(QPalette::ToolTipText);
    }
    // An empty text ends the notice. The label is kept hidden for the next wait.
    if (text.empty()) {
        m_endWaiting->hide();
        return;
    }
    // It never shrinks while shown: what it uncovered would not be painted until the wait ends.
    const int shownHeight = m_endWaiting->isVisible() ? m_endWaiting->height() : 0;
    m_endWaiting->setText(QString::fromLatin1(text));
    // The page's width less 40, held between 200 and 520 pixels: a page 900 wide gives 520, one
    // 400 wide gives 360, and one 220 wide gives 200. The width is fixed before adjustSize,
    // because the height of wrapped text depends on it.
    m_endWaiting->setFixedWidth(std::clamp(width() - 40, 200, 520));
    m_endWaiting->adjustSize();
    m_endWaiting->resize(m_endWaiting->width(), std::max(m_endWaiting->height(), shownHeight));
    // Centred across, with a third of the spare height above: on a page 600 high, a label 90 high
    // starts at 170.
    m_endWaiting->move((this->width() - m_endWaiting->width()) / 2, (height() - m_endWaiting->height()) / 3);
    m_endWaiting->show();
    m_endWaiting->raise();
    // The window's thread waits for the decoder and runs no event loop meanwhile: painted now.
    m_endWaiting->repaint();
}

void CDlgTiming::RefillCrossings()
{
    m_pAllPane->Refill();
    // An edit after STOP rescored the official entries' figures too.
    m_pResultsPane->ShowOfficialChanges();
}

void CDlgTiming::ShowNewCrossings()
{
    // Nothing is drawn while another page is in front, so whatever brings this page back must
    // bring its grids up to date itself.
    if (!m_host.IsPageShown(PageHost::kTimingPage))
        return;
    m_pAllPane->ShowNewCrossings();
    m_pSinglePane->FollowLatest();
    ResizePlaceGridRows();
}

void CDlgTiming::Redraw()
{
    update();
    // The search is recursive, so widgets nested inside the panes are included. Each update only
    // queues a repaint, and several for one widget merge into one.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void CDlgTiming::ShowLaps(const std::string &laps)
{
    m_clocks->ShowLaps(laps);
}

void CDlgTiming::ShowLapOffset(const std::string &offset)
{
    m_clocks->ShowLapOffset(offset);
}

void CDlgTiming::ShowElapsed(const std::string &total, const std::string &green)
{
    m_clocks->ShowElapsed(total, green);
}

void CDlgTiming::ShowTimeRemaining(const std::string &text, ClockBackground background)
{
    m_clocks->ShowTimeRemaining(text, background);
}

void CDlgTiming::ShowTimeRemainingStopped()
{
    // Only the background changes; the last text shown stays readable.
    m_clocks->TimeRemaining()->SetBkColor(GetSystemColor(SystemColor::ButtonFace));
}

void CDlgTiming::ShowNoClocks()
{
    m_clocks->ShowNoClocks();
}

void CDlgTiming::ShowLastLapWindow()
{
    // Two to go gives way to the last lap, so its window is hidden first. ShowTwoToGoWindow does
    // not touch this one.
    m_pTwoToGoWnd->hide();
    m_pLastLapWnd->Activate();
    ShowFlagWindow(m_pLastLapWnd);
}

void CDlgTiming::ShowTwoToGoWindow()
{
    m_pTwoToGoWnd->Activate();
    ShowFlagWindow(m_pTwoToGoWnd);
}

void CDlgTiming::HideLastLapWindow()
{
    m_pLastLapWnd->hide();
}

void CDlgTiming::HideTwoToGoWindow()
{
    m_pTwoToGoWnd->hide();
}

void CDlgTiming::HideFlagWindows()
{
    // Hiding a window that is already hidden does nothing, so this may be called in any state.
    HideLastLapWindow();
    HideTwoToGoWindow();
}
