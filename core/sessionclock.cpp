// What follows the session while it runs: the clocks with the RMonitor heartbeat, the time
// limit, the lap countdown with its flag windows and the finish by laps, the scoreboard
// refresh, the refresh after new crossings and the Timing page's timers.

#include "core/sessioncommands.h"

#include "core/raceclock.h"
#include "core/sessionview.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "engine/texthelpers.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "outputs/sessionoutputs.h"

#include <ctime>

namespace {

const char *const kZeroClock = "00:00:00";

std::string LocalTimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// The boards that show the white and finish flags as flags of their own.
bool SignShowsFlagStates(const CSignWriter &sign)
{
    return sign.m_signType == 3 || sign.m_signType == 4;
}

} // namespace

void SessionCommands::UpdateFlagButtons()
{
    m_view->ApplyCommandStates();
    if (!m_race.m_bTiming) {
        if (g_DemoMode)
            m_view->ShowNoClocks();
        return;
    }
    UpdateRaceClock();
    // The demo decoder has no clock of its own: the one-second timer keeps its display.
    if (!g_DemoMode)
        UpdateClockDisplay();
}

void SessionCommands::OnPassingsChanged()
{
    m_view->ShowNewCrossings();
    UpdateScoreboardOnce();
    UpdateLapsToGo();
    if (m_view->LineupState() == LineupWindowState::Shown)
        m_view->RefreshLineupWindow();
    m_view->RefreshTransponderCheck();
}

std::string SessionCommands::TimeRemainingText() const
{
    return m_outputs.TimeRemainingText();
}

void SessionCommands::UpdateClockDisplay()
{
    const double elapsed = m_race.m_elapsed;
    const std::string total = FormatElapsedHms(elapsed, 0);
    const std::string green = ElapsedGreenText(elapsed, m_race.m_startTime, m_race.m_finishTime,
                                               m_race.m_bPreStart != 0);
    int lapsToGo = 0;
    {
        std::lock_guard lock(m_race.Mutex());
        const bool anyRacer = !m_race.m_racers.IsEmpty();
        lapsToGo = HeartbeatLapsToGo(anyRacer, m_race.m_bPreStart != 0, m_race.m_raceLaps,
                                     anyRacer ? m_race.m_racers[0].m_laps : 0,
                                     m_race.m_bCountFirstCross != 0);
    }
    const std::string timeToGo = m_race.m_raceDuration > 0.0f ? TimeRemainingText() : kZeroClock;
    m_view->ShowElapsed(total, green);
    m_outputs.RMonitorFeed().SendRMonitorHeartbeat(lapsToGo, timeToGo, LocalTimeOfDay(), green);
}

void SessionCommands::UpdateRaceClock()
{
    const TimeRemainingDisplay display =
        ComputeTimeRemaining(m_race.m_elapsed, m_race.m_startTime, m_race.m_finishTime,
                             m_race.m_raceDuration, m_race.m_bPreStart != 0,
                             m_race.m_bAutoFinish != 0);
    if (display.finishDue)
        Finish();
    m_outputs.SetTimeRemainingText(display.text);
    m_view->ShowTimeRemaining(display.text, display.background);
}

void SessionCommands::UpdateLapsToGo()
{
    // The finish marks the leader and puts its marker before his crossing: one hold, so that
    // no crossing comes between.
    std::lock_guard lock(m_race.Mutex());
    if (m_race.m_racers.IsEmpty())
        return;
    const std::uint32_t leaderLaps =
        ShownLeaderLaps(m_race.m_racers[0].m_laps, m_race.m_bCountFirstCross != 0);
    const bool countDown = g_LapCountdown == 1;
    // Only a race being timed is announced and finishes by itself: a session read from a
    // file, or stopped (whose laps the next list's may be set against), keeps its log and its
    // standings and pops up no flag window; what was announced is kept for a CONTINUE.
    if (!m_race.m_bTiming) {
        m_view->ShowLaps(LapsDisplayText(leaderLaps, m_race.m_raceLaps, countDown));
        return;
    }
    const LapCountdownStep step =
        m_lapCountdown.Update(leaderLaps, m_race.m_raceLaps, countDown, m_race.m_bAutoFinish != 0);
    // Once the flag is out no lap is to go: the leader's laps after it bring no flag window.
    const bool flagOut = m_race.m_bFinish != 0;
    AnnounceLap(flagOut && step.announcement != LapAnnouncement::Finish ? LapAnnouncement::None
                                                                       : step.announcement);
    // The windows follow the leader's laps, whatever the options: none stays up once he is off
    // its lap (the last lap without its window, the distance without the automatic finish).
    if (!step.onTwoToGoLap)
        m_view->HideTwoToGoWindow();
    if (!step.onLastLap)
        m_view->HideLastLapWindow();
    m_view->ShowLaps(step.lapsText);
}

