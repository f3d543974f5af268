#pragma once

#include "platform/ftpclient.h"

#include <memory>
#include <string>

// Why a connection could not be made: the server's last reply and the error's own text. A
// cancelled request is no failure to report.
struct FtpFailure
{
    std::string lastResponse;
    std::string message;
    bool cancelled = false;
};

// The internet session both FTP uses open their connections through: it holds the time-outs
// each connection gets and the cancel that ends every wait of its connections at once.
class CUploadSession
{
public:
    // The session's default time-outs, for the connection, the control answers and the data.
    static constexpr long kTimeoutMs = 30000;

    explicit CUploadSession(const FtpCancel *cancel = nullptr);

    // False when the FTP library cannot be used at all.
    static bool CanOpen();

    void SetTimeouts(const FtpTimeouts &timeouts) { m_timeouts = timeouts; }

    // A connection logged in to the server, trying up to `attempts` times; null with the
    // failure of the last try.
    std::unique_ptr<FtpClient> GetFtpConnection(const std::string &server, int port,
                                                const std::string &user,
                                                const std::string &password, bool passive,
                                                int attempts, FtpFailure &failure) const;

private:
    const FtpCancel *m_cancel;
    FtpTimeouts m_timeouts{kTimeoutMs, kTimeoutMs, kTimeoutMs};
};
