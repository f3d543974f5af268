/*
 * Connects to the results upload server for the operator and reports failures in boxes.
 * OnUploadResults drives the sequence: connect, directly or through the runner given, then event
 * management, then disconnect. Closing the window and giving up one connect share a single cancel
 * object, and separate flags tell them apart; EndGiveUp makes the object usable again after a
 * connect was given up.
 */
#include "reports/ftp/uploadserver.h"

#include "platform/messagebox.h"
#include "reports/ftp/ftpsettings.h"

CUploadServer::CUploadServer() : m_upload(&m_cancel) {}

CUploadServer::~CUploadServer()
{
    DisconnectUploadServer();
}

void CUploadServer::Cancel()
{
    m_closing = true;
    m_cancel.Request();
}

void CUploadServer::GiveUpConnect()
{
    // Set before the request, so that the flag is already there when the cancelled connect returns
    // to OnUploadResults.
    m_givenUp = true;
    m_cancel.Request();
}

void CUploadServer::EndGiveUp()
{
    m_givenUp = false;
    // Cleared first and asked again when the window is closing meanwhile, so that a close is
    // never lost.
    m_cancel.Clear();
    if (m_closing)
        m_cancel.Request();
}

bool CUploadServer::ConnectUploadServer()
{
    FtpFailure failure;
    const FtpConnectResult result =
        m_upload.Connect(ReadFtpServerSettings(kUploadServerOptions), m_port, m_timeouts, failure);
    // Remembered so that OnUploadResults does not add its general failure box to the one about
    // missing settings.
    m_noServer = result == FtpConnectResult::NoServer;
    if (result == FtpConnectResult::Connected)
        return true;
    if (m_noServer)
        ShowMessageBox("No upload settings! Please use File->Upload Settings to enter credentials.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
    const std::string box = ConnectResultMessage(result, failure);
    if (!box.empty())
        ShowMessageBox(box);
    return false;
}

bool CUploadServer::ReconnectUploadServer()
{
    FtpFailure failure;
    const FtpConnectResult result = m_upload.Reconnect(failure);
    if (result == FtpConnectResult::InvalidUrl)
        ShowMessageBox(kInvalidUrlMessage);
    // Without a session no attempt is made and the failure stays unfilled, so that case takes the
    // fixed text.
    m_reconnectFailure = result == FtpConnectResult::NoSession ? std::string(kNoSessionMessage)
                                                               : ConnectFailureText(failure);
    return result == FtpConnectResult::Connected;
}

bool CUploadServer::CheckUploadConnection()
{
    return m_upload.Check();
}

void CUploadServer::DisconnectUploadServer()
{
    m_upload.Disconnect();
}

void CUploadServer::OnUploadResults(bool timing, const std::function<void()> &runEventManagement,
                                    const ConnectRunner &runConnect)
{
    const auto connect = [this] { return ConnectUploadServer(); };
    // Without upload settings nothing connects: the box that says so stands alone, with no
    // window of a connect behind it.
    const bool named = NamesFtpServer(ReadFtpServerSettings(kUploadServerOptions));
    const bool connected = runConnect && named ? runConnect(connect) : connect();
    // Tested before the result, because the connect may have succeeded just as the operator gave
    // up; that connection is closed here.
    if (m_givenUp) {
        // Whatever the connect came to, the operator has gone on without it.
        DisconnectUploadServer();
        EndGiveUp();
        return;
    }
    if (!connected) {
        if (!m_noServer)
            ShowMessageBox("Unable to establish connection with server.");
        return;
    }
    // While a session is timed the connection stays open and event management is not run.
    if (timing)
        return;
    if (runEventManagement)
        runEventManagement();
    DisconnectUploadServer();
}
