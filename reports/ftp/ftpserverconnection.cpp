/*
 * Opens, renews, probes and closes one FTP connection, and turns the outcomes into text for the
 * operator. Connect fills the site record, opens a session and asks it for the connection.
 * Reconnect reuses both record and session, so it only works after a Connect that got as far as
 * opening a session. Outcomes come back as a result code with an FtpFailure, from which the text
 * functions build a message; no box is shown from here.
 */
#include "reports/ftp/ftpserverconnection.h"

#include <cctype>

namespace {

bool IsFtpScheme(const std::string &scheme)
{
    return scheme.size() == 3 && std::tolower(static_cast<unsigned char>(scheme[0])) == 'f' &&
           std::tolower(static_cast<unsigned char>(scheme[1])) == 't' &&
           std::tolower(static_cast<unsigned char>(scheme[2])) == 'p';
}

} // namespace

bool ParseFtpHost(const std::string &hostText, std::string &server)
{
    server.clear();
    std::string rest = hostText;
    const std::size_t scheme = hostText.find("://");
    if (scheme != std::string::npos) {
        if (!IsFtpScheme(hostText.substr(0, scheme)))
            return false;
        rest = hostText.substr(scheme + 3);
    }
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' counts, so a login that itself contains one goes as a whole: "a@b:pw@host"
    // gives "host". The folder is already cut off, so an '@' in it cannot be mistaken for this
    // one.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    // Brackets enclose an IPv6 address, whose own colons would otherwise be cut as a port:
    // "[::1]:21" gives "::1".
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        server = authority.substr(1, close - 1);
    } else {
        server = authority.substr(0, authority.find(':'));
    }
    return !server.empty();
}

std::string ConnectFailureText(const FtpFailure &failure)
{
    const std::string response = WithoutLineBreaks(failure.lastResponse);
    return response + (response.empty() ? "" : "\r\n") + WithoutLineBreaks(failure.message);
}

std::string ConnectResultMessage(FtpConnectResult result, const FtpFailure &failure)
{
    switch (result) {
    case FtpConnectResult::NoSession:
        return kNoSessionMessage;
    case FtpConnectResult::InvalidUrl:
        return kInvalidUrlMessage;
    case FtpConnectResult::Failed:
        return ConnectFailureText(failure);
    case FtpConnectResult::Connected:
    case FtpConnectResult::NoServer:
    case FtpConnectResult::Cancelled:
        break;
    }
    return {};
}

std::string FtpErrorWithReply(const FtpClient &connection)
{
    std::string text = WithoutLineBreaks(connection.ErrorText());
    // FTP replies from 400 up are refusals: a 550 is appended, a 226 left over from an earlier
    // success is not.
    if (connection.LastResponseCode() >= 400)
        text += "\r\n" + WithoutLineBreaks(connection.LastResponse());
    return text;
}

bool NamesFtpServer(const FtpServerSettings &settings)
{
    return !settings.serverIp.empty() || !settings.server.empty();
}

FtpConnectResult FtpServerConnection::Connect(const FtpServerSettings &settings, int port,
                                              const FtpTimeouts &timeouts, FtpFailure &failure)
{
    // Tested before anything is touched, so NoServer leaves an open connection and the site record
    // as they were.
    if (!NamesFtpServer(settings))
        return FtpConnectResult::NoServer;
    m_site = CFtpSite{};
    m_site.m_bPassive = true;
    m_site.m_nAttempts = 3;
    m_site.m_nPort = port;
    m_site.m_strHost = !settings.serverIp.empty() ? settings.serverIp : settings.server;
    m_site.m_strUser = settings.user;
    m_site.m_strPassword = settings.password;

    Disconnect();
    if (!CUploadSession::CanOpen())
        return FtpConnectResult::NoSession;
    m_pSession = std::make_unique<CUploadSession>(m_cancel);
    m_pSession->SetTimeouts(timeouts);
    std::string server;
    // The new session is already open here, so InvalidUrl leaves a session without a connection
    // until the next Connect or Disconnect.
    if (!ParseFtpHost(m_site.m_strHost, server))
        return FtpConnectResult::InvalidUrl;
    m_pConnection = m_pSession->GetFtpConnection(server, m_site.m_nPort, m_site.m_strUser,
                                                 m_site.m_strPassword, m_site.m_bPassive,
                                                 m_site.m_nAttempts, failure);
    if (m_pConnection)
        return FtpConnectResult::Connected;
    return failure.cancelled ? FtpConnectResult::Cancelled : FtpConnectResult::Failed;
}

FtpConnectResult FtpServerConnection::Reconnect(FtpFailure &failure)
{
    std::string server;
    if (!ParseFtpHost(m_site.m_strHost, server))
        return FtpConnectResult::InvalidUrl;
    if (!m_pSession)
        return FtpConnectResult::NoSession;
    // The old connection goes before the new one is asked for, so a failed attempt leaves none.
    // One attempt is made here, not the number in the site record.
    m_pConnection.reset();
    m_pConnection = m_pSession->GetFtpConnection(server, m_site.m_nPort, m_site.m_strUser,
                                                 m_site.m_strPassword, m_site.m_bPassive, 1,
                                                 failure);
    if (m_pConnection)
        return FtpConnectResult::Connected;
    return failure.cancelled ? FtpConnectResult::Cancelled : FtpConnectResult::Failed;
}

bool FtpServerConnection::Check()
{
    if (!m_pConnection)
        return false;
    // The folder's name is not used; the request only makes the server answer. On failure the
    // session stays, which is what lets Reconnect follow.
    std::string folder;
    if (m_pConnection->GetCurrentDirectory(folder))
        return true;
    m_pConnection.reset();
    return false;
}

void FtpServerConnection::Disconnect()
{
    m_pConnection.reset();
    m_pSession.reset();
}

std::string WithoutLineBreaks(const std::string &text)
{
    // The platform's texts were read into buffers of this size.
    constexpr std::size_t kTextLimit = 255;
    std::string flat;
    for (char c : text)
        if (c != '\r' && c != '\n')
            flat += c;
    // The cut comes after the breaks are gone, so only kept characters count. Breaks are not
    // replaced by a blank: "a\r\nb" becomes "ab".
    return flat.substr(0, kTextLimit);
}
