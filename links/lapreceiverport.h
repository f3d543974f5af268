#pragma once

#include "links/devicelinewriter.h"

#include <cstddef>
#include <string>

// Feeds the lap-receiver display over its 2400-baud serial line. The session's outputs of each
// crossing queue one short line per counted lap; the port's line writer (DeviceLineWriter) sends
// one queued line every 20 ms from a thread of its own, so that the user-interface thread never
// waits on the slow line. A receiver that takes nothing keeps its newest laps: beyond the bound
// the oldest line goes. Nothing is read back.
//
// Open, Close and QueueLine belong to the user-interface thread, and none of them waits for the
// line.
class CLapReceiverPort
{
public:
    // Lines kept waiting at most: about half a minute of a 2400-baud line, so that a receiver
    // that takes nothing cannot grow memory for a whole race.
    static constexpr std::size_t kQueueLimit = 512;

    CLapReceiverPort();
    CLapReceiverPort(const CLapReceiverPort &) = delete;
    CLapReceiverPort &operator=(const CLapReceiverPort &) = delete;

    // 0 when the port opened on COM `port` and its writer runs; -1 when a port is open already
    // (it is left alone) or the port cannot be opened ("Cannot Open COM to Pellorix" is shown).
    int Open(int port);
    // Opens a new line at 2400 baud in place of any line left from before.
    bool OpenPort(int port);
    // Queues the line for the receiver open now; dropped when no port is open, so that a line
    // is only ever sent to the receiver it was queued for.
    void QueueLine(std::string text);
    // Lets the line go; lines still queued are dropped with it. Harmless when nothing runs.
    void Close();

    bool IsRunning() const;
    bool HasPort() const;

    // Lines waiting to be sent.
    std::size_t QueuedCount() const;

private:
    DeviceLineWriter m_line;
};
