#pragma once

#include "links/serialline.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

// The queued writer of a device line (the scoreboard, the lap receiver, the RMonitor serial
// output): the records are queued by their maker, on the window's thread and often under the
// race data's hold, and written by a thread of the writer's own. Whatever the line does, the
// queueing side takes only the writer's mutex, which the writer never keeps across a write, so
// a line that does not drain (held by flow control, a blocked USB adapter, a device that
// stopped reading) costs it nothing.
//
// What a line that falls behind keeps:
// - a record goes out whole or not at all: once its first byte is written, nothing else goes
//   before its last;
// - once the line has not taken what it was given (and until it has taken all that waits), a
//   record for a slot of the device (a board position, the lap figure) replaces the one still
//   waiting for the same slot, and goes to the end of the queue, so the device is behind by at
//   most one record a slot: the newest of each. A line that keeps up gets every record;
// - beyond the bytes the rules allow to wait, the oldest records go first; the first drop of a
//   line opened is said once in the debug output.
// The device's own queue is kept short too where its driver tells what it holds (a real serial
// port): a record is written only once the device has about sent what it was given before.
//
// The records of each lane go out in order, one record of each lane a pass (a heartbeat never
// waits behind more than one record of another lane). Open, Close and the queueing never wait
// for the line; the end waits for a record being written at most kEndBound, and for nothing
// else.
class DeviceLineWriter
{
public:
    // The slot a record fills on the device; empty when it fills none.
    using SlotOf = std::function<std::string_view(std::string_view record)>;
    using LostHandler = std::function<void()>;

    struct Rules
    {
        // For the debug output.
        std::string name;
        // Bytes that may wait for the line, all lanes together.
        std::size_t mostBytesWaiting = 16 * 1024;
        int lanes = 1;
        // The pause after each pass.
        std::chrono::milliseconds passGap{0};
        // Records queued while no line is open wait for the next one (else they are dropped).
        bool keepWhileClosed = false;
        SlotOf slotOf;
    };

    // What a record being written is given to finish once its line is closed or the writer
    // ends.
    static constexpr std::chrono::milliseconds kEndBound{200};

    // `lost`, when given, is asked for before each record whether the device is still there:
    // when it is gone, the line is let go, what waits dropped and `lost` called on the writer's
    // thread, once per line opened.
    explicit DeviceLineWriter(Rules rules, LostHandler lost = {});
    ~DeviceLineWriter();
    DeviceLineWriter(const DeviceLineWriter &) = delete;
    DeviceLineWriter &operator=(const DeviceLineWriter &) = delete;

    // COM `port` at the baud rate in place of the line before; what waited for that one is
    // dropped unless the rules keep it. True when it opened.
    bool Open(int port, int baud);
    // Lets the line go; what waits is dropped unless the rules keep it.
    void Close();
    bool IsOpen() const;
    void Queue(std::string record, int lane = 0);
    // The next record of lane 0 goes out no sooner than `pause` after the one before.
    void QueuePause(std::chrono::milliseconds pause);
    // Drops what waits.
    void Clear();
    // Until every record queued so far is written or dropped, at most the time given; true
    // when they are.
    bool WaitUntilSent(std::chrono::milliseconds timeout);

    // The records waiting in the lane, oldest first.
    std::vector<std::string> Waiting(int lane = 0) const;
    // Records dropped for the bound since the writer was made.
    std::size_t Dropped() const;
    // The line has not taken what it was given, and records still wait.
    bool Behind() const;

private:
    struct Entry
    {
        std::string record;
        std::chrono::milliseconds pause{0};
    };
    void StartWriter();
    void WriterLoop();
    bool AnyWaiting() const;
    void DropWaiting();
    void DropOldestBeyondBound(std::deque<Entry> &lane, std::size_t &dropped);
    // Writes the record whole on the line opened as `generation`, the mutex not held; once
    // the line goes, what is left of it gets kEndBound.
    void WriteWhole(CSerialLine &line, std::uint64_t generation, const std::string &record);
    // Until the device has room for `bytes` more, false when the line went first.
    bool WaitForRoom(CSerialLine &line, std::uint64_t generation, int baud, std::size_t bytes);
    bool LineGoing(std::uint64_t generation) const;

    const Rules m_rules;
    const LostHandler m_lost;
    mutable std::mutex m_mutex;
    // Wakes the writer for a record, a line opened or closed and the end; tells the waiters
    // that the queue emptied.
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::deque<Entry>> m_lanes;
    std::size_t m_bytesWaiting = 0;
    std::size_t m_dropped = 0;
    bool m_droppedSaid = false;
    bool m_behind = false;
    std::shared_ptr<CSerialLine> m_line;
    int m_baud = 0;
    // Counts the lines opened and closed, so the writer knows the line it writes to is going.
    std::uint64_t m_generation = 0;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_writer;
};
