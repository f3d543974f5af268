/*
 * Connects the Timing page to the race data, the engine, the decoder link and the monitor feed.
 * Window messages arrive through m_target and OnMessage, which passes socket events to the feed,
 * while timers created by SetTimer all report to OnTimer with their ID. The one-second tick polls
 * the decoder and, while a session is timed, saves the recovery file.
 */
#include "ui/dlgtiming.h"

#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/processoptions.h"

#include <QTimer>

CDlgTiming::CDlgTiming(QWidget *parent)
    : QWidget(parent),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_rmonFeed(TheRaceData(), TheRaceEngine()),
      m_resultsFiles(*this, TheRaceData())
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    // Makes m_target the receiver of the feed's messages, so its socket events return through
    // OnMessage to the feed itself.
    m_rmonFeed.SetOwner(m_target);
}

CDlgTiming::~CDlgTiming() = default;

void CDlgTiming::SetTimer(int id, int milliseconds)
{
    // The reference is to the map's own slot, which is created as null on first use. Each ID thus
    // gets one QTimer and one connection; a later call only restarts it with the new interval. The
    // page is the timers' parent and deletes them.
    QTimer *&timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(milliseconds);
}

int CDlgTiming::TimerInterval(int id) const
{
    // find is used because operator[] would add an entry for an unknown ID. -1 means never started
    // or stopped, while 0 is a valid interval.
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive() ? found->second->interval() : -1;
}

void CDlgTiming::StartFtpTimer()
{
    // The interval is kept in seconds and QTimer takes milliseconds: 30 becomes 30000. A changed
    // setting takes effect at the next call.
    SetTimer(kTimerFtpFeed, static_cast<int>(g_FtpXmlUpdateInterval.load()) * 1000);
}

void CDlgTiming::OnPassingsChanged() {}

void CDlgTiming::UpdateFlagButtons() {}

void CDlgTiming::OnDecoderErrors() {}

bool CDlgTiming::StartRMonitorServer()
{
    return m_rmonFeed.StartRMonitorServer();
}

void CDlgTiming::StopRMonitorServer()
{
    m_rmonFeed.StopRMonitorServer();
}

LRESULT CDlgTiming::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SOCKET_EVENT)
        return m_rmonFeed.OnRMonitorSocketEvent(wParam, lParam);
    return 0;
}

bool CDlgTiming::ReadResultsFile(bool merge)
{
    return m_resultsFiles.ReadResultsFile(merge);
}

int CDlgTiming::DecoderType() const
{
    return TheDecoderLink().m_decoderType.load();
}

std::uint32_t CDlgTiming::DecoderSequence() const
{
    return g_DecoderSeq.load();
}

void CDlgTiming::ClearPlaceGrid() {}

void CDlgTiming::ClearCrossingGrids() {}

void CDlgTiming::GrowAllCrossingsGrid(std::size_t) {}

void CDlgTiming::RebuildQualifyingOrder()
{
    TheRaceData().RebuildQualifyingOrder();
}

void CDlgTiming::OnTimer(int id)
{
    if (id != kTimerOneSecond)
        return;
    // Runs on every one-second tick, whether or not a session is being timed.
    TheDecoderLink().PollDecoder();
    // A crash or a power cut during the session loses at most the last second of it; the
    // crossings fetched back in a recovery are in the decoder already.
    if (TheRaceData().m_bTiming && !TheRaceEngine().m_bRecovering)
        m_resultsFiles.WriteRecoveryFile();
}
