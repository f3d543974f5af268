#pragma once

#include "platform/ftpclient.h"
#include "reports/ftp/ftpfeedlistener.h"
#include "reports/ftp/ftpserverconnection.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The periodic FTP feed of the race data: while a session is timed, every
// "FtpXmlUpdateInterval" seconds a worker thread sends the feed text as "racedata.xml" into the
// folder "FtpXmlPath" of the feed server, over a connection that stays open between uploads and
// is checked before each one. After STOP one more upload sends the final state.
//
// The session's live outputs own one (SessionOutputs): the Timing page's timer 7011 calls
// OnFtpTimer through them, the flag commands and "Refresh Network" set the pending upload, the
// Setup page's "Enable FTP" asks for the close. Everything that reaches the operator goes to
// the listener (statistics, indicator, the feed switching itself off) or into a box posted to
// the window's thread, so the worker never waits for the window and the window never waits
// for the network.
//
// Threads: one worker at a time; the window's thread starts it, and uses the connection
// itself (the settings dialog) only while none runs. The worker reads no option: it takes the
// feed's login and folder, whether the feed was on, and the builder of its text with what that
// reads of the options, all copied on the window's thread when it started.
class CFtpFeed
{
public:
    // Fills the text given, on the worker, which is empty and keeps its room from one upload to
    // the next, so that a feed of many megabytes does not fault in fresh memory every interval.
    using TextBuilder = std::function<void(std::string &text)>;
    // Called on the window's thread as each upload starts: the builder of that upload's text,
    // holding copies of what it reads besides the race data.
    using TextSource = std::function<TextBuilder()>;

    static constexpr const char *kRemoteFile = "racedata.xml";

    // `buildRaceDataXml` gives the builder of the feed text, which runs on the worker thread
    // (it takes the race data's mutex itself); the listener may be null.
    CFtpFeed(TextSource buildRaceDataXml, CFtpFeedListener *listener);
    // Stops a running worker and waits for it, then closes the connection and the session.
    ~CFtpFeed();
    CFtpFeed(const CFtpFeed &) = delete;
    CFtpFeed &operator=(const CFtpFeed &) = delete;

    // The period of timer 7011 in milliseconds, taken from "FtpXmlUpdateInterval" when the
    // timer is started; an interval of 0 counts as 1 second.
    static unsigned FtpTimerIntervalMs();
    // Timer 7011: an upload while a session is timed and no stored crossings are being read
    // back; otherwise the one owed upload; and the close asked for once the feed is off.
    void OnFtpTimer(bool timing, bool recovering);

    // One upload is owed while the session is not timed (STOP, "Refresh Network"); PRE-START
    // and START from idle clear it.
    void SetFtpUploadPending(bool pending) { m_bFtpUploadPending = pending; }
    bool IsFtpUploadPending() const { return m_bFtpUploadPending; }
    // The connection is closed at the next tick on which the feed is off and no worker runs.
    void RequestFtpClose() { m_bFtpClosePending = true; }
    // While the settings dialog works on the connection, the timer starts no worker and closes
    // nothing; an owed upload or close waits for the next tick after the hold.
    void HoldUploads(bool hold) { m_bHoldUploads = hold; }

    // Starts one feed cycle on a worker; false when a worker runs or none can be started.
    bool StartFtpXmlUpload();
    bool IsFtpXmlWorkerRunning() const { return m_workerRunning.load(); }
    // Tells a running worker to stop and waits for it: it leaves every wait at once.
    void StopFtpXmlWorker();

    // For the settings dialog, while no worker runs: connects with the login given (copied
    // by the caller on the window's thread, so that the connect may run on a thread of its
    // own); `error` gets the failure's text.
    bool ConnectFtpXml(const FtpServerSettings &login, std::string &error);
    // A new connection from the existing session; true only when it was made.
    bool ReconnectFtpXml();
    bool CheckFtpXmlConnection();
    bool HasFtpXmlConnection() const { return m_ftp.HasConnection(); }
    FtpClient *FtpXmlConnection() const { return m_ftp.Connection(); }
    // The connection, then the session.
    void DisconnectFtpXml() { m_ftp.Disconnect(); }

    FtpFeedStats Stats() const;
    // The Setup page's reset: the last upload's count and the last error go; the total stays.
    void ResetStats();

    // The port the site record gets (21) and the session's time-outs, for tests.
    void SetServerPort(int port) { m_port = port; }
    void SetTimeouts(const FtpTimeouts &timeouts) { m_timeouts = timeouts; }

private:
    // What one upload takes, copied when it starts.
    struct Settings
    {
        FtpServerSettings server;
        std::string path;
        bool enabled = false;
        TextBuilder text;
    };
    Settings SettingsFromOptions() const;

    void RunFtpXmlUpload(const Settings &settings);
    // Connects when no connection is open; a connection that cannot be made switches the feed
    // off (and stores that) and tells the operator. False when the worker is told to stop.
    bool ConnectForUpload(const Settings &settings);
    bool UploadRaceDataXml(const std::string &remoteName, const TextBuilder &build);
    bool Stopping() const { return m_cancel.Requested(); }
    void SetLastError(const std::string &text);
    void Report(FtpFeedEvent::Kind kind, const std::string &text = std::string(),
                bool connected = false);

    TextSource m_buildRaceDataXml;
    std::string m_text; // the worker's alone: one runs at a time
    bool m_switchedOff = false; // by the worker's upload: the connection closes at its end
    CFtpFeedListener *m_listener;

    std::thread m_hFtpWorker;
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_bFtpUploadPending{false};
    std::atomic<bool> m_bFtpClosePending{false};
    std::atomic<bool> m_bHoldUploads{false};

    mutable std::mutex m_statsMutex;
    std::uint64_t m_ftpBytesTotal = 0;
    std::uint64_t m_ftpBytesLast = 0;
    std::string m_strFtpError;

    FtpCancel m_cancel;
    FtpServerConnection m_ftp;
    int m_port = 21;
    FtpTimeouts m_timeouts{CUploadSession::kTimeoutMs, CUploadSession::kTimeoutMs,
                           CUploadSession::kTimeoutMs};
};
