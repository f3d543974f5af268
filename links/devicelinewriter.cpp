/*
 * Decouples the makers of records from a slow serial line by means of queues and one writer
 * thread. Queue and QueuePause append to a lane under m_mutex; WriterLoop takes one entry from
 * each lane a pass, waits for room with the mutex released, and writes. m_generation changes with
 * each Open, Close or loss, which is how the thread, holding its own reference to a line, learns
 * that this line has been replaced. m_behind links the two sides: the writer sets it when the line
 * stalls, and Queue then starts replacing records of the same slot.
 */
#include "links/devicelinewriter.h"

#include "platform/debugoutput.h"

#include <algorithm>
#include <system_error>

namespace {

using namespace std::chrono_literals;

// What may sit in the device's own queue before the next record is written: about a record,
// so that what the device shows is behind what waits here by no more than that.
constexpr std::size_t kDeviceAhead = 64;
// The longest a wait of the writer goes without looking whether its line is going.
constexpr auto kLongestWait = 50ms;

} // namespace

// At least one lane is made even if the rules ask for 0 or fewer; QueuePause's front() and the
// clamp in Queue both depend on that. The vector is not resized afterwards.
DeviceLineWriter::DeviceLineWriter(Rules rules, LostHandler lost)
    : m_rules(std::move(rules)), m_lost(std::move(lost)),
      m_lanes(static_cast<std::size_t>(std::max(1, m_rules.lanes)))
{
}

DeviceLineWriter::~DeviceLineWriter()
{
    {
        // The flag is set under the mutex so that the writer cannot test its condition just before
        // the change and then sleep through the notification.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        DropWaiting();
        m_line.reset();
        ++m_generation;
    }
    m_wake.notify_all();
    // Every wait of the writer ends at once but the rest of a record begun, which has
    // kEndBound.
    if (m_writer.joinable())
        m_writer.join();
}

bool DeviceLineWriter::Open(int port, int baud)
{
    auto line = std::make_shared<CSerialLine>();
    // Opened before the mutex is taken, so a slow open does not hold up the threads that queue.
    const bool opened = line->Open(port, baud) != 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_rules.keepWhileClosed)
            DropWaiting();
        // A failed open also lets the previous line go. If the writer still holds that line, the
        // object lives until the writer releases it.
        m_line = opened ? std::move(line) : nullptr;
        m_baud = baud;
        ++m_generation;
        m_droppedSaid = false;
        m_behind = false;
    }
    m_wake.notify_all();
    m_idle.notify_all();
    if (opened)
        StartWriter();
    return opened;
}

// One thread serves all lines opened during the object's life. Must be called without m_mutex, as
// Close takes it. m_writer itself is not guarded, so Open must not run on two threads at once.
void DeviceLineWriter::StartWriter()
{
    if (m_writer.joinable())
        return;
    try {
        m_writer = std::thread(&DeviceLineWriter::WriterLoop, this);
    } catch (const std::system_error &) {
        // Without a thread nothing would ever leave: the device stays as it is.
        Close();
    }
}

void DeviceLineWriter::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_line.reset();
        ++m_generation;
        if (!m_rules.keepWhileClosed)
            DropWaiting();
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

bool DeviceLineWriter::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_line != nullptr;
}

void DeviceLineWriter::Queue(std::string record, int lane)
{
    std::size_t dropped = 0;
    bool say = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_line && !m_rules.keepWhileClosed)
            return;
        // A lane out of range goes to the nearest one: with two lanes, 5 becomes 1 and -1 becomes
        // 0.
        std::deque<Entry> &queue = m_lanes[static_cast<std::size_t>(std::clamp(
            lane, 0, static_cast<int>(m_lanes.size()) - 1))];
        // The slot may be a view into the record's own text, so the search has to finish before
        // the record is moved into the queue. A replaced record leaves m_bytesWaiting but is not
        // counted as dropped.
        if (m_rules.slotOf && m_behind) {
            const std::string_view slot = m_rules.slotOf(record);
            if (!slot.empty()) {
                const auto same = std::find_if(queue.begin(), queue.end(), [&](const Entry &entry) {
                    return entry.pause.count() == 0 && m_rules.slotOf(entry.record) == slot;
                });
                if (same != queue.end()) {
                    m_bytesWaiting -= same->record.size();
                    queue.erase(same);
                }
            }
        }
        m_bytesWaiting += record.size();
        queue.push_back({std::move(record), {}});
        // The bound covers all lanes, but the records are taken from this lane alone. With a bound
        // of 16384 and 16380 bytes waiting, a record of 10 makes 16390, and dropping one old
        // record of 10 is enough. If other lanes hold the bytes, even the record just queued can
        // go.
        DropOldestBeyondBound(queue, dropped);
        if (dropped > 0 && !m_droppedSaid)
            say = m_droppedSaid = true;
    }
    m_wake.notify_all();
    if (say)
        OutputDebugText(m_rules.name + ": the line falls behind; the oldest records are dropped\n");
}

