#pragma once

#include "platform/ftpclient.h"
#include "reports/ftp/ftpsite.h"
#include "reports/ftp/uploadsession.h"

#include <memory>
#include <string>

// The texts of one FTP server's settings, as a connect takes them.
struct FtpServerSettings
{
    std::string server;
    std::string serverIp;
    std::string user;
    std::string password;
};

// The server part of a host text ("name", "name/folder", "ftp://user@name:2121/folder"); false
// when the text names no FTP server (another scheme, no server part). The folder and any port
// in the text are not used: the site record carries the port.
bool ParseFtpHost(const std::string &hostText, std::string &server);

enum class FtpConnectResult { Connected, NoServer, NoSession, InvalidUrl, Failed, Cancelled };

// Whether the settings name a server to connect to (by name or by address); a connect without
// one tries nothing and gives NoServer.
bool NamesFtpServer(const FtpServerSettings &settings);

// The boxes of the connect procedures when no session can be opened and when the host text
// names no FTP server.
inline constexpr const char *kNoSessionMessage =
    "Cannot open an Internet Session. Please check your internet configuration.";
inline constexpr const char *kInvalidUrlMessage = "Invalid FTP URL";

// The text of the box after a connect's last failed attempt: the server's last reply, a line
// break when there was one, and the error's text, each without line breaks of its own.
std::string ConnectFailureText(const FtpFailure &failure);
// The box a connect that did not connect shows: empty when it shows none (connected,
// cancelled, or no server set, which each use reports in its own way).
std::string ConnectResultMessage(FtpConnectResult result, const FtpFailure &failure);
// The error's text, followed by the server's refusal when a reply refused the request.
std::string FtpErrorWithReply(const FtpClient &connection);
// A reply or an error's text on one line for a box: its line breaks removed, cut to the 255
// characters the platform's texts were read into.
std::string WithoutLineBreaks(const std::string &text);

// The session, the connection and the site record of one FTP use, with the connect, reconnect
// and check procedures both uses share. Each use reports the results in its own way.
class FtpServerConnection
{
public:
    explicit FtpServerConnection(const FtpCancel *cancel) : m_cancel(cancel) {}

    // Fills the site record (passive, three attempts, the port given), drops the connection
    // and then the session, opens a new session and connects through it.
    FtpConnectResult Connect(const FtpServerSettings &settings, int port,
                             const FtpTimeouts &timeouts, FtpFailure &failure);
    // A new connection from the existing session to the site of the last connect, in place
    // of the old one.
    FtpConnectResult Reconnect(FtpFailure &failure);
    // True when the connection answers; otherwise it is dropped.
    bool Check();
    void DropSession() { m_pSession.reset(); }
    // The connection, then the session.
    void Disconnect();

    bool HasConnection() const { return m_pConnection != nullptr; }
    bool HasSession() const { return m_pSession != nullptr; }
    FtpClient *Connection() const { return m_pConnection.get(); }

private:
    const FtpCancel *m_cancel;
    std::unique_ptr<CUploadSession> m_pSession;
    std::unique_ptr<FtpClient> m_pConnection;
    CFtpSite m_site;
};
