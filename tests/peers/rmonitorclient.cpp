/*
 * Reads a timing feed over TCP and checks each line against the format of its record type. Fill
 * moves bytes from the socket into m_pending, TakeLine cuts complete lines from it, and Parse
 * turns each into a record whose `error` stays empty if the line is well formed. ReadUntil drives
 * these three under one deadline, and ReadCount and ReadFor are ReadUntil with other stop
 * conditions. WaitClosed and the discarding methods call Fill and throw the bytes away unparsed.
 */
#include "tests/peers/rmonitorclient.h"

#include <arpa/inet.h>
#include <cctype>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The fields of each record after its tag: Q a quoted text, N an integer, T a quoted time
// ("00:01:05.250"), 1 the literal class number 1.
const std::map<std::string, std::string> kFormats = {
    {"$A", "QQNQQQN"}, {"$COMP", "QQ1QQQQ"}, {"$B", "NQ"},   {"$C", "NQ"},
    {"$E", "QQ"},      {"$F", "NQQQQ"},      {"$G", "NQNT"}, {"$H", "NQNT"},
    {"$I", "QQ"},      {"$J", "QTT"},
};

// Needs two or more hour digits and allows up to four decimals: "00:01:05.250" passes, "01:05"
// does not.
bool IsTime(const std::string &text)
{
    static const std::regex time(R"(-?\d{2,}:\d{2}:\d{2}(\.\d{1,4})?)");
    return std::regex_match(text, time);
}

bool IsInteger(const std::string &text)
{
    static const std::regex integer(R"(-?\d+)");
    return std::regex_match(text, integer);
}

// A steady clock, so that setting the system time cannot stretch or cut a deadline.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Splits at commas; a field that starts with a quote runs to the next quote, which must end
// it. Sets `quoted` per field.
bool SplitFields(const std::string &text, std::vector<std::string> &fields,
                 std::vector<bool> &quoted, std::string &error)
{
    // `at` stands at the start of a field on each pass. The text $B,5,"a,b" gives the fields $B, 5
    // and a,b, of which only the last is marked quoted.
    std::size_t at = 0;
    for (;;) {
        if (at < text.size() && text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string::npos) {
                error = "unterminated quote";
                return false;
            }
            // The quotes are dropped here, so `quoted` is what still tells "5" from 5 when the
            // kinds are checked.
            fields.push_back(text.substr(at + 1, close - at - 1));
            quoted.push_back(true);
            at = close + 1;
            if (at < text.size() && text[at] != ',') {
                error = "text after a closing quote";
                return false;
            }
        } else {
            const std::size_t comma = text.find(',', at);
            const std::size_t end = comma == std::string::npos ? text.size() : comma;
            const std::string field = text.substr(at, end - at);
            if (field.find('"') != std::string::npos) {
                error = "quote inside an unquoted field";
                return false;
            }
            fields.push_back(field);
            quoted.push_back(false);
            at = end;
        }
        if (at >= text.size())
            return true;
        // A comma at the very end leads to one more pass, which adds an empty last field.
        ++at; // the comma
    }
}

} // namespace

// An index past the end gives empty text, so a record with too few fields can be asked without a
// check.
std::string RMonitorRecord::Field(std::size_t index) const
{
    return index < fields.size() ? fields[index] : std::string();
}

std::string Tags(const std::vector<RMonitorRecord> &records)
{
    std::string tags;
    for (const RMonitorRecord &record : records)
        tags += (tags.empty() ? "" : " ") + record.tag;
    return tags;
}

int CountTag(const std::vector<RMonitorRecord> &records, const std::string &tag)
{
    int count = 0;
    for (const RMonitorRecord &record : records)
        count += record.tag == tag;
    return count;
}

RMonitorRecord RMonitorClient::Parse(const std::string &line)
{
    RMonitorRecord record;
    record.line = line;
    // Set ahead of the checks, so that a line that fails them still carries its tag. Without a
    // comma the whole line is the tag.
    record.tag = line.substr(0, line.find(','));
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass. The cast matters, since as negative chars they would count as
        // below 0x20.
        if (byte < 0x20 || byte == 0x7F) {
            record.error = "control character in the line";
            return record;
        }
    }
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    if (!SplitFields(line, fields, quoted, record.error))
        return record;
    // A successful split yields at least one field, even for an empty line, so front() is valid.
    record.tag = fields.front();
    record.fields.assign(fields.begin() + 1, fields.end());
    const auto format = kFormats.find(record.tag);
    if (format == kFormats.end() || quoted.front()) {
        record.error = "unknown record tag";
        return record;
    }
    const std::string &kinds = format->second;
    // From here on the field count matches the format, which the fixed indexes into the fields
    // below rely on.
    if (record.fields.size() != kinds.size()) {
        record.error = "wrong number of fields";
        return record;
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string &field = record.fields[i];
        // `quoted` still counts the tag as its first entry, hence the shift by one.
        const bool isQuoted = quoted[i + 1];
        bool ok = true;
        switch (kinds[i]) {
        case 'Q':
            ok = isQuoted;
            break;
        case 'T':
            ok = isQuoted && IsTime(field);
            break;
        case 'N':
            ok = !isQuoted && IsInteger(field);
            break;
        case '1':
            ok = !isQuoted && field == "1";
            break;
        }
        if (!ok) {
            record.error = "field " + std::to_string(i + 1) + " is not of its kind";
            return record;
        }
    }
    // Two record types have rules the kinds cannot express. The patterns check the shape and not
    // the value, so 99:99:99 passes as a time of day.
    if (record.tag == "$F") {
        static const std::regex clock(R"(\d{2}:\d{2}:\d{2})");
        if (record.fields[4].size() != 6 || !std::regex_match(record.fields[2], clock))
            record.error = "heartbeat flag or time of day malformed";
    } else if (record.tag == "$I") {
        static const std::regex clock(R"(\d{2}:\d{2}:\d{2})");
        static const std::regex date(R"(\d{2} [A-Z][a-z]{2} \d{2})");
        if (!std::regex_match(record.fields[0], clock) || !std::regex_match(record.fields[1], date))
            record.error = "reset time or date malformed";
    }
    return record;
}