// The pause takes a place in lane 0 but adds no bytes. It must not be negative; 0 is handled as an
// empty record, which writes nothing.
void DeviceLineWriter::QueuePause(std::chrono::milliseconds pause)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_line && !m_rules.keepWhileClosed)
            return;
        m_lanes.front().push_back({{}, pause});
    }
    m_wake.notify_all();
}

// A record the writer has already taken out of its lane is not affected and is still written.
void DeviceLineWriter::Clear()
{
    {
        std::lock_guard lock(m_mutex);
        DropWaiting();
    }
    m_idle.notify_all();
}

bool DeviceLineWriter::WaitUntilSent(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // m_writing covers the entry that has left its lane but is not finished, which empty queues
    // alone would miss. Records kept for a closed line make this run into the timeout.
    return m_idle.wait_for(lock, timeout, [this] { return !AnyWaiting() && !m_writing; });
}

// Unlike Queue, an unknown lane is not clamped but gives an empty list. Pauses are left out.
std::vector<std::string> DeviceLineWriter::Waiting(int lane) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> records;
    if (lane < 0 || static_cast<std::size_t>(lane) >= m_lanes.size())
        return records;
    for (const Entry &entry : m_lanes[static_cast<std::size_t>(lane)])
        if (entry.pause.count() == 0)
            records.push_back(entry.record);
    return records;
}

std::size_t DeviceLineWriter::Dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

bool DeviceLineWriter::Behind() const
{
    std::lock_guard lock(m_mutex);
    return m_behind;
}

// Expects m_mutex to be held. Pauses count as waiting too.
bool DeviceLineWriter::AnyWaiting() const
{
    return std::any_of(m_lanes.begin(), m_lanes.end(),
                       [](const std::deque<Entry> &queue) { return !queue.empty(); });
}

// Expects m_mutex to be held. With nothing left to replace, m_behind is cleared as well; m_dropped
// does not count these records.
void DeviceLineWriter::DropWaiting()
{
    for (std::deque<Entry> &queue : m_lanes)
        queue.clear();
    m_bytesWaiting = 0;
    m_behind = false;
}

// Expects m_mutex to be held and `dropped` to come in as 0, since its whole value is added to the
// total.
void DeviceLineWriter::DropOldestBeyondBound(std::deque<Entry> &lane, std::size_t &dropped)
{
    while (m_bytesWaiting > m_rules.mostBytesWaiting && !lane.empty()) {
        m_bytesWaiting -= lane.front().record.size();
        lane.pop_front();
        ++dropped;
    }
    m_dropped += dropped;
}

// Takes the mutex itself, so it must not be called with it held. Comparing generations also
// notices a line that was closed and replaced by a new one, when m_line is set again.
bool DeviceLineWriter::LineGoing(std::uint64_t generation) const
{
    std::lock_guard lock(m_mutex);
    return m_stop || m_generation != generation;
}

bool DeviceLineWriter::WaitForRoom(CSerialLine &line, std::uint64_t generation, int baud,
                                   std::size_t bytes)
{
    for (;;) {
        if (LineGoing(generation))
            return false;
        const std::size_t unsent = static_cast<std::size_t>(std::max(0, line.BytesUnsent()));
        // An empty device queue admits a record of any size; otherwise one longer than
        // kDeviceAhead would wait forever. With 40 bytes unsent, a record of 20 fits (60), one of
        // 30 does not (70).
        const bool room = unsent == 0 || unsent + bytes <= kDeviceAhead;
        if (room && line.WaitWritable(0))
            return true;
        {
            std::lock_guard lock(m_mutex);
            m_behind = true;
        }
        if (!room) {
            // About the time the device takes to send what is beyond its share (ten bits a
            // byte on the line).
            const auto beyond = std::chrono::milliseconds(
                (unsent + bytes - kDeviceAhead) * 10 * 1000 / static_cast<std::size_t>(std::max(1, baud)));
            std::unique_lock lock(m_mutex);
            // For 6 bytes beyond the share at 9600 baud the wait is 60000 / 9600 = 6 ms. At 115200
            // the division gives 0, and the lower limit of 1 ms keeps the loop from spinning. The
            // predicate ignores newly queued records, which do not make room.
            m_wake.wait_for(lock, std::clamp<std::chrono::milliseconds>(beyond, 1ms, kLongestWait),
                            [&] { return m_stop || m_generation != generation; });
            continue;
        }
        // This wait is on the line, not on m_wake, so a Close is noticed only when it ends, after
        // about 50 ms at most.
        line.WaitWritable(static_cast<int>(kLongestWait.count()));
    }
}

