#pragma once

#include "platform/ftpclient.h"
#include "reports/ftp/ftpserverconnection.h"

#include <atomic>
#include <functional>

// The main window's connection to the results upload server: its session, connection and
// site record with the connect, reconnect and check procedures, and the Upload Results
// command. The main window owns one and forwards to it.
//
// A connect waits for the server (three attempts of up to the time-outs each), so the window
// runs it off its own thread and shows the "Status" window ("Connecting...") meanwhile; the
// boxes go through ShowMessageBox, which brings them to the window's thread. The members carry
// no lock: the event management decides who uses the connection when.
class CUploadServer
{
public:
    CUploadServer();
    ~CUploadServer();
    CUploadServer(const CUploadServer &) = delete;
    CUploadServer &operator=(const CUploadServer &) = delete;

    // A fresh session and connection from the settings store's upload settings, read now.
    bool ConnectUploadServer();
    // A new connection from the existing session; true only when it was made.
    bool ReconnectUploadServer();
    // Why the last reconnect made no connection: the server's last reply and the error.
    const std::string &ReconnectFailure() const { return m_reconnectFailure; }
    // True when the connection answers a request for its folder; otherwise it is dropped.
    bool CheckUploadConnection();
    // The connection, then the session.
    void DisconnectUploadServer();
    FtpClient *UploadConnection() const { return m_upload.Connection(); }
    bool HasUploadSession() const { return m_upload.HasSession(); }

    // Runs the connect given and gives its result: the window runs it off its own thread.
    using ConnectRunner = std::function<bool(const std::function<bool()> &connect)>;

    // The Upload Results command: connects ("Unable to establish connection with server."
    // when that fails; without upload settings no connection is tried, the runner is not run
    // and the box of the connect is the only one), through the runner when one is given; while
    // a session is timed the connection is kept and nothing more happens; otherwise the event
    // management runs and the connection and the session are closed after it. A connect given
    // up ends the command without a word.
    void OnUploadResults(bool timing, const std::function<void()> &runEventManagement,
                         const ConnectRunner &runConnect = {});

    // Ends at once any wait of a connect or request running on another thread, and every
    // later one: for the main window's close.
    void Cancel();
    // The operator gave up the connect of Upload Results (the "Connecting..." window was
    // closed): its wait ends at once, and once the connect has returned the command drops what
    // it may have made, so that nothing uses a connection given up. Later connects are not
    // affected.
    void GiveUpConnect();

    // The port the site record gets (21) and the session's time-outs, for tests.
    void SetServerPort(int port) { m_port = port; }
    void SetTimeouts(const FtpTimeouts &timeouts) { m_timeouts = timeouts; }

private:
    // A give-up is over once the connect it ended has returned; a close never is.
    void EndGiveUp();

    FtpCancel m_cancel;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_givenUp{false};
    FtpServerConnection m_upload;
    int m_port = 21;
    std::string m_reconnectFailure;
    // The last connect found no server to try: its own box says so, and nothing failed.
    std::atomic<bool> m_noServer{false};
    FtpTimeouts m_timeouts{CUploadSession::kTimeoutMs, CUploadSession::kTimeoutMs,
                           CUploadSession::kTimeoutMs};
};
