#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// An RMonitor client for the tests, on its own (it shares no code with the program): it
// connects over loopback, splits what arrives at CR LF, and checks every line against the
// record formats of the protocol.

struct RMonitorRecord
{
    std::string line; // without its CR LF
    std::string tag;  // "$A", "$COMP", ...
    std::vector<std::string> fields; // after the tag, quotes taken off
    // Empty when the line is a well-formed record; else what is wrong with it.
    std::string error;

    bool IsValid() const { return error.empty(); }
    // The field at the index, or empty.
    std::string Field(std::size_t index) const;
};

// The tags of the records, separated by blanks ("$I $B $E").
std::string Tags(const std::vector<RMonitorRecord> &records);
int CountTag(const std::vector<RMonitorRecord> &records, const std::string &tag);

class RMonitorClient
{
public:
    RMonitorClient() = default;
    ~RMonitorClient();
    RMonitorClient(const RMonitorClient &) = delete;
    RMonitorClient &operator=(const RMonitorClient &) = delete;

    // A receive buffer of the given size (0: the system's) makes a client that stops reading
    // fill up quickly.
    bool Connect(int port, int receiveBuffer = 0);
    void Close();
    bool IsConnected() const { return m_handle >= 0; }

    // Checks one line (without its CR LF) against the record formats.
    static RMonitorRecord Parse(const std::string &line);

    // The records that arrive until the predicate holds for one of them (included) or the time
    // runs out.
    std::vector<RMonitorRecord> ReadUntil(const std::function<bool(const RMonitorRecord &)> &done,
                                          std::chrono::milliseconds timeout);
    // The records that arrive until `count` came or the time ran out.
    std::vector<RMonitorRecord> ReadCount(std::size_t count, std::chrono::milliseconds timeout);
    // Everything that arrives within the time.
    std::vector<RMonitorRecord> ReadFor(std::chrono::milliseconds duration);
    // True once the server has closed the connection (seen by a read).
    bool IsClosedByServer() const { return m_closed; }
    // Reads and drops whatever arrives within the time, unparsed; the byte count.
    std::size_t Discard(std::chrono::milliseconds duration);
    // Waits at most the time for bytes and drops the first that come, unparsed; the byte
    // count, 0 when none came.
    std::size_t DiscardSome(std::chrono::milliseconds timeout);
    // Waits until the server closes the connection, reading and dropping what comes.
    bool WaitClosed(std::chrono::milliseconds timeout);
    // Bytes received after the last CR LF, not yet a line.
    const std::string &Pending() const { return m_pending; }

private:
    // Waits up to the time for bytes; false on time-out or close.
    bool Fill(std::chrono::milliseconds timeout);
    bool TakeLine(RMonitorRecord &record);

    int m_handle = -1;
    bool m_closed = false;
    std::string m_pending;
};
