// The Timing page's timers: the one-second timer, the session's 100 ms timer and the FTP feed's
// timer, and what each tick does.

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "outputs/sessionoutputs.h"

#include <QTimer>

void CDlgTiming::SetTimer(int id, int milliseconds)
{
    // The reference is to the map's own entry, which is null for a new id, so the assignment below
    // stores the timer for later calls.
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        // The id is captured by value, since the connection outlives this call.
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // Starting a running timer restarts it with the new interval.
    timer->start(milliseconds);
}

void CDlgTiming::KillTimer(int id)
{
    const auto found = m_timers.find(id);
    // The timer is stopped but kept for the next SetTimer; an unknown id is ignored.
    if (found != m_timers.end())
        found->second->stop();
}

int CDlgTiming::TimerInterval(int id) const
{
    const auto found = m_timers.find(id);
    // A stopped timer and one never set both give -1.
    return found != m_timers.end() && found->second->isActive() ? found->second->interval() : -1;
}

void CDlgTiming::StartFtpTimer()
{
    SetTimer(kTimerFtpFeed, static_cast<int>(CFtpFeed::FtpTimerIntervalMs()));
}

CFtpFeed &CDlgTiming::FtpFeed() const
{
    return m_outputs.FtpFeed();
}

void CDlgTiming::OnTimer(int id)
{
    switch (id) {
    case kTimerOneSecond: m_sessionCommands.OnOneSecond(); break;
    case kTimerSession: m_sessionCommands.OnSessionTick(); break;
    case kTimerFtpFeed: m_outputs.OnFtpTimer(); break;
    default: break;
    }
}