void DeviceLineWriter::WriteWhole(CSerialLine &line, std::uint64_t generation,
                                  const std::string &record)
{
    std::size_t done = 0;
    bool going = false;
    std::chrono::steady_clock::time_point giveUpAt{};
    while (done < record.size()) {
        const int put = line.WriteAvailable(record.data() + done, static_cast<int>(record.size() - done));
        // A failed write loses the record; the device's loss is seen before the next one.
        if (put < 0)
            return;
        done += static_cast<std::size_t>(put);
        if (done == record.size())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_behind = true;
        }
        // The end of the line does not stop a record already begun. The deadline is set once, at
        // the first sight of it, and whatever is still unwritten when it passes is abandoned.
        if (!going && LineGoing(generation)) {
            going = true;
            giveUpAt = std::chrono::steady_clock::now() + kEndBound;
        }
        auto wait = kLongestWait;
        if (going) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUpAt - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            wait = std::min(wait, left);
        }
        line.WaitWritable(static_cast<int>(wait.count()));
    }
}

void DeviceLineWriter::WriterLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The mutex is held throughout the loop except in waits and where it is released
        // explicitly. Records kept while no line is open do not wake the thread until a line
        // arrives.
        m_wake.wait(lock, [this] { return m_stop || (m_line && AnyWaiting()); });
        if (m_stop)
            break;
        for (std::deque<Entry> &queue : m_lanes) {
            // Checked again for each lane, because the mutex was released while the lane before it
            // was served.
            if (m_stop || !m_line || queue.empty())
                continue;
            m_writing = true;
            if (queue.front().pause.count() > 0) {
                const std::chrono::milliseconds pause = queue.front().pause;
                queue.pop_front();
                // Cut short by the end only: a record queued meanwhile waits its turn.
                m_wake.wait_for(lock, pause, [this] { return m_stop; });
            } else {
                // The local reference keeps the line object alive if Open or Close replaces m_line
                // while the mutex is free.
                std::shared_ptr<CSerialLine> line = m_line;
                const std::uint64_t generation = m_generation;
                const int baud = m_baud;
                const std::size_t bytes = queue.front().record.size();
                lock.unlock();
                const bool present = !m_lost || line->IsAlive();
                const bool room = present && WaitForRoom(*line, generation, baud, bytes);
                lock.lock();
                // The generation check keeps the loss of an old line from discarding a new one.
                // What waits is dropped here even if keepWhileClosed is set. As m_lost runs with
                // m_mutex held, the handler must not call back into this writer's locking methods,
                // or it deadlocks.
                if (!present && m_generation == generation && !m_stop) {
                    m_line.reset();
                    ++m_generation;
                    DropWaiting();
                    // Under the lock, so that a line opened meanwhile is not reported lost.
                    m_lost();
                } else if (room && m_generation == generation && !queue.empty()
                           && queue.front().pause.count() == 0) {
                    // Taken only now: while the writer waited for room, a newer record for the
                    // same slot may have replaced it.
                    const std::string record = std::move(queue.front().record);
                    m_bytesWaiting -= record.size();
                    queue.pop_front();
                    lock.unlock();
                    WriteWhole(*line, generation, record);
                    lock.lock();
                }
                // A line closed meanwhile is let go here, outside the lock.
                lock.unlock();
                line.reset();
                lock.lock();
            }
            // Reached after each entry, written or not, so that WaitUntilSent tests its condition
            // again.
            m_writing = false;
            if (!AnyWaiting())
                m_behind = false;
            m_idle.notify_all();
        }
        // Only the end cuts the gap short; records queued during it wait for the next pass.
        if (m_rules.passGap.count() > 0)
            m_wake.wait_for(lock, m_rules.passGap, [this] { return m_stop; });
    }
}
