/*
 * Ties a session's live outputs together. Options are copied on the calling thread, then the work
 * goes to the live file's background task or to the FTP feed's worker. What the feed reports comes
 * back through OnFtpFeedEvent and goes on to the listener set at that moment, if there is one.
 */
#include "outputs/sessionoutputs.h"

#include "engine/raceengine.h"
#include "reports/timeremaining.h"

SessionOutputs::SessionOutputs(CRaceData &race, CRaceEngine &engine)
    : m_race(race),
      m_engine(engine),
      m_viewers(race),
      m_rmonitor(race, engine),
      m_liveRaceData([this, &race] {
          ::WriteLiveRaceData(race, m_liveRaceDataOptions.Load(), &m_liveRaceDataNotice);
      }),
      // The feed builds its text on its worker thread from the options of the moment the upload
      // started; the text reads no window.
      m_ftpFeed(
          [&race] {
              const RaceDataOptions options = RaceDataOptions::Current(RaceDataVersion::FeedText);
              return [&race, options](std::string &text) {
                  AppendRaceDataXml(text, RaceDataVersion::FeedText, race, options);
              };
          },
          this)
{
}

void SessionOutputs::WriteLiveRaceData()
{
    // Stored before the request, so that the rewrite it causes loads these options and not those
    // of an earlier call.
    m_liveRaceDataOptions.Store(LiveRaceDataOptions::Current(m_race));
    m_liveRaceData.Request();
}

SessionOutputs::~SessionOutputs() = default;

void SessionOutputs::SetFtpFeedListener(CFtpFeedListener *listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listener = listener;
}

void SessionOutputs::OnFtpTimer()
{
    m_ftpFeed.OnFtpTimer(m_race.m_bTiming != 0, m_engine.m_bRecovering != 0);
}

void SessionOutputs::SetTimeRemainingText(const std::string &text)
{
    ::SetTimeRemainingText(text);
}

std::string SessionOutputs::TimeRemainingText() const
{
    return ::TimeRemainingText();
}

void SessionOutputs::OnFtpFeedEvent(const FtpFeedEvent &event)
{
    // Held during the call, so a listener must not call SetFtpFeedListener from its handler: the
    // mutex is not recursive.
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener->OnFtpFeedEvent(event);
}
