/*
 * Turns the client's public calls into requests for one shared routine, Perform, and keeps the
 * state that outlives a request: the current folder, the name encoding and the last reply. An
 * operation that takes a name first refuses unsafe characters, then makes the path absolute
 * against m_folder, fills a Request and runs it. Connect resets that state, logs in and settles
 * the encoding, so it comes before the other operations. The cancel object pairs a flag with an
 * event descriptor, so that code can either poll it or sleep on it.
 */
#include "platform/ftprequest.h"

#include "platform/ftplisting.h"
#include "platform/utf8text.h"

#include <algorithm>
#include <cstdio>

#include <sys/eventfd.h>
#include <sys/stat.h>

namespace {

// Characters with a meaning in a URL, such as '/', '@' and '?', are refused along with blanks; ':'
// passes, which IPv6 addresses need.
bool IsValidHost(const std::string &host)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
               c == '_' || c == ':';
    });
}

// A FEAT reply lists "UTF8" on a line of its own.
bool OffersUtf8(const std::string &reply)
{
    // A refusal such as a 500 reply offers nothing, whatever its text holds.
    if (reply.rfind("211", 0) != 0)
        return false;
    std::size_t start = 0;
    while (start < reply.size()) {
        // A last line without CR LF ends at the reply's end; start then lies past the size, which
        // ends the loop.
        const std::size_t end = std::min(reply.find("\r\n", start), reply.size());
        std::string feature = reply.substr(start, end - start);
        start = end + 2;
        feature.erase(0, feature.find_first_not_of(' '));
        feature.erase(feature.find_last_not_of(' ') + 1);
        std::transform(feature.begin(), feature.end(), feature.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The whole trimmed line has to match: " utf8" counts, "UTF8 x" does not.
        if (feature == "UTF8")
            return true;
    }
    return false;
}

} // namespace

bool IsSafeFtpName(std::string_view name)
{
    // The explicit length keeps the NUL in the set; taken as a C string, the literal would end
    // before it.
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
    // The flag is set before the event is written, so a waiter woken by the descriptor already
    // finds Requested() true.
    m_requested = true;
    const std::uint64_t one = 1;
    if (m_event >= 0)
        [[maybe_unused]] const ssize_t ignored = write(m_event, &one, sizeof one);
}

void FtpCancel::Clear()
{
    m_requested = false;
    // One read takes the counter back to zero however many requests were added; with none pending
    // it returns at once, because the descriptor does not block.
    std::uint64_t count = 0;
    if (m_event >= 0)
        [[maybe_unused]] const ssize_t ignored = read(m_event, &count, sizeof count);
}

FtpClient::FtpClient(const FtpCancel *cancel) : m_cancel(cancel) {}

// Defined here because unique_ptr needs the complete Handles type to delete it, and the header
// only declares it.
FtpClient::~FtpClient() = default;

void FtpClient::Close()
{
    // The folder and the encoding stay; what goes is the knowledge tied to this one connection.
    m_handles.reset();
    m_connected = false;
    m_utf8Told = false;
}

// Returns false so that callers can return its result directly. Clearing the last reply makes
// LastResponseCode give 0 instead of the code of an earlier operation.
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

// Works on the text alone, without asking the server. In "/a/b" the path "../c//d/." gives
// "/a/c/d": ".." drops "b", and empty and "." parts are skipped. A ".." at the root is ignored,
// and the result has no '/' at its end unless it is "/" itself.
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
    // An empty path therefore means the current folder, which List relies on for its default
    // argument.
    if (path.empty() || path[0] != '/')
        add(m_folder);
    add(path);
    std::string absolute;
    for (const std::string &part : parts)
        absolute += "/" + part;
    return absolute.empty() ? "/" : absolute;
}

bool FtpClient::Connect(const FtpEndpoint &endpoint, int attempts)
{
    Close();
    m_endpoint = endpoint;
    m_folder = "/";
    m_utf8 = false;
    m_utf8Told = false;
    if (!CheckNames({&endpoint.user, &endpoint.password}))
        return false;
    if (!IsValidHost(endpoint.host))
        return Refuse("The server name is not valid.");
    // Zero or a negative count still makes one try.
    for (int attempt = 0; attempt < std::max(1, attempts); ++attempt) {
        Request login;
        login.login = true;
        if (Perform(login)) {
            m_connected = true;
            AskNameEncoding();
            return true;
        }
        if (m_cancelled)
            break;
    }
    return false;
}

