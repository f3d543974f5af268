#pragma once

#include "links/serialline.h"
#include "platform/namedsync.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Feeds the lap-receiver display over its 2400-baud serial line. The session's outputs of each
// crossing queue one short line per counted lap and a writer thread of the port's own sends one
// queued line every 20 ms, so that the user-interface thread never waits on the slow line.
// Nothing is read back.
//
// Open, Close and QueueLine belong to the user-interface thread. The queue and the line are
// touched only under the port's own mutex; the writer holds it while it writes one line.
class CLapReceiverPort
{
public:
    // Lines kept waiting at most: about half a minute of a 2400-baud line. Beyond it the oldest
    // line goes, so that a receiver that takes nothing cannot grow memory for a whole race.
    static constexpr std::size_t kQueueLimit = 512;

    CLapReceiverPort();
    ~CLapReceiverPort();
    CLapReceiverPort(const CLapReceiverPort &) = delete;
    CLapReceiverPort &operator=(const CLapReceiverPort &) = delete;

    // 0 when the port opened on COM `port` and the writer runs; -1 when a writer already runs
    // (the port is left alone), the port cannot be opened ("Cannot Open COM to Pellorix" is
    // shown) or the writer cannot be started (the line then stays open without a writer).
    int Open(int port);
    // Opens a new line at 2400 baud in place of any line left from before.
    bool OpenPort(int port);
    // Appends the line to the queue. It is dropped when the mutex is not free within 500 ms or
    // when no port is open: a line is only ever sent to the receiver it was queued for.
    void QueueLine(std::string text);
    // Stops the writer and deletes the line; lines still queued are dropped with it. Harmless
    // when nothing runs.
    void Close();

    bool IsRunning() const;
    bool HasPort() const;

    // Lines waiting to be sent.
    std::size_t QueuedCount() const;

private:
    void WriterLoop();
    // Joins a writer that ended after Close stopped waiting for it.
    void JoinFinishedWriter();

    mutable NamedMutex m_mutex; // unnamed; guards the queue and the line
    std::unique_ptr<CSerialLine> m_pLine;
    std::deque<std::string> m_queue;
    std::thread m_hThread;

    // Wakes the writer out of its pause between lines, and tells Close that it ended.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    bool m_writerDone = false;
    // A writer that had not ended when Close stopped waiting; joined at the next Open or at
    // destruction.
    std::thread m_lateWriter;
};