void SessionCommands::AnnounceLap(LapAnnouncement announcement)
{
    switch (announcement) {
    case LapAnnouncement::None:
        break;
    case LapAnnouncement::Finish:
        m_race.m_racers[0].m_bFinished = 1;
        if (SignShowsFlagStates(m_sign))
            m_sign.SendFinishFlag();
        Finish();
        break;
    case LapAnnouncement::LastLap:
        m_race.m_bWhiteShown = 1;
        // The white flag goes to the board only together with the window.
        if (m_race.m_bLastLap) {
            m_view->ShowLastLapWindow();
            if (SignShowsFlagStates(m_sign))
                m_sign.SendWhiteFlag();
        }
        break;
    case LapAnnouncement::TwoToGo:
        m_race.m_b2ToGoShown = 1;
        if (m_race.m_b2ToGo)
            m_view->ShowTwoToGoWindow();
        break;
    }
}

void SessionCommands::UpdateScoreboardOnce()
{
    if (!m_race.m_bTiming || !m_sign.IsOpen())
        return;
    const bool scoredCautionUpdates = m_race.m_bUpdateScoreboardScoredCaution != 0;
    const bool flagPeriod = m_race.m_bCaution || m_race.m_bRedFlag ||
                            (m_race.m_bCautionScore && !scoredCautionUpdates);
    // Once per caution or red-flag period: the flag commands clear the byte when one begins.
    if (flagPeriod && m_race.m_bSignRefreshed)
        return;
    m_race.m_bSignRefreshed = 1;
    // Under a caution the board is the line-up's while the line-up window is on the screen
    // (unless scored-caution updates are on); with no line-up window at all the board follows
    // the standings only when the caution laps are re-tagged by themselves.
    if (m_race.m_bCaution || m_race.m_bCautionScore) {
        const LineupWindowState lineup = m_view->LineupState();
        if (lineup == LineupWindowState::Shown && !scoredCautionUpdates)
            return;
        if (lineup == LineupWindowState::None && !m_race.m_bAutoCaution)
            return;
    }
    std::lock_guard lock(m_race.Mutex());
    m_sign.RefreshBoard();
}

void SessionCommands::OnOneSecond()
{
    m_link.PollDecoder();
    const bool timing = m_race.m_bTiming != 0;
    // While a decoder is timing, its status reports drive the clock.
    if (g_DemoMode || !timing)
        UpdateClockDisplay();
    if (!timing)
        return;
    // The demo decoder reports no status, which is what keeps the time limit current.
    if (g_DemoMode)
        UpdateRaceClock();
    // A crash or a power cut during the session loses at most the last second of it; during a
    // read-back the file counts only up to the first crossing not yet back, so that a recovery
    // from it fetches the rest. The timer's rewrite is made off this thread, which waits
    // neither for its text nor for the disk.
    FinishReadBack();
    if (m_files)
        m_recoveryWrites.Request();
    // Under a caution the order stands still, under scored caution only when the board
    // follows it.
    if ((!m_race.m_bCaution && !m_race.m_bCautionScore) ||
        (m_race.m_bCautionScore && m_race.m_bUpdateScoreboardScoredCaution))
        m_race.BuildDisplayList(m_race.m_bQualify ? 1 : 0);
    m_outputs.WriteLiveRaceData();
}

void SessionCommands::OnSessionTick()
{
    if (g_CountUpTimer == 1 && m_race.m_bQualify)
        UpdateScoreboardOnce();
    if (g_TimeCountdown == 1 && !m_race.m_bQualify)
        m_sign.SendClock(SignClockSeconds(m_race.m_raceDuration, m_race.m_elapsed, m_race.m_startTime));
}
