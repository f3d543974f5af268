// The Timing page as the session's commands see it: the flag buttons forward to them, and what
// they show lands on the page's displays, grids, panes and windows.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/gridtypes.h"
#include "ui/core/pagehost.h"
#include "ui/dialogs/dlglastlap.h"
#include "ui/dialogs/dlgtranspondercheck.h"
#include "ui/dialogs/dlgtwotogo.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "widgets/colortabctrl.h"
#include "widgets/iconbutton.h"
#include "widgets/styledlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr COLORREF kTimeLeft = RGB(0, 255, 0);
constexpr COLORREF kTimeUp = RGB(255, 0, 0);

void ShowFlagWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->update();
}

} // namespace

void CDlgTiming::OnPreStart() { m_session.PreStart(); }
void CDlgTiming::OnStart() { m_session.Start(); }
void CDlgTiming::OnCaution() { m_session.Caution(); }
void CDlgTiming::OnCautionScore() { m_session.CautionScore(); }
void CDlgTiming::OnRedFlag() { m_session.RedFlag(); }
void CDlgTiming::OnFinish() { m_session.Finish(); }
void CDlgTiming::OnStop() { m_session.Stop(); }
void CDlgTiming::OnContinue() { m_session.Continue(); }
void CDlgTiming::AutoDeleteCautionLaps() { m_session.AutoDeleteCautionLaps(); }
void CDlgTiming::AutoDeleteRedFlagLaps() { m_session.AutoDeleteRedFlagLaps(); }
void CDlgTiming::UpdateFlagButtons() { m_session.UpdateFlagButtons(); }
void CDlgTiming::OnPassingsChanged() { m_session.OnPassingsChanged(); }
void CDlgTiming::UpdateClockDisplay() { m_session.UpdateClockDisplay(); }
void CDlgTiming::UpdateRaceClock() { m_session.UpdateRaceClock(); }
void CDlgTiming::UpdateLapsToGo() { m_session.UpdateLapsToGo(); }
void CDlgTiming::UpdateScoreboardOnce() { m_session.UpdateScoreboardOnce(); }

void CDlgTiming::ApplyCommandStates()
{
    const CommandStates states = m_session.States();
    const struct {
        SessionCommand command;
        QWidget *button;
    } buttons[] = {
        {SessionCommand::PreStart, m_btnPreStart},
        {SessionCommand::Start, m_btnStart},
        {SessionCommand::Caution, m_btnCaution},
        {SessionCommand::CautionScore, m_btnCautionScore},
        {SessionCommand::RedFlag, m_btnRedFlag},
        {SessionCommand::Finish, m_btnFinish},
        {SessionCommand::Stop, m_btnStop},
        {SessionCommand::Continue, m_btnContinue},
        {SessionCommand::Lineup, m_btnLineup},
        {SessionCommand::RefreshNetwork, m_btnRefreshNetwork},
    };
    for (const auto &entry : buttons)
        entry.button->setEnabled(IsEnabled(states, entry.command));
}

void CDlgTiming::EnableResultsTab(bool enable)
{
    m_paneTabs->EnableTab(2, enable);
    if (!enable && m_paneTabs->GetCurSel() == 2)
        m_paneTabs->SelectTab(0);
}

void CDlgTiming::ForgetSingleRacer()
{
    m_pSinglePane->m_selectedTx = 0;
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::ShowRacer(std::int32_t txId)
{
    m_pSinglePane->m_selectedTx = txId;
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::ShowNewSessionName(const std::string &className)
{
    m_editTitle->clear();
    m_lblSessionName->SetText(QString::fromLatin1(className));
}

void CDlgTiming::SetUpGridsForNewSession()
{
    if (TheRaceData().m_bQualify)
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
    SetTimer(kTimerSession, 100);
}

void CDlgTiming::StopSessionTimer()
{
    KillTimer(kTimerSession);
}

void CDlgTiming::ResetTransponderCheck()
{
    ShowTransponderCheck(true);
}

void CDlgTiming::RefreshTransponderCheck()
{
    if (m_pTransponderCheck)
        m_pTransponderCheck->Refresh();
}

void CDlgTiming::RefillCrossings()
{
    m_pAllPane->Refill();
}

void CDlgTiming::ShowNewCrossings()
{
    if (!m_host.IsPageShown(PageHost::kTimingPage))
        return;
    m_pAllPane->Refill();
    m_pSinglePane->FollowLatest();
    ResizePlaceGridRows();
}

void CDlgTiming::Redraw()
{
    update();
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}

void CDlgTiming::ShowLaps(const std::string &laps)
{
    m_lblLaps->SetText(QString::fromLatin1(laps));
    m_lblLaps->update();
}

void CDlgTiming::ShowLapOffset(const std::string &offset)
{
    m_lblLapOffset->setText(QString::fromLatin1(offset));
}

void CDlgTiming::ShowElapsed(const std::string &total, const std::string &green)
{
    m_lblElapsedTotal->SetText(QString::fromLatin1(total));
    m_lblElapsedGreen->SetText(QString::fromLatin1(green));
}

void CDlgTiming::ShowTimeRemaining(const std::string &text, ClockBackground background)
{
    switch (background) {
    case ClockBackground::Unchanged: break;
    case ClockBackground::ButtonFace:
        m_lblTimeRemaining->SetBkColor(GetSystemColor(SystemColor::ButtonFace));
        break;
    case ClockBackground::Green: m_lblTimeRemaining->SetBkColor(kTimeLeft); break;
    case ClockBackground::Red: m_lblTimeRemaining->SetBkColor(kTimeUp); break;
    }
    m_lblTimeRemaining->SetText(QString::fromLatin1(text));
}

void CDlgTiming::ShowTimeRemainingStopped()
{
    m_lblTimeRemaining->SetBkColor(GetSystemColor(SystemColor::ButtonFace));
}

void CDlgTiming::ShowNoClocks()
{
    for (CStyledLabel *clock : {m_lblElapsedTotal, m_lblElapsedGreen, m_lblTimeRemaining})
        clock->SetText(QStringLiteral("---"));
}

void CDlgTiming::ShowLastLapWindow()
{
    m_pTwoToGoWnd->hide();
    m_pLastLapWnd->Activate();
    ShowFlagWindow(m_pLastLapWnd);
}

void CDlgTiming::ShowTwoToGoWindow()
{
    m_pTwoToGoWnd->Activate();
    ShowFlagWindow(m_pTwoToGoWnd);
}

void CDlgTiming::HideFlagWindows()
{
    m_pLastLapWnd->hide();
    m_pTwoToGoWnd->hide();
}
