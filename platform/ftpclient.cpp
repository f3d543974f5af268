#include "platform/ftpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool IsValidHost(const std::string &host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
               c == '_' || c == ':';
    });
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

bool IsSafeFtpName(std::string_view name)
{
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

FtpCancel::FtpCancel() : m_event(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

FtpCancel::~FtpCancel()
{
    if (m_event >= 0)
        close(m_event);
}

void FtpCancel::Request()
{
    m_requested = true;
    const std::uint64_t one = 1;
    if (m_event >= 0)
        [[maybe_unused]] const ssize_t ignored = write(m_event, &one, sizeof one);
}

void FtpCancel::Clear()
{
    m_requested = false;
    std::uint64_t count = 0;
    if (m_event >= 0)
        [[maybe_unused]] const ssize_t ignored = read(m_event, &count, sizeof count);
}

// The library's handles of one connection, and the sockets it opened for it: those are ended
// before the handles go, so that closing never waits for an answer to QUIT.
struct FtpClient::Handles
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    std::set<curl_socket_t> sockets;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The lines of the reply being received.
    std::vector<std::string> replyLines;
    std::string *lastResponse = nullptr;

    Handles() : multi(curl_multi_init()), easy(curl_easy_init()) {}
    ~Handles()
    {
        for (curl_socket_t socket : sockets)
            shutdown(socket, SHUT_RDWR);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }

    static curl_socket_t Open(void *self, curlsocktype, curl_sockaddr *address)
    {
        const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC,
                              address->protocol);
        if (fd < 0)
            return CURL_SOCKET_BAD;
        static_cast<Handles *>(self)->sockets.insert(fd);
        return fd;
    }

    static int Close(void *self, curl_socket_t fd)
    {
        static_cast<Handles *>(self)->sockets.erase(fd);
        return close(fd);
    }

    // Every reply of the server comes here line by line; a reply ends with the line that has
    // a blank after its code.
    static size_t Header(char *data, size_t size, size_t count, void *self)
    {
        auto *handles = static_cast<Handles *>(self);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                           std::isdigit(static_cast<unsigned char>(line[1])) &&
                           std::isdigit(static_cast<unsigned char>(line[2]));
        if (!coded && handles->replyLines.empty())
            return size * count;
        handles->replyLines.push_back(line);
        if (coded && (line.size() == 3 || line[3] == ' ')) {
            std::string reply;
            for (const std::string &part : handles->replyLines)
                reply += (reply.empty() ? "" : "\r\n") + part;
            *handles->lastResponse = reply;
            handles->replyLines.clear();
        }
        return size * count;
    }
};

// One request to the server: a folder to enter and a file in it (or a listing pattern), the
// commands sent before, and what to upload.
struct FtpClient::Request
{
    bool login = false;
    // Absolute; empty: the request enters no folder.
    std::string folder;
    std::string file;
    std::vector<std::string> commands;
    std::vector<FtpEntry> *entries = nullptr;
    // An upload reads its bytes from here.
    std::function<std::size_t(char *, std::size_t)> read;
    std::uint64_t size = 0;
    const Progress *progress = nullptr;
    // Connections the library had to make for it.
    long connects = 0;

    static size_t Read(char *buffer, size_t size, size_t count, void *self)
    {
        return static_cast<Request *>(self)->read(buffer, size * count);
    }

    static size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

    static long ListEntry(const curl_fileinfo *info, void *self, int)
    {
        auto *request = static_cast<Request *>(self);
        const std::string name = info->filename ? info->filename : "";
        if (name != "." && name != ".." && !name.empty()) {
            FtpEntry entry;
            entry.name = name;
            entry.type = info->filetype == CURLFILETYPE_DIRECTORY ? FtpEntryType::Folder
                         : info->filetype == CURLFILETYPE_FILE    ? FtpEntryType::File
                                                                  : FtpEntryType::Other;
            entry.size = static_cast<std::uint64_t>(info->size);
            request->entries->push_back(std::move(entry));
        }
        return CURL_CHUNK_BGN_FUNC_SKIP;
    }

    static int Transfer(void *self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        auto *request = static_cast<Request *>(self);
        if (request->progress && *request->progress)
            (*request->progress)(static_cast<std::uint64_t>(sent),
                                 static_cast<std::uint64_t>(total));
        return 0;
    }
};

