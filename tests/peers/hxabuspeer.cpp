/*
 * Simulates the bus in a background thread that alternates between writing the queued output to
 * the pseudo-terminal and reading from it. TakeBytes cuts the input into frames, and Answer and
 * AnswerUnit change the simulated state and queue the replies, which go out on Run's next pass.
 * The test's thread reaches the same state through the public methods. m_mutex guards what both
 * threads use; Answer, AnswerUnit, the payload helpers and Queue expect it to be held already.
 */
#include "tests/peers/hxabuspeer.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned char kStart = 0xAA;
// Start byte 1, type 1, serial 3, payload length 2, command 1.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kTicksPerSecond = 16000;

// Names with "Or" stand for one number with two meanings: the first part applies to the interface
// and the second to a unit, or the other way round, as Answer and AnswerUnit show.
enum Command {
    Status = 0,
    StartUnits = 1,
    StopOrPrepare = 2,
    ClearOrStart = 3,
    StopInterface = 4,
    AccessWord = 5,
    ResetBus = 16,
    ListOrMemory = 128,
    VersionClock = 129,
    Acknowledge = 209,
};

// Reads big-endian: 01 2C gives 300. The caller makes sure the bytes are there. The cast stops
// bytes from 0x80 up from being sign-extended.
std::uint64_t ReadNumber(const std::string &bytes, std::size_t offset, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

HxaBusPeer::HxaBusPeer(std::string accessWord, std::uint32_t interfaceSerial,
                       std::uint32_t decoderSerial, std::uint32_t daisySerial)
    : m_accessWord(std::move(accessWord)), m_interfaceSerial(interfaceSerial),
      m_units{{kDecoder, decoderSerial, false, {}}, {kDaisy, daisySerial, false, {}}},
      // The units have been on for a while: their clocks are not at zero.
      m_clockStart(std::chrono::steady_clock::now() - 100s)
{
    m_thread = std::thread([this] { Run(); });
}

HxaBusPeer::~HxaBusPeer()
{
    // The thread uses the pseudo-terminal, the mutex and the queues, so it must end before they
    // are destroyed.
    m_stop = true;
    m_thread.join();
}

// A value too large for `size` loses its high bytes: 300 in two bytes is 01 2C, in one byte just
// 2C.
std::string HxaBusPeer::Number(std::uint64_t value, int size)
{
    std::string bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Each byte enters at the top, and the polynomial is applied whenever a set bit is shifted out.
// For the single byte 01 the value starts at 0x0100, reaches 0x8000 after seven shifts, and the
// eighth gives 0x1021.
std::uint16_t HxaBusPeer::Crc16(const std::string &bytes)
{
    std::uint16_t crc = 0;
    for (const char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::string HxaBusPeer::EncodeFrame(int type, std::uint32_t serial, int command,
                                    const std::string &payload)
{
    // The checksum covers everything before it, start byte included. Four payload bytes make a
    // frame of 14: 8 of header, 4 and 2. The length field holds at most 65535.
    std::string frame = std::string(1, static_cast<char>(kStart)) + Number(type, 1) +
                        Number(serial, 3) + Number(payload.size(), 2) + Number(command, 1) +
                        payload;
    return frame + Number(Crc16(frame), 2);
}

void HxaBusPeer::Run()
{
    while (!m_stop) {
        std::string out;
        {
            // Taking the bytes under the lock and writing them without it lets the test's calls go
            // on during a slow write.
            std::lock_guard lock(m_mutex);
            out.swap(m_outbox);
        }
        if (!out.empty())
            m_pty.Write(out);
        const std::string bytes = m_pty.Read(4096, 5);
        if (!bytes.empty())
            TakeBytes(bytes);
    }
}

void HxaBusPeer::TakeBytes(const std::string &bytes)
{
    std::lock_guard lock(m_mutex);
    m_received += bytes;
    // A read may end in the middle of a frame; the rest stays here until more bytes complete it.
    m_pending += bytes;
    for (;;) {
        const std::size_t start = m_pending.find(static_cast<char>(kStart));
        // With no start byte in sight `start` is npos, and the minimum makes the loop run over all
        // pending bytes.
        for (std::size_t i = 0; i < std::min(start, m_pending.size()); ++i)
            m_strayBytes += m_pending[i] != '\r';
        if (start == std::string::npos) {
            m_pending.clear();
            break;
        }
        m_pending.erase(0, start);
        if (m_pending.size() < kHeader)
            break;
        // The length sits at offset 5. A payload of 4 makes 4 + 8 + 2 = 14 bytes, and the frame is
        // left pending until that many are there.
        const std::size_t size = ReadNumber(m_pending, 5, 2) + kHeader + 2;
        if (m_pending.size() < size)
            break;
        const std::string body = m_pending.substr(0, size - 2);
        if (Crc16(body) != ReadNumber(m_pending, size - 2, 2)) {
            // Not a frame after all: look for the next start byte.
            ++m_strayBytes;
            // Only the one byte goes, because a real frame may begin inside what looked like this
            // one.
            m_pending.erase(0, 1);
            continue;
        }
        Frame frame{static_cast<int>(ReadNumber(body, 1, 1)),
                    static_cast<std::uint32_t>(ReadNumber(body, 2, 3)),
                    static_cast<int>(ReadNumber(body, 7, 1)), body.substr(kHeader)};
        m_pending.erase(0, size);
        // Recording and answering happen under one lock, so a test that finds a request here also
        // finds its effects done.
        m_requests.push_back(frame);
        Answer(frame);
    }
    m_changed.notify_all();
}

// The first switch holds what the interface does without the access word; anything after it, the
// units' part included, is silently ignored until access is granted.
void HxaBusPeer::Answer(const Frame &frame)
{
    if (frame.type == kInterface) {
        switch (frame.command) {
        case ResetBus:
            m_accessGranted = false;
            return;
        case Status:
            Queue(EncodeFrame(kInterface, m_interfaceSerial, Status, std::string(4, '\0')));
            return;
        case AccessWord:
            // A wrong word also takes away access granted before. Neither case sends a reply.
            m_accessGranted = frame.payload == m_accessWord;
            return;
        default:
            break;
        }
        if (!m_accessGranted)
            return;
        switch (frame.command) {
        case ListOrMemory: {
            std::string list;
            for (const Unit &unit : m_units)
                list += Number(unit.type, 1) + Number(unit.serial, 3);
            Queue(EncodeFrame(kInterface, m_interfaceSerial, ListOrMemory, list));
            break;
        }
        case VersionClock:
            Queue(EncodeFrame(kInterface, m_interfaceSerial, VersionClock,
                              Number(3, 1) + Number(7, 1) + ClockPayload()));
            break;
        case StopOrPrepare:
            m_clockHeld = true;
            break;
        case ClearOrStart:
            // A start that follows no prepare leaves the clock running as it was.
            if (m_clockHeld) {
                m_clockHeld = false;
                m_clockStart = std::chrono::steady_clock::now();
            }
            break;
        default:
            break;
        }
        return;
    }
    if (!m_accessGranted)
        return;
    // A unit's own serial reaches it whatever type the frame names. A broadcast is handled unit by
    // unit, so a status request to serial 0 queues one reply from each.
    for (Unit &unit : m_units) {
        // Serial 0 speaks to every decoder at once.
        if (unit.serial == frame.serial || (frame.serial == 0 && frame.type == kDecoder))
            AnswerUnit(unit, frame);
    }
}

void HxaBusPeer::AnswerUnit(Unit &unit, const Frame &frame)
{
    switch (frame.command) {
    case Status:
        Queue(EncodeFrame(unit.type, unit.serial, Status, StatusPayload(unit)));
        break;
    case VersionClock:
        Queue(EncodeFrame(unit.type, unit.serial, VersionClock,
                          Number(unit.type == kDecoder ? 5 : 6, 1) + Number(2, 1) + ClockPayload()));
        break;
    case StartUnits:
        unit.running = true;
        // On a broadcast start the first unit releases the clock and the second finds it running,
        // so both share one starting moment.
        if (m_clockHeld) {
            m_clockHeld = false;
            m_clockStart = std::chrono::steady_clock::now();
        }
        break;
    case StopOrPrepare:
        unit.running = false;
        break;
    case ClearOrStart:
        unit.memory.clear();
        break;
    case ListOrMemory: {
        // The request needs two bytes of index and two of count; a shorter one gets no reply.
        if (frame.payload.size() < 4)
            break;
        const std::uint64_t asked = ReadNumber(frame.payload, 0, 2);
        // The overlap moves the beginning back and lengthens the count to match. With an overlap
        // of 2, asking for 3 records from 5 gives 5 records from 3; asking from 1 gives 4 records
        // from 0.
        const std::uint64_t first = asked >= m_overlap ? asked - m_overlap : 0;
        const std::uint64_t count = ReadNumber(frame.payload, 2, 2) + (asked - first);
        std::string reply = Number(first, 2);
        // The end of the memory cuts the reply short. Past the end it holds nothing but the index.
        for (std::uint64_t i = first; i < first + count && i < unit.memory.size(); ++i) {
            const Record &record = unit.memory[i];
            // A record takes 11 bytes. The two pieces of the tick count together form one 48-bit
            // big-endian number.
            reply += Number(record.tx, 3) + Number(record.ticks >> 32, 2) +
                     Number(record.ticks & 0xFFFFFFFF, 4) + Number(record.power, 1) +
                     Number(record.hits, 1);
        }
        Queue(EncodeFrame(unit.type, unit.serial, ListOrMemory, reply));
        break;
    }
    case Acknowledge:
        Queue(EncodeFrame(unit.type, unit.serial, Acknowledge));
        break;
    default:
        break;
    }
}

std::string HxaBusPeer::StatusPayload(const Unit &unit) const
{
    // The count goes out in two bytes, so it wraps at 65536 records.
    return Number(0, 1) + Number(unit.running ? 0x05 : 0x00, 1) + Number(unit.memory.size(), 2);
}

std::uint64_t HxaBusPeer::ClockTicks() const
{
    if (m_clockHeld)
        return 0;
    // Multiplying before dividing keeps fractions of a second: 2.5 s is 2500000 microseconds and
    // gives 40000 ticks.
    const auto since = std::chrono::steady_clock::now() - m_clockStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(since).count() *
        static_cast<long long>(kTicksPerSecond) / 1000000);
}

std::string HxaBusPeer::ClockPayload() const
{
    return std::string(2, '\0') + Number(ClockTicks(), 6);
}

void HxaBusPeer::Queue(const std::string &bytes)
{
    m_outbox += bytes;
}

std::string HxaBusPeer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<HxaBusPeer::Frame> HxaBusPeer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t HxaBusPeer::StrayBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_strayBytes;
}

bool HxaBusPeer::WaitForRequest(const std::function<bool(const Frame &)> &wanted,
                                std::chrono::milliseconds timeout, std::size_t from) const
{
    std::unique_lock lock(m_mutex);
    // Kept across wake-ups, so each frame is tested once. `wanted` runs with the mutex held and
    // must not call this object's locking methods, or it would deadlock.
    std::size_t checked = from;
    return m_changed.wait_for(lock, timeout, [&] {
        for (; checked < m_requests.size(); ++checked)
            if (wanted(m_requests[checked]))
                return true;
        return false;
    });
}

void HxaBusPeer::StoreRecord(std::uint32_t serial, const Record &record)
{
    std::lock_guard lock(m_mutex);
    for (Unit &unit : m_units) {
        if (unit.serial != serial)
            continue;
        unit.memory.push_back(record);
        if (unit.running)
            Queue(EncodeFrame(unit.type, unit.serial, Status, StatusPayload(unit)));
    }
}

// Changes the flag alone: unlike a start command it does not release a held clock, and no status
// is reported.
void HxaBusPeer::SetRunning(std::uint32_t serial, bool running)
{
    std::lock_guard lock(m_mutex);
    for (Unit &unit : m_units)
        if (unit.serial == serial)
            unit.running = running;
}

// An unknown serial gives 0, the same as an empty memory.
std::size_t HxaBusPeer::StoredCount(std::uint32_t serial) const
{
    std::lock_guard lock(m_mutex);
    for (const Unit &unit : m_units)
        if (unit.serial == serial)
            return unit.memory.size();
    return 0;
}

void HxaBusPeer::SetMemoryOverlap(std::uint32_t records)
{
    std::lock_guard lock(m_mutex);
    m_overlap = records;
}

void HxaBusPeer::SendRaw(const std::string &bytes)
{
    std::lock_guard lock(m_mutex);
    Queue(bytes);
}

void HxaBusPeer::SendFrame(int type, std::uint32_t serial, int command, const std::string &payload)
{
    // SendRaw takes the lock itself, so it must not be held here.
    SendRaw(EncodeFrame(type, serial, command, payload));
}
