#include "platform/ftprequest.h"

#include "platform/utf8text.h"

#include <algorithm>

namespace {

// A worker's stop request is seen at least this often even without the cancel object's wake.
constexpr int kPollMs = 100;

bool IsUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Every byte but the separators and the unreserved ones escaped, as a URL path carries it.
std::string Escape(const std::string &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '/' || IsUnreserved(c)) {
            url += byte;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

long Seconds(long milliseconds)
{
    return std::max(1L, (milliseconds + 999) / 1000);
}

} // namespace

bool FtpAvailable()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string FtpClient::Url(const Request &request) const
{
    std::string host = m_endpoint.host;
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    // The folder goes absolute, its leading slash as %2F, so that the library changes to it
    // from the root and not from where the login left the user. A folder's own URL, ending
    // with its slash, asks for its listing.
    std::string url = "ftp://" + host + ":" + std::to_string(m_endpoint.port) + "/";
    if (!request.folder.empty())
        url += "%2F" + Escape(ToServer(request.folder.substr(1))) + "/" + Escape(ToServer(request.file));
    return url;
}

void FtpClient::Configure(void *easy, Request &request, const std::string &url,
                          curl_slist *commands)
{
    Handles &h = *m_handles;
    h.errorBuffer[0] = '\0';
    h.replyLines.clear();
    h.lastResponse = &m_lastResponse;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_endpoint.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_endpoint.password.c_str());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (!m_endpoint.passive)
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, m_timeouts.connectMs);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(m_timeouts.receiveMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, Seconds(m_timeouts.sendMs));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, h.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Handles::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &h);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Handles::Open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &h);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Handles::Close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &h);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::Discard);
    h.socketsOpened = 0;
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Request::BeforeCommands);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &request);
    if (commands)
        curl_easy_setopt(easy, CURLOPT_QUOTE, commands);
    if (request.listing) {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::Collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    } else if (request.read) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Request::Read);
        curl_easy_setopt(easy, CURLOPT_READDATA, &request);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.size));
        if (request.progress) {
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Request::Transfer);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
        }
    } else {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
}

int FtpClient::Run(void *easy, bool &cancelled)
{
    CURLM *multi = m_handles->multi;
    CURLcode result = CURLE_OK;
    cancelled = false;
    curl_multi_add_handle(multi, easy);
    for (;;) {
        if (m_cancel && m_cancel->Requested()) {
            cancelled = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;
            break;
        }
        curl_waitfd wake{};
        wake.fd = m_cancel ? m_cancel->WaitHandle() : -1;
        wake.events = CURL_WAIT_POLLIN;
        curl_multi_poll(multi, &wake, wake.fd >= 0 ? 1 : 0, kPollMs, nullptr);
    }
    return result;
}

bool FtpClient::Perform(Request &request)
{
    m_lastResponse.clear();
    m_errorText.clear();
    m_cancelled = false;
    m_bytesSent = 0;
    if (!request.login && !m_connected)
        return Refuse("There is no connection to the server.");
    if (!FtpAvailable())
        return Refuse("The FTP library could not be set up.");
    if (!m_handles)
        m_handles = std::make_unique<Handles>();
    CURL *easy = m_handles->multi ? curl_easy_init() : nullptr;
    if (!easy)
        return Refuse("The FTP library could not be set up.");

    // "OPTS UTF8 ON" is said once on each connection, before the first command that names
    // anything (a server that speaks UTF-8 anyway may refuse it). A request on the connection
    // told already says nothing; when the library finds that connection gone and makes a new
    // one, the request is given up before its first command and made again saying it first.
    request.namesInUtf8 = m_utf8;
    request.saysUtf8 = m_utf8 && !m_utf8Told;
    request.handles = m_handles.get();
    curl_slist *commands = nullptr;
    if (request.saysUtf8)
        commands = curl_slist_append(commands, "*OPTS UTF8 ON");
    for (const std::string &command : request.commands)
        commands = curl_slist_append(commands, command.c_str());
    Configure(easy, request, Url(request), commands);
    bool cancelled = false;
    CURLcode result = static_cast<CURLcode>(Run(easy, cancelled));
    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    request.connects += connects;
    if (request.newConnectionUntold) {
        curl_multi_remove_handle(m_handles->multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(commands);
        request.newConnectionUntold = false;
        m_utf8Told = false;
        return Perform(request);
    }
    if (request.saysUtf8)
        m_utf8Told = true;
    curl_off_t sent = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    m_bytesSent = static_cast<std::uint64_t>(sent);
    if (request.login && result == CURLE_OK && !cancelled) {
        const char *entry = nullptr;
        curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry);
        m_folder = entry && entry[0] == '/' ? Resolve(entry) : "/";
    }
    // Leaving a transfer that has not ended drops its connection without a word to the server.
    curl_multi_remove_handle(m_handles->multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(commands);
    // The reply is shown to the operator, the names in it as the program writes them.
    if (m_utf8)
        m_lastResponse = Utf8ToLatin1(m_lastResponse);

    if (cancelled) {
        m_cancelled = true;
        m_connected = false;
        m_errorText = "The operation was cancelled.";
        return false;
    }
    // A server that answers the listing of a folder it has entered with "no files" means an
    // empty folder.
    if (request.listing && result == CURLE_REMOTE_FILE_NOT_FOUND)
        result = CURLE_OK;
    if (request.listingTooLong) {
        m_errorText = "The server's listing is longer than any folder of the system can be.";
        return false;
    }
    if (result != CURLE_OK) {
        const char *buffer = m_handles->errorBuffer;
        m_errorText = buffer[0] ? buffer : curl_easy_strerror(result);
        while (!m_errorText.empty() && (m_errorText.back() == '\n' || m_errorText.back() == '\r'))
            m_errorText.pop_back();
        return false;
    }
    return true;
}