FtpClient::FtpClient(const FtpCancel *cancel) : m_cancel(cancel) {}

FtpClient::~FtpClient() = default;

void FtpClient::Close()
{
    m_handles.reset();
    m_connected = false;
}

bool FtpClient::Refuse(const std::string &text)
{
    m_lastResponse.clear();
    m_errorText = text;
    m_cancelled = false;
    return false;
}

bool FtpClient::CheckNames(std::initializer_list<const std::string *> names)
{
    for (const std::string *name : names)
        if (!IsSafeFtpName(*name))
            return Refuse("The name holds a line break or a NUL character; it was not sent.");
    return true;
}

std::string FtpClient::Resolve(const std::string &path) const
{
    std::vector<std::string> parts;
    auto add = [&parts](const std::string &text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            const std::string part = text.substr(start, slash - start);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = slash + 1;
        }
    };
    if (path.empty() || path[0] != '/')
        add(m_folder);
    add(path);
    std::string absolute;
    for (const std::string &part : parts)
        absolute += "/" + part;
    return absolute.empty() ? "/" : absolute;
}

bool FtpClient::Perform(Request &request)
{
    m_lastResponse.clear();
    m_errorText.clear();
    m_cancelled = false;
    if (!request.login && !m_connected)
        return Refuse("There is no connection to the server.");
    if (!FtpAvailable())
        return Refuse("The FTP library could not be set up.");
    if (!m_handles)
        m_handles = std::make_unique<Handles>();
    Handles &h = *m_handles;
    if (!h.multi || !h.easy)
        return Refuse("The FTP library could not be set up.");

    std::string host = m_endpoint.host;
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    // The folder goes absolute, its leading slash as %2F, so that the library changes to it
    // from the root and not from where the login left the user. A listing's pattern stays
    // unescaped: the library matches it as it stands.
    std::string url = "ftp://" + host + ":" + std::to_string(m_endpoint.port) + "/";
    if (!request.folder.empty())
        url += "%2F" + Escape(request.folder.substr(1)) + "/" +
               (request.entries ? request.file : Escape(request.file));

    CURL *easy = h.easy;
    curl_easy_reset(easy);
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

    curl_slist *commands = nullptr;
    for (const std::string &command : request.commands)
        commands = curl_slist_append(commands, command.c_str());
    if (commands)
        curl_easy_setopt(easy, CURLOPT_QUOTE, commands);
    if (request.entries) {
        curl_easy_setopt(easy, CURLOPT_WILDCARDMATCH, 1L);
        curl_easy_setopt(easy, CURLOPT_CHUNK_BGN_FUNCTION, &Request::ListEntry);
        curl_easy_setopt(easy, CURLOPT_CHUNK_DATA, &request);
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

    CURLcode result = CURLE_OK;
    bool cancelled = false;
    curl_multi_add_handle(h.multi, easy);
    for (;;) {
        if (m_cancel && m_cancel->Requested()) {
            cancelled = true;
            break;
        }
        int running = 0;
        const CURLMcode step = curl_multi_perform(h.multi, &running);
        if (step != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(h.multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;
            break;
        }
        curl_waitfd wake{};
        wake.fd = m_cancel ? m_cancel->WaitHandle() : -1;
        wake.events = CURL_WAIT_POLLIN;
        curl_multi_poll(h.multi, &wake, wake.fd >= 0 ? 1 : 0, kPollMs, nullptr);
    }
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &request.connects);
    if (request.login && result == CURLE_OK && !cancelled) {
        const char *entry = nullptr;
        curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry);
        m_folder = entry && entry[0] == '/' ? Resolve(entry) : "/";
    }
    // Leaving a transfer that has not ended drops its connection without a word to the server.
    curl_multi_remove_handle(h.multi, easy);
    curl_slist_free_all(commands);

    if (cancelled) {
        m_cancelled = true;
        m_connected = false;
        m_errorText = "The operation was cancelled.";
        return false;
    }
    // A listing that matched nothing is an empty folder.
    if (request.entries && result == CURLE_REMOTE_FILE_NOT_FOUND)
        result = CURLE_OK;
    if (result != CURLE_OK) {
        m_errorText = h.errorBuffer[0] ? h.errorBuffer : curl_easy_strerror(result);
        while (!m_errorText.empty() && (m_errorText.back() == '\n' || m_errorText.back() == '\r'))
            m_errorText.pop_back();
        return false;
    }
    return true;
}

