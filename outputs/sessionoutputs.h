#pragma once

#include "engine/backgroundtask.h"
#include "engine/lockedvalue.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"
#include "platform/messagebox.h"
#include "reports/ftp/ftpfeed.h"
#include "reports/racedataxml.h"

#include <chrono>
#include <mutex>
#include <string>

class CRaceData;
class CRaceEngine;

// The live outputs of a session: the viewer server with the running order and the race state
// it sends, the RMonitor feed with its server, the periodic FTP feed with the upload it owes
// after STOP, and the live race-data file of the web pages. One object owns them, below the
// pages, so that whoever runs the session sends and writes the same: the session owns it and
// hands it to its commands and to the outputs of each crossing, and the main window and
// tavrick-sh reach it through their session.
//
// Everything here is used on the thread of the owner's event loop, which also serves the
// viewer server (Viewers().Pump) and routes the RMonitor slots' WM_SOCKET_EVENT to the feed.
// Two things run on threads of their own, each copying the race data under its mutex: the FTP
// feed's worker, and the rewrite of the live file, so that the owner never waits for the
// network nor for the disk. Neither reads an option: what each needs (the web data folder, the
// feed's login and folder, what shapes the document, the time remaining) is copied on the
// owner's thread when the upload starts or the rewrite is asked for, and handed to it.
class SessionOutputs : private CFtpFeedListener
{
public:
    SessionOutputs(CRaceData &race, CRaceEngine &engine);
    // Stops the feed's worker and the live file's writer, then the servers.
    ~SessionOutputs() override;
    SessionOutputs(const SessionOutputs &) = delete;
    SessionOutputs &operator=(const SessionOutputs &) = delete;

    ViewerFeed &Viewers() { return m_viewers; }
    CRMonitorFeed &RMonitorFeed() { return m_rmonitor; }
    CFtpFeed &FtpFeed() { return m_ftpFeed; }

    // Who hears what the FTP feed does (the Setup page, the shell), or nobody. Returns once a
    // report under way has reached the listener replaced, which may then go.
    void SetFtpFeedListener(CFtpFeedListener *listener);
    // Timer 7011: an upload while the session is timed and no stored crossings are being read
    // back, else the one owed, and the close asked for once the feed is off.
    void OnFtpTimer();
    // The FTP feed owes one upload of the final state while the session is not timed (STOP,
    // "Refresh Network"), or no more (a new session).
    void SetFtpUploadPending(bool pending) { m_ftpFeed.SetFtpUploadPending(pending); }

    // The live race-data file rewritten off this thread, when "ExportXML" is on and
    // "SaveWebPath" set, as they and the document's options stand now. A rewrite that fails is
    // told in a box, once until one succeeds again.
    void WriteLiveRaceData();
    // Until the rewrites asked for so far are written, at most the time given; true when they
    // are.
    bool WaitForLiveRaceData(std::chrono::milliseconds timeout)
    {
        return m_liveRaceData.WaitUntilDone(timeout);
    }
    // What the time-remaining display shows, which the race-data documents, the RMonitor
    // heartbeat and the feed carry. The session's clock and the results pane set it; it is
    // held process-wide (reports/timeremaining.h) under a lock of its own, and each document
    // takes a copy of it when it is asked for.
    void SetTimeRemainingText(const std::string &text);
    std::string TimeRemainingText() const;

private:
    void OnFtpFeedEvent(const FtpFeedEvent &event) override;

    CRaceData &m_race;
    CRaceEngine &m_engine;
    std::mutex m_listenerMutex;
    CFtpFeedListener *m_listener = nullptr;
    ViewerFeed m_viewers;
    CRMonitorFeed m_rmonitor;
    FailureNotice m_liveRaceDataNotice;
    // What the last rewrite asked for takes; the writer reads it under its lock.
    LockedValue<LiveRaceDataOptions> m_liveRaceDataOptions;
    BackgroundTask m_liveRaceData;
    // Last, so that its worker has stopped before anything it reads or reports to goes.
    CFtpFeed m_ftpFeed;
};
