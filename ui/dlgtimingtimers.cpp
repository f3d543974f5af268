// The Timing page's timers: the one-second timer, the session's 100 ms timer and the FTP feed's
// timer, and what each tick does.

#include "ui/dlgtiming.h"

#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "ui/processoptions.h"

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
    if (id != kTimerOneSecond)
        return;
    TheDecoderLink().PollDecoder();
    // A crash or a power cut during the session loses at most the last second of it; the
    // crossings fetched back in a recovery are in the decoder already.
    if (TheRaceData().m_bTiming && !TheRaceEngine().m_bRecovering)
        m_resultsFiles.WriteRecoveryFile();
}
