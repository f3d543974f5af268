/*
 * Sends the race data over FTP at intervals. OnFtpTimer starts at most one worker thread, which
 * checks or opens the connection, enters the folder, sends the text and closes again if the feed
 * is off. The settings are copied before the thread starts, so later edits do not reach an upload
 * under way. m_workerRunning tells a working thread from one merely waiting to be joined. The
 * statistics are shared under m_statsMutex, and events reach the listener on the thread that
 * raises them. A stop raises m_cancel, joins the worker and lowers it again.
 */
#include "reports/ftp/ftpfeed.h"

#include "engine/options.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "options/optiontable.h"

#include <algorithm>
#include <climits>
#include <system_error>

namespace {

constexpr const char *kConnectionError = "FTP connection error: ";

} // namespace

std::string FormatUploadStats(const FtpFeedStats &stats)
{
    // Whole kilobytes, rounded down: 2047 bytes shows as 1 KB.
    return FormatC("Total Uploaded: %llu KB\r\nLast: %llu KB\r\nLast error: %s",
                   static_cast<unsigned long long>(stats.bytesTotal / 1024),
                   static_cast<unsigned long long>(stats.bytesLast / 1024),
                   stats.lastError.c_str());
}

CFtpFeed::CFtpFeed(TextSource buildRaceDataXml, CFtpFeedListener *listener)
    : m_buildRaceDataXml(std::move(buildRaceDataXml)), m_listener(listener), m_ftp(&m_cancel)
{
}

CFtpFeed::~CFtpFeed()
{
    // The worker uses m_ftp, so it has to be joined before the connection is closed.
    StopFtpXmlWorker();
    DisconnectFtpXml();
}

unsigned CFtpFeed::FtpTimerIntervalMs()
{
    // Zero becomes one second, and the upper bound of 2147483 seconds keeps the result, 2147483000
    // ms, within an int.
    const std::uint32_t seconds =
        std::clamp<std::uint32_t>(g_FtpXmlUpdateInterval.load(), 1, INT_MAX / 1000);
    return seconds * 1000;
}

void CFtpFeed::OnFtpTimer(bool timing, bool recovering)
{
    if (m_bHoldUploads)
        return;
    // In steady timing with the feed on, a tick starts an upload unless one is still running, so a
    // slow upload skips ticks rather than queueing them. Otherwise only a pending request starts
    // one.
    if (timing && !recovering) {
        if (g_EnableFtp && !IsFtpXmlWorkerRunning())
            StartFtpXmlUpload();
    } else if (g_EnableFtp && m_bFtpUploadPending && !IsFtpXmlWorkerRunning()) {
        StartFtpXmlUpload();
        m_bFtpUploadPending = false;
    }
    // The connection is closed here only when no worker is using it; the flag stays set until such
    // a tick.
    if (!g_EnableFtp && m_bFtpClosePending && !IsFtpXmlWorkerRunning()) {
        DisconnectFtpXml();
        m_bFtpClosePending = false;
    }
}

CFtpFeed::Settings CFtpFeed::SettingsFromOptions() const
{
    Settings settings;
    settings.server.server = g_FtpXmlServer;
    settings.server.serverIp = g_FtpXmlServerIP;
    settings.server.user = g_FtpXmlUsername;
    settings.server.password = g_FtpXmlPassword;
    settings.path = g_FtpXmlPath;
    settings.enabled = g_EnableFtp != 0;
    // Called on the thread that starts the upload; the builder it returns runs later, on the
    // worker.
    if (m_buildRaceDataXml)
        settings.text = m_buildRaceDataXml();
    return settings;
}

bool CFtpFeed::StartFtpXmlUpload()
{
    if (IsFtpXmlWorkerRunning())
        return false;
    // The last worker has marked itself finished; all that is left of it is to be joined.
    if (m_hFtpWorker.joinable())
        m_hFtpWorker.join();
    // Set before the thread exists, since a short worker could otherwise clear it first and leave
    // it stuck at true.
    m_workerRunning = true;
    try {
        m_hFtpWorker = std::thread([this, settings = SettingsFromOptions()] {
            RunFtpXmlUpload(settings);
            m_workerRunning = false;
        });
    } catch (const std::system_error &) {
        // No thread exists to clear the flag, and left set it would block later uploads.
        m_workerRunning = false;
        return false;
    }
    return true;
}

void CFtpFeed::StopFtpXmlWorker()
{
    if (!m_hFtpWorker.joinable())
        return;
    m_cancel.Request();
    m_hFtpWorker.join();
    // Lowered only after the join, so that the worker cannot miss it and the next upload does not
    // start cancelled.
    m_cancel.Clear();
}

