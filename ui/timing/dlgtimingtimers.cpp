// The Timing page's timers: the one-second timer, the session's 100 ms timer and the FTP feed's
// timer, and what each tick does.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "ui/core/raceclock.h"

#include <QTimer>

void CDlgTiming::SetTimer(int id, int milliseconds)
{
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(milliseconds);
}

void CDlgTiming::KillTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

int CDlgTiming::TimerInterval(int id) const
{
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive() ? found->second->interval() : -1;
}

void CDlgTiming::StartFtpTimer()
{
    SetTimer(kTimerFtpFeed, static_cast<int>(g_FtpXmlUpdateInterval.load()) * 1000);
}

void CDlgTiming::OnTimer(int id)
{
    CRaceData &race = TheRaceData();
    switch (id) {
    case kTimerOneSecond: {
        TheDecoderLink().PollDecoder();
        const bool timing = race.m_bTiming != 0;
        // While a decoder is timing, its status reports drive the clock.
        if (g_DemoMode || !timing)
            UpdateClockDisplay();
        // A crash or a power cut during the session loses at most the last second of it; the
        // crossings fetched back in a recovery are in the decoder already.
        if (timing && !TheRaceEngine().m_bRecovering)
            m_resultsFiles.WriteRecoveryFile();
        if (timing) {
            // Under a caution the order stands still, under scored caution only when the
            // board follows it.
            if ((!race.m_bCaution && !race.m_bCautionScore) ||
                (race.m_bCautionScore && race.m_bUpdateScoreboardScoredCaution))
                race.BuildDisplayList(race.m_bQualify ? 1 : 0);
            WriteLiveRaceData(0);
        }
        break;
    }
    case kTimerSession:
        if (g_CountUpTimer == 1 && race.m_bQualify)
            UpdateScoreboardOnce();
        if (g_TimeCountdown == 1 && !race.m_bQualify)
            TheSignWriter().SendClock(
                SignClockSeconds(race.m_raceDuration, race.m_elapsed, race.m_startTime));
        break;
    default:
        // The FTP feed's timer: nothing to send until the feed exists.
        break;
    }
}