void FtpClient::AskNameEncoding()
{
    // A server that knows no FEAT refuses it, which ends nothing: it takes Latin-1.
    Request features;
    // The leading '*' tells libcurl to go on when the server refuses the command; it is not sent.
    features.commands = {"*FEAT"};
    if (!Perform(features) || !OffersUtf8(m_lastResponse))
        return;
    m_utf8 = true;
    // The folder the login left the user in was named in the server's form.
    m_folder = Latin1OfUtf8(m_folder).value_or("/");
    // The connection is told at once, before any name goes over it.
    Request utf8;
    Perform(utf8);
}

// For a UTF-8 server the single byte E9 becomes C3 A9.
std::string FtpClient::ToServer(const std::string &name) const
{
    return m_utf8 ? Latin1ToUtf8(name) : name;
}

bool FtpClient::GetCurrentDirectory(std::string &folder)
{
    Request request;
    request.commands = {"PWD"};
    if (!Perform(request))
        return false;
    // An answer over a new connection does not prove that the old one was alive, so it counts as a
    // failure.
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
    // Taken over only after the server accepted the folder; a failure leaves the client where it
    // was.
    m_folder = request.folder;
    return true;
}

bool FtpClient::Quote(const std::string &command, const std::string &path)
{
    if (!CheckNames({&path}))
        return false;
    Request request;
    // The name becomes part of the command line, hence the check before it. In folder "/a", MKD
    // with "x" sends "MKD /a/x".
    request.commands = {command + " " + ToServer(Resolve(path))};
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
    // Both lists are emptied first, so a failed listing leaves no names of an earlier one.
    entries.clear();
    m_leftOut.clear();
    if (!CheckNames({&folder}))
        return false;
    Request request;
    request.folder = Resolve(folder);
    std::string text;
    request.listing = &text;
    if (!Perform(request))
        return false;
    FtpListing listing = ParseFtpListing(text);
    if (!m_utf8) {
        entries = std::move(listing.entries);
        m_leftOut = std::move(listing.leftOut);
        return true;
    }
    for (FtpEntry &entry : listing.entries) {
        // A name without a Latin-1 form could not be sent back to the server unchanged, so it is
        // reported and not listed.
        if (std::optional<std::string> name = Latin1OfUtf8(entry.name)) {
            entry.name = std::move(*name);
            entries.push_back(std::move(entry));
        } else {
            m_leftOut.push_back(Utf8ToLatin1(entry.name));
        }
    }
    for (const std::string &name : listing.leftOut)
        m_leftOut.push_back(Utf8ToLatin1(name));
    return true;
}

bool FtpClient::StoreBytes(const std::string &remoteName, std::string_view bytes,
                           const Progress &progress)
{
    if (!CheckNames({&remoteName}))
        return false;
    const std::string path = Resolve(remoteName);
    // Resolve's result starts with '/', so a slash is always found: "/x/y.txt" splits into "/x"
    // and "y.txt", "/y.txt" into "/" and "y.txt".
    const std::size_t slash = path.rfind('/');
    Request request;
    request.folder = slash == 0 ? "/" : path.substr(0, slash);
    request.file = path.substr(slash + 1);
    if (request.file.empty())
        return Refuse("No remote file name was given.");
    std::size_t offset = 0;
    // Hands out the next piece at each call; 10 bytes with room for 4 go as 4, 4 and 2, and the 0
    // after them marks the end.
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
    // A folder can be opened for reading on Linux, so the type is checked too, on the open file
    // itself.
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
        // A short count means either the end of the file or an error; without the abort a read
        // error would look like the end.
        if (count < room && std::ferror(file)) {
            readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return count;
    };
    request.size = static_cast<std::uint64_t>(st.st_size);
    request.progress = &progress;
    // The results are sorted out after the close, so that all paths from here on release the file.
    const bool stored = !request.file.empty() && Perform(request);
    std::fclose(file);
    if (request.file.empty())
        return Refuse("No remote file name was given.");
    // Replaces the transfer's own error text, since the aborted upload is only a consequence of
    // the failed read.
    if (readFailed)
        return Refuse("The local file could not be read.");
    return stored;
}

// "226 Done" gives 226; a reply that is too short or does not start with a digit gives 0.
int FtpClient::LastResponseCode() const
{
    if (m_lastResponse.size() < 3 || !std::isdigit(static_cast<unsigned char>(m_lastResponse[0])))
        return 0;
    return std::atoi(m_lastResponse.substr(0, 3).c_str());
}
