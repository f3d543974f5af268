// The displays and outputs that follow the session: the clocks, the lap countdown with its
// flag windows and the automatic finish, the scoreboard refresh, the refresh after new
// crossings and the live race data.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "grid/gridtypes.h"
#include "ui/dialogs/dlgtranspondercheck.h"
#include "links/signwriter.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/dialogs/dlglastlap.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/dialogs/dlgtwotogo.h"
#include "ui/core/raceclock.h"
#include "widgets/colortabctrl.h"
#include "widgets/styledlabel.h"

#include <ctime>
#include <mutex>

namespace {

constexpr int kTimingTab = 2;
constexpr COLORREF kTimeLeft = RGB(0, 255, 0);
constexpr COLORREF kTimeUp = RGB(255, 0, 0);

// The boards that show the white and finish flags as flags of their own.
bool SignShowsFlagStates(const CSignWriter &sign)
{
    return sign.m_signType == 3 || sign.m_signType == 4;
}

std::string LocalTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void ShowFlagWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->update();
}

} // namespace

void CDlgTiming::OnPassingsChanged()
{
    const CDlgMain *main = MainWindow();
    if (!main || main->m_tabCtrl->GetCurSel() == kTimingTab) {
        m_pAllPane->Refill();
        m_pSinglePane->FollowLatest();
        ResizePlaceGridRows();
    }
    UpdateScoreboardOnce();
    UpdateLapsToGo();
    if (m_pTransponderCheck)
        m_pTransponderCheck->Refresh();
}

void CDlgTiming::UpdateClockDisplay()
{
    CRaceData &race = TheRaceData();
    m_strTimeOfDay = LocalTimeOfDay();
    const double elapsed = race.m_elapsed;
    const std::string total = FormatElapsedHms(elapsed, 0);
    const std::string green =
        ElapsedGreenText(elapsed, race.m_startTime, race.m_finishTime, race.m_bPreStart != 0);
    int lapsToGo = 0;
    {
        std::lock_guard lock(race.Mutex());
        const bool anyRacer = !race.m_racers.IsEmpty();
        lapsToGo = HeartbeatLapsToGo(anyRacer, race.m_bPreStart != 0, race.m_raceLaps,
                                     anyRacer ? race.m_racers[0].m_laps : 0,
                                     race.m_bCountFirstCross != 0);
    }
    const std::string timeToGo = race.m_raceDuration > 0.0f
                                     ? m_lblTimeRemaining->GetText().toLatin1().toStdString()
                                     : std::string("00:00:00");
    m_lblElapsedTotal->SetText(QString::fromLatin1(total));
    m_lblElapsedGreen->SetText(QString::fromLatin1(green));
    SendRMonitorHeartbeat(lapsToGo, timeToGo, m_strTimeOfDay, green);
}

void CDlgTiming::UpdateRaceClock()
{
    const CRaceData &race = TheRaceData();
    const TimeRemainingDisplay display =
        ComputeTimeRemaining(race.m_elapsed, race.m_startTime, race.m_finishTime,
                             race.m_raceDuration, race.m_bPreStart != 0, race.m_bAutoFinish != 0);
    if (display.finishDue)
        OnFinish();
    switch (display.background) {
    case ClockBackground::Unchanged: break;
    case ClockBackground::ButtonFace:
        m_lblTimeRemaining->SetBkColor(GetSystemColor(SystemColor::ButtonFace));
        break;
    case ClockBackground::Green: m_lblTimeRemaining->SetBkColor(kTimeLeft); break;
    case ClockBackground::Red: m_lblTimeRemaining->SetBkColor(kTimeUp); break;
    }
    m_lblTimeRemaining->SetText(QString::fromLatin1(display.text));
}

void CDlgTiming::UpdateLapsToGo()
{
    CRaceData &race = TheRaceData();
    // The finish marks the leader and puts its marker before his crossing: one hold, so that
    // no crossing comes between.
    std::lock_guard lock(race.Mutex());
    if (race.m_racers.IsEmpty())
        return;
    const std::uint32_t leaderLaps =
        ShownLeaderLaps(race.m_racers[0].m_laps, race.m_bCountFirstCross != 0);
    const LapCountdownStep step = m_lapCountdown.Update(
        leaderLaps, race.m_raceLaps, g_LapCountdown == 1, race.m_bAutoFinish != 0);
    AnnounceLap(step.announcement);
    m_lblLaps->SetText(QString::fromLatin1(step.lapsText));
    m_lblLaps->update();
}

void CDlgTiming::AnnounceLap(LapAnnouncement announcement)
{
    CRaceData &race = TheRaceData();
    CSignWriter &sign = TheSignWriter();
    switch (announcement) {
    case LapAnnouncement::None:
        break;
    case LapAnnouncement::Finish:
        if (m_pLastLapWnd)
            m_pLastLapWnd->hide();
        if (m_pTwoToGoWnd)
            m_pTwoToGoWnd->hide();
        race.m_racers[0].m_bFinished = 1;
        if (SignShowsFlagStates(sign))
            sign.SendFinishFlag();
        OnFinish();
        break;
    case LapAnnouncement::LastLap:
        race.m_bWhiteShown = 1;
        // The white flag goes to the board only together with the window.
        if (m_pLastLapWnd && race.m_bLastLap) {
            if (m_pTwoToGoWnd)
                m_pTwoToGoWnd->hide();
            m_pLastLapWnd->Activate();
            ShowFlagWindow(m_pLastLapWnd);
            if (SignShowsFlagStates(sign))
                sign.SendWhiteFlag();
        }
        break;
    case LapAnnouncement::TwoToGo:
        race.m_b2ToGoShown = 1;
        if (m_pTwoToGoWnd && race.m_b2ToGo) {
            m_pTwoToGoWnd->Activate();
            ShowFlagWindow(m_pTwoToGoWnd);
        }
        break;
    }
}

void CDlgTiming::UpdateScoreboardOnce()
{
    CRaceData &race = TheRaceData();
    CSignWriter &sign = TheSignWriter();
    if (!race.m_bTiming || !sign.m_bPortOpen)
        return;
    const bool scoredCautionUpdates = race.m_bUpdateScoreboardScoredCaution != 0;
    const bool flagPeriod = race.m_bCaution || race.m_bRedFlag ||
                            (race.m_bCautionScore && !scoredCautionUpdates);
    // Once per caution or red-flag period: the flag buttons clear the byte when one begins.
    if (flagPeriod && race.m_bSignRefreshed)
        return;
    race.m_bSignRefreshed = 1;
    // Under a caution the board follows the line-up; with no line-up window on screen it does
    // so only when the caution laps are re-tagged by themselves.
    if ((race.m_bCaution || race.m_bCautionScore) && !race.m_bAutoCaution)
        return;
    std::lock_guard lock(race.Mutex());
    sign.RefreshBoard();
}

void CDlgTiming::WriteLiveRaceData(int) {}
