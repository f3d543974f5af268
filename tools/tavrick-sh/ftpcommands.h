#pragma once

#include "reports/ftp/ftpfeedlistener.h"
#include "reports/ftp/uploadserver.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

class CFtpFeed;
class CRaceData;
class SessionOutputs;
class Shell;
class ShellArgs;

// The periodic FTP feed of the session's outputs and the results upload server in the shell.
// "feed start" and "feed stop" switch the feed as the Setup page's "Enable FTP" does, and the
// shell's loop stands in for the Timing page's timer 7011; every event of the feed prints a
// FEED line on the shell's thread, as the Setup page shows it. The "ftp" commands work on the
// upload session as the event management does.
class FtpCommands : public CFtpFeedListener
{
public:
    FtpCommands(Shell &shell, SessionOutputs &outputs, const CRaceData &race);
    // Hears no more of the feed, whose worker the outputs stop when they go.
    ~FtpCommands() override;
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

    SessionOutputs &m_outputs;
    const CRaceData &m_race;
    CFtpFeed &m_feed;
    CUploadServer m_upload;
};
