#pragma once

#include "links/serialline.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The scoreboard's serial line with a writer thread of its own. The sign writer makes its
// records where it reads the race data (under the race data's hold, on the window's thread)
// and queues them here; the writer sends them in the order queued, one write each, and keeps
// the pauses it is told to keep before the next record. So neither the window nor a decoder
// reader waiting for the race data ever waits for the board: a line that does not drain holds
// only this thread.
//
// Before each record the writer asks the line whether its device is still there; when it is
// gone the line is let go, what is queued for it dropped, and `lost` called on the writer's
// thread (once per line opened). Open and Close belong to the caller's thread and never wait
// for a write: a line still being written to is closed by the writer once that write ends.
class SignLineWriter
{
public:
    using LostHandler = std::function<void()>;

    explicit SignLineWriter(LostHandler lost);
    ~SignLineWriter();
    SignLineWriter(const SignLineWriter &) = delete;
    SignLineWriter &operator=(const SignLineWriter &) = delete;

    // COM `port` at the baud rate in place of the line before, whose records still queued are
    // dropped; true when it opened.
    bool Open(int port, int baud);
    // Drops the records still queued and lets the line go.
    void Close();
    // The record for the line open now; dropped when none is.
    void Queue(std::string record);
    // The next record queued goes out no sooner than `pause` after the one before.
    void QueuePause(std::chrono::milliseconds pause);
    // Until every record queued so far is written or dropped, at most the time given; true
    // when they are.
    bool WaitUntilSent(std::chrono::milliseconds timeout);

private:
    struct Entry
    {
        std::string record;
        std::chrono::milliseconds pause{0};
    };

    void WriterLoop();
    // Starts the writer on the first open.
    void StartWriter();

    LostHandler m_lost;
    std::mutex m_mutex;
    // Wakes the writer for a record, a pause cut short or the end; tells the waiters the queue
    // has emptied.
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    std::shared_ptr<CSerialLine> m_line;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_writer;
};