RMonitorClient::~RMonitorClient()
{
    Close();
}

bool RMonitorClient::Connect(int port, int receiveBuffer)
{
    // Connecting again drops the old connection along with its unread bytes and its closed mark.
    Close();
    m_closed = false;
    m_pending.clear();
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0)
        return false;
    // Set before connecting, because the window offered to the server is settled during the
    // handshake. A small buffer makes a client that does not read fill up sooner.
    if (receiveBuffer > 0)
        setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_handle, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

void RMonitorClient::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    // Makes a second Close do nothing. m_closed is left alone, as it records an end seen while
    // reading and not one made here.
    m_handle = -1;
}

// False means a timeout as well as a lost connection; m_closed tells them apart. A receive error
// counts as closed.
bool RMonitorClient::Fill(std::chrono::milliseconds timeout)
{
    if (m_handle < 0 || m_closed)
        return false;
    pollfd wanted{m_handle, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = ::recv(m_handle, buffer, sizeof buffer, 0);
    if (got <= 0) {
        m_closed = true;
        return false;
    }
    m_pending.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool RMonitorClient::TakeLine(RMonitorRecord &record)
{
    // Lines end in CR LF, and an unfinished one waits for the next Fill. A lone CR or LF stays in
    // the line, where Parse reports it as a control character.
    const std::size_t end = m_pending.find("\r\n");
    if (end == std::string::npos)
        return false;
    record = Parse(m_pending.substr(0, end));
    m_pending.erase(0, end + 2);
    return true;
}

std::vector<RMonitorRecord>
RMonitorClient::ReadUntil(const std::function<bool(const RMonitorRecord &)> &done,
                          std::chrono::milliseconds timeout)
{
    std::vector<RMonitorRecord> records;
    const std::int64_t deadline = NowMs() + timeout.count();
    for (;;) {
        RMonitorRecord record;
        // Lines already buffered are taken before the time is checked, so even a zero timeout
        // returns them. Those after the one that satisfies `done` stay buffered for the next call.
        while (TakeLine(record)) {
            records.push_back(record);
            if (done(record))
                return records;
        }
        const std::int64_t left = deadline - NowMs();
        if (left <= 0)
            return records;
        // A Fill that merely timed out goes round again, and the deadline check ends the loop.
        if (!Fill(std::chrono::milliseconds(left)) && (m_closed || m_handle < 0))
            return records;
    }
}

std::vector<RMonitorRecord> RMonitorClient::ReadCount(std::size_t count,
                                                      std::chrono::milliseconds timeout)
{
    std::size_t seen = 0;
    // Relies on ReadUntil calling the condition once for each record. A count of 0 still waits for
    // one record, as the condition is not asked before that.
    return ReadUntil([&](const RMonitorRecord &) { return ++seen >= count; }, timeout);
}

std::vector<RMonitorRecord> RMonitorClient::ReadFor(std::chrono::milliseconds duration)
{
    return ReadUntil([](const RMonitorRecord &) { return false; }, duration);
}

bool RMonitorClient::WaitClosed(std::chrono::milliseconds timeout)
{
    const std::int64_t deadline = NowMs() + timeout.count();
    // The end of the connection shows only after the bytes ahead of it have been read, so they are
    // read and dropped.
    while (!m_closed && m_handle >= 0) {
        const std::int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        Fill(std::chrono::milliseconds(left));
        m_pending.clear();
    }
    return m_closed;
}

std::size_t RMonitorClient::DiscardSome(std::chrono::milliseconds timeout)
{
    // Reads once at most, so a test can drain the connection in small steps. The result includes
    // bytes that were already buffered.
    Fill(timeout);
    const std::size_t dropped = m_pending.size();
    m_pending.clear();
    return dropped;
}

std::size_t RMonitorClient::Discard(std::chrono::milliseconds duration)
{
    std::size_t dropped = 0;
    const std::int64_t deadline = NowMs() + duration.count();
    // The time left is worked out anew after each read. A duration of 0 drops nothing, not even
    // what is buffered.
    for (std::int64_t left = duration.count(); left > 0; left = deadline - NowMs()) {
        Fill(std::chrono::milliseconds(left));
        dropped += m_pending.size();
        m_pending.clear();
        if (m_closed || m_handle < 0)
            break;
    }
    return dropped;
}
