/*
 * Opens FTP connections for a caller that gets either a logged-in client it owns or the reasons
 * there is none. Each call makes a new client tied to the session's cancel and time-outs.
 */
#include "reports/ftp/uploadsession.h"

CUploadSession::CUploadSession(const FtpCancel *cancel) : m_cancel(cancel) {}

bool CUploadSession::CanOpen()
{
    return FtpAvailable();
}

std::unique_ptr<FtpClient> CUploadSession::GetFtpConnection(const std::string &server, int port,
                                                            const std::string &user,
                                                            const std::string &password,
                                                            bool passive, int attempts,
                                                            FtpFailure &failure) const
{
    auto connection = std::make_unique<FtpClient>(m_cancel);
    connection->SetTimeouts(m_timeouts);
    if (connection->Connect(
            {.host = server, .port = port, .user = user, .password = password, .passive = passive},
            attempts))
        return connection;
    // The client is destroyed when this returns, so its reply, error text and cancelled flag are
    // copied out first.
    failure.lastResponse = connection->LastResponse();
    failure.message = connection->ErrorText();
    failure.cancelled = connection->Cancelled();
    return nullptr;
}