void CFtpFeed::RunFtpXmlUpload(const Settings &settings)
{
    m_switchedOff = false;
    if (HasFtpXmlConnection() && !CheckFtpXmlConnection() && !Stopping())
        ReconnectFtpXml();
    if (Stopping() || !ConnectForUpload(settings))
        return;
    // Nothing is sent while no folder is chosen or it cannot be entered.
    if (HasFtpXmlConnection() && !settings.path.empty() && !Stopping() &&
        FtpXmlConnection()->SetCurrentDirectory(settings.path))
        UploadRaceDataXml(kRemoteFile, settings.text);
    // The feed as it was when the upload started, unless it switched itself off since; the
    // operator's switch since then has asked for the close at the next tick.
    if (!settings.enabled || m_switchedOff)
        DisconnectFtpXml();
}

bool CFtpFeed::ConnectForUpload(const Settings &settings)
{
    if (HasFtpXmlConnection())
        return true;
    std::string error;
    // A stop during the attempt returns false, which ends the upload without counting as a
    // failure.
    if (ConnectFtpXml(settings.server, error) || Stopping())
        return !Stopping();
    RequestFtpClose();
    const std::string message = kConnectionError + error;
    Option::EnableFtp.Set(0);
    m_switchedOff = true;
    Report(FtpFeedEvent::Kind::SwitchedOff);
    SetLastError(message);
    Report(FtpFeedEvent::Kind::Failed, message);
    PostMessageBox(message);
    // True even though the connect failed, so that RunFtpXmlUpload goes on to its disconnect; its
    // HasFtpXmlConnection test guards the sending.
    return true;
}

bool CFtpFeed::ConnectFtpXml(const FtpServerSettings &settings, std::string &error)
{
    error.clear();
    FtpFailure failure;
    const FtpConnectResult result = m_ftp.Connect(settings, m_port, m_timeouts, failure);
    if (result == FtpConnectResult::Connected)
        return true;
    const std::string box = ConnectResultMessage(result, failure);
    if (!box.empty())
        PostMessageBox(box);
    // Only this result fills error; for the others the caller gets an empty text.
    if (result == FtpConnectResult::Failed) {
        error = failure.message;
        SetLastError(failure.message);
        Report(FtpFeedEvent::Kind::Failed, failure.message);
    }
    return false;
}

bool CFtpFeed::ReconnectFtpXml()
{
    FtpFailure failure;
    switch (m_ftp.Reconnect(failure)) {
    case FtpConnectResult::Connected:
        Report(FtpFeedEvent::Kind::Reconnected, std::string(), true);
        return true;
    case FtpConnectResult::InvalidUrl:
        PostMessageBox(kInvalidUrlMessage);
        return false;
    case FtpConnectResult::Failed:
        break;
    default:
        return false;
    }
    const std::string message = kConnectionError + std::string("\r\n") + failure.message;
    SetLastError(message);
    // Off for this run only: the operator's setting stays as it is stored.
    Option::EnableFtp.Apply(0);
    m_switchedOff = true;
    m_ftp.DropSession();
    Report(FtpFeedEvent::Kind::Reconnected);
    Report(FtpFeedEvent::Kind::Failed, message);
    Report(FtpFeedEvent::Kind::SwitchedOff);
    return false;
}

bool CFtpFeed::CheckFtpXmlConnection()
{
    return m_ftp.Check();
}

bool CFtpFeed::UploadRaceDataXml(const std::string &remoteName, const TextBuilder &build)
{
    std::string &text = m_text;
    text.clear();
    if (build)
        build(text);
    FtpClient *connection = FtpXmlConnection();
    if (!connection->StoreBytes(remoteName, text)) {
        if (Stopping())
            return false;
        // The feed stays on: the next interval tries again.
        const std::string message = kConnectionError + std::string("\n") +
                                    FtpErrorWithReply(*connection);
        SetLastError(message);
        Report(FtpFeedEvent::Kind::Failed, message);
        return false;
    }
    {
        // Released before Report, which takes the same mutex through Stats.
        std::lock_guard lock(m_statsMutex);
        m_ftpBytesTotal += text.size();
        m_ftpBytesLast = text.size();
    }
    Report(FtpFeedEvent::Kind::Uploaded, remoteName);
    return true;
}

FtpFeedStats CFtpFeed::Stats() const
{
    std::lock_guard lock(m_statsMutex);
    return {m_ftpBytesTotal, m_ftpBytesLast, m_strFtpError};
}

void CFtpFeed::ResetStats()
{
    std::lock_guard lock(m_statsMutex);
    // m_ftpBytesTotal is left alone, so the total keeps growing across resets.
    m_ftpBytesLast = 0;
    m_strFtpError.clear();
}

void CFtpFeed::SetLastError(const std::string &text)
{
    std::lock_guard lock(m_statsMutex);
    m_strFtpError = text;
}

void CFtpFeed::Report(FtpFeedEvent::Kind kind, const std::string &text, bool connected)
{
    if (!m_listener)
        return;
    FtpFeedEvent event;
    event.kind = kind;
    event.stats = Stats();
    event.text = text;
    event.connected = connected;
    m_listener->OnFtpFeedEvent(event);
}