bool FtpClient::Connect(const FtpEndpoint &endpoint, int attempts)
{
    Close();
    m_endpoint = endpoint;
    m_folder = "/";
    if (!CheckNames({&endpoint.user, &endpoint.password}))
        return false;
    if (!IsValidHost(endpoint.host))
        return Refuse("The server name is not valid.");
    for (int attempt = 0; attempt < std::max(1, attempts); ++attempt) {
        Request login;
        login.login = true;
        if (Perform(login)) {
            m_connected = true;
            return true;
        }
        if (m_cancelled)
            break;
    }
    return false;
}

bool FtpClient::GetCurrentDirectory(std::string &folder)
{
    Request request;
    request.commands = {"PWD"};
    if (!Perform(request))
        return false;
    if (request.connects > 0)
        return Refuse("The connection to the server had been lost.");
    folder = m_folder;
    return true;
}

bool FtpClient::SetCurrentDirectory(const std::string &path)
{
    if (!CheckNames({&path}))
        return false;
    Request request;
    request.folder = Resolve(path);
    if (!Perform(request))
        return false;
    m_folder = request.folder;
    return true;
}

bool FtpClient::Quote(const std::string &command, const std::string &path)
{
    if (!CheckNames({&path}))
        return false;
    Request request;
    request.commands = {command + " " + Resolve(path)};
    return Perform(request);
}

bool FtpClient::CreateDirectory(const std::string &name)
{
    return Quote("MKD", name);
}

bool FtpClient::RemoveDirectory(const std::string &name)
{
    return Quote("RMD", name);
}

bool FtpClient::Remove(const std::string &name)
{
    return Quote("DELE", name);
}

bool FtpClient::List(std::vector<FtpEntry> &entries, const std::string &folder)
{
    entries.clear();
    if (!CheckNames({&folder}))
        return false;
    Request request;
    request.folder = Resolve(folder);
    request.file = "*";
    request.entries = &entries;
    if (Perform(request))
        return true;
    entries.clear();
    return false;
}

bool FtpClient::StoreBytes(const std::string &remoteName, std::string_view bytes,
                           const Progress &progress)
{
    if (!CheckNames({&remoteName}))
        return false;
    const std::string path = Resolve(remoteName);
    const std::size_t slash = path.rfind('/');
    Request request;
    request.folder = slash == 0 ? "/" : path.substr(0, slash);
    request.file = path.substr(slash + 1);
    if (request.file.empty())
        return Refuse("No remote file name was given.");
    std::size_t offset = 0;
    request.read = [&](char *buffer, std::size_t room) {
        const std::size_t count = std::min(room, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, count, buffer);
        offset += count;
        return count;
    };
    request.size = bytes.size();
    request.progress = &progress;
    return Perform(request);
}

bool FtpClient::StoreFile(const std::string &localPath, const std::string &remoteName,
                          const Progress &progress)
{
    if (!CheckNames({&remoteName}))
        return false;
    std::FILE *file = std::fopen(localPath.c_str(), "rb");
    struct stat st {};
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (file)
            std::fclose(file);
        return Refuse("The local file could not be read.");
    }
    const std::string path = Resolve(remoteName);
    const std::size_t slash = path.rfind('/');
    Request request;
    request.folder = slash == 0 ? "/" : path.substr(0, slash);
    request.file = path.substr(slash + 1);
    bool readFailed = false;
    request.read = [&](char *buffer, std::size_t room) -> std::size_t {
        const std::size_t count = std::fread(buffer, 1, room, file);
        if (count < room && std::ferror(file)) {
            readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return count;
    };
    request.size = static_cast<std::uint64_t>(st.st_size);
    request.progress = &progress;
    const bool stored = !request.file.empty() && Perform(request);
    std::fclose(file);
    if (request.file.empty())
        return Refuse("No remote file name was given.");
    if (readFailed)
        return Refuse("The local file could not be read.");
    return stored;
}

int FtpClient::LastResponseCode() const
{
    if (m_lastResponse.size() < 3 || !std::isdigit(static_cast<unsigned char>(m_lastResponse[0])))
        return 0;
    return std::atoi(m_lastResponse.substr(0, 3).c_str());
}
