#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// FTP on libcurl: one control connection to one server, with the folder operations, the typed
// listing and the uploads the publishing code needs. Only this file's implementation sees
// libcurl.
//
// The client keeps its own current folder (the server's follows every request, since each
// request names its folder absolutely), so a connection that had to be made again lands where
// the last one was. The password goes to libcurl as a credential, never into a URL, and is
// never written anywhere. A name (folder or file) holding CR, LF or NUL is refused before
// anything is sent: it could end the command and start another one.
//
// Names are the program's Latin-1 text. A server whose FEAT offers "UTF8" is told "OPTS UTF8
// ON" (once on every connection the library makes to it) and gets them in UTF-8, and the names it
// lists and replies with are read as UTF-8; any other server gets and gives Latin-1 bytes. A
// listed name the program's text cannot hold is left out, as a name that is not plain is.
//
// One thread at a time uses a client. Every wait inside an operation is bounded by the
// time-outs and ends at once when the cancel object given at construction is set.

struct FtpEndpoint
{
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = true;
};

struct FtpTimeouts
{
    // The TCP connection together with the server's greeting and the login.
    long connectMs = 30000;
    // The longest silence of the server while it owes an answer on the control connection.
    long receiveMs = 30000;
    // The longest stall of a transfer on the data connection.
    long sendMs = 30000;
};

enum class FtpEntryType { File, Folder, Other };

struct FtpEntry
{
    std::string name;
    FtpEntryType type = FtpEntryType::Other;
    std::uint64_t size = 0;
};

// Set from any thread to end the operations of every client that watches it; they fail at
// once with Cancelled(). Cleared by its owner when no operation runs.
class FtpCancel
{
public:
    FtpCancel();
    ~FtpCancel();
    FtpCancel(const FtpCancel &) = delete;
    FtpCancel &operator=(const FtpCancel &) = delete;

    void Request();
    void Clear();
    bool Requested() const { return m_requested.load(); }
    // Readable while a cancel is requested, so that a wait can watch it with its sockets.
    int WaitHandle() const { return m_event; }

private:
    std::atomic<bool> m_requested{false};
    int m_event = -1;
};

// True when the FTP library could be set up (once per process).
bool FtpAvailable();

// True when the text may be sent in an FTP command: no CR, LF or NUL.
bool IsSafeFtpName(std::string_view name);

struct curl_slist;

class FtpClient
{
public:
    explicit FtpClient(const FtpCancel *cancel = nullptr);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void SetTimeouts(const FtpTimeouts &timeouts) { m_timeouts = timeouts; }

    // Drops any connection and logs in afresh, trying up to `attempts` times (a cancel ends
    // the tries). The current folder becomes the one the server starts the user in.
    bool Connect(const FtpEndpoint &endpoint, int attempts = 1);
    bool IsConnected() const { return m_connected; }
    // The server offered UTF-8 names at the last connect.
    bool NamesInUtf8() const { return m_utf8; }
    // Drops the connection without waiting for the server: nothing is sent that could hang.
    void Close();

    // Asks the server for its current folder, which proves that the connection answers, and
    // gives the client's own. False when the server does not answer, or when the connection
    // had been lost (the library had to make a new one to ask).
    bool GetCurrentDirectory(std::string &folder);
    const std::string &CurrentFolder() const { return m_folder; }
    // Enters the folder (absolute, or relative to the current one; "." and ".." understood)
    // when the server lets the user change into it.
    bool SetCurrentDirectory(const std::string &path);

    // Each name is absolute or relative to the current folder.
    bool CreateDirectory(const std::string &name);
    bool RemoveDirectory(const std::string &name);
    bool Remove(const std::string &name);

    // The entries of the current folder (or of the folder given), fresh from the server;
    // "." and ".." are left out, and so is every name that is not a plain name of that folder
    // (platform/ftplisting.h), which LeftOut() then gives. An empty folder gives an empty list
    // and true; a listing that fails or times out gives false.
    bool List(std::vector<FtpEntry> &entries, const std::string &folder = std::string());
    const std::vector<std::string> &LeftOut() const { return m_leftOut; }

    // Bytes sent so far and the total, during an upload.
    using Progress = std::function<void(std::uint64_t sent, std::uint64_t total)>;
    // Writes the bytes as the remote file (binary).
    bool StoreBytes(const std::string &remoteName, std::string_view bytes,
                    const Progress &progress = Progress());
    // Copies a local file to the remote file (binary).
    bool StoreFile(const std::string &localPath, const std::string &remoteName,
                   const Progress &progress = Progress());

    // The bytes the last upload put on the data connection.
    std::uint64_t LastBytesSent() const { return m_bytesSent; }

    // The server's last reply, whole (the lines of a multi-line reply joined by CR LF).
    const std::string &LastResponse() const { return m_lastResponse; }
    // The reply code of the last reply, 0 when none came.
    int LastResponseCode() const;
    // Why the last operation failed; empty after a success.
    const std::string &ErrorText() const { return m_errorText; }
    // The last operation failed because it was cancelled.
    bool Cancelled() const { return m_cancelled; }

private:
    struct Handles;
    struct Request;

    std::string Url(const Request &request) const;
    void Configure(void *easy, Request &request, const std::string &url, curl_slist *commands);
    // The library's result code.
    int Run(void *easy, bool &cancelled);
    bool Perform(Request &request);
    bool Refuse(const std::string &text);
    bool CheckNames(std::initializer_list<const std::string *> names);
    // The absolute folder of a path relative to the current folder.
    std::string Resolve(const std::string &path) const;
    bool Quote(const std::string &command, const std::string &path);
    // Asks the server whether it takes UTF-8 names, after the login.
    void AskNameEncoding();
    // A name as the server reads it.
    std::string ToServer(const std::string &name) const;

    const FtpCancel *m_cancel;
    FtpTimeouts m_timeouts;
    FtpEndpoint m_endpoint;
    std::unique_ptr<Handles> m_handles;
    bool m_connected = false;
    bool m_utf8 = false;
    // The connection the library keeps has been told "OPTS UTF8 ON".
    bool m_utf8Told = false;
    std::string m_folder = "/";
    std::string m_lastResponse;
    std::string m_errorText;
    bool m_cancelled = false;
    std::uint64_t m_bytesSent = 0;
    std::vector<std::string> m_leftOut;
};
