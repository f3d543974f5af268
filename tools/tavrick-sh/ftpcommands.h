#pragma once

#include "reports/ftp/ftpfeed.h"
#include "reports/ftp/uploadserver.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

class Shell;
class ShellArgs;

// The periodic FTP feed and the results upload server in the shell. "feed start" and "feed
// stop" switch the feed as the Setup page's "Enable FTP" does, and the shell's loop stands in
// for the Timing page's timer 7011; every event of the feed prints a FEED line on the shell's
// thread. The "ftp" commands work on the upload session as the event management does.
class FtpCommands : public CFtpFeedListener
{
public:
    explicit FtpCommands(Shell &shell);
    FtpCommands(const FtpCommands &) = delete;
    FtpCommands &operator=(const FtpCommands &) = delete;

    // From the feed's worker: kept for the shell's thread.
    void OnFtpFeedEvent(const FtpFeedEvent &event) override;

    // The upload session the event management shares.
    CUploadServer &UploadServer() { return m_upload; }

private:
    void Feed(Shell &shell, const ShellArgs &args);
    void Ftp(Shell &shell, const ShellArgs &args);
    // "feed login": what the feed's settings dialog stores for the server, user name and
    // password typed into it.
    void Login(const std::string &server, const std::string &user, const std::string &password);
    // A connection to the upload server, made or made again as the event management does.
    bool UploadConnection();
    void Pump();

    std::mutex m_eventsMutex;
    std::deque<FtpFeedEvent> m_events;

    // How long a login waits for an upload under way before it drops the connection.
    static constexpr std::chrono::seconds kWorkerWait{60};

    bool m_timerOn = false;
    std::chrono::milliseconds m_interval{0};
    std::chrono::steady_clock::time_point m_nextTick;

    CUploadServer m_upload;
    // Last, so that its worker has stopped before anything it reports to goes.
    CFtpFeed m_feed;
};
