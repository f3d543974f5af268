/*
 * Plays the far end of a decoder link. Bytes from the link gather in m_incoming, TakeRequests cuts
 * checked frames out of them and records each request, and Answer replies from the stored
 * crossings and the status. Outgoing messages pass through Frame, which adds sync word, length and
 * CRC. The channel's callback, the timing thread and the test share the requests, the store and
 * the answer settings under m_mutex, which is released before an action runs or bytes are sent.
 */
#include "tests/peers/zarndecoderpeer.h"

#include <array>
#include <chrono>
#include <stdexcept>

namespace {

const std::string kSync("\xB6\xAB\x31\xE0", 4);
constexpr std::size_t kExtension = 6;
// A length field above this counts as a broken frame at once; otherwise a false sync word could
// keep the reader waiting for up to 65535 bytes.
constexpr std::size_t kMaxLength = 2047;

std::string Le16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(std::uint32_t value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

// The caller makes sure the bytes are there, and count is at most 4, the width of the result. The
// bytes 01 81 read as 0x8101. Without the cast to unsigned char, a byte above 0x7F could be
// sign-extended and set the higher bits too.
std::uint32_t ReadLe(const std::string &bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The text in a field of the given width, padded with NULs (cut when longer).
std::string Padded(const std::string &text, std::size_t width)
{
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return field;
}

const std::array<std::uint32_t, 256> &CrcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            // The index starts in the top byte because the CRC runs most significant bit first.
            // Entry 1 shifts seven times to 0x80000000, and the eighth step gives 0x04C11DB7.
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
            entries[i] = c;
        }
        return entries;
    }();
    return table;
}

} // namespace

std::uint32_t ZarnPeerCrc(const std::string &bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes)
        crc = (crc << 8) ^ CrcTable()[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
    return ~crc;
}

ZarnDecoderPeer::ZarnDecoderPeer(DecoderPeerChannel::Kind kind, bool headerExtension,
                                 const std::string &tcpAddress, int tcpPort)
    : m_headerExtension(headerExtension), m_channel(kind, tcpAddress, tcpPort)
{
    // Serving starts in the constructor's body, when the members declared after m_channel exist,
    // since the callback uses them. Only this callback path touches m_incoming, so it needs no
    // lock.
    m_channel.Serve([this](const std::string &bytes) {
        m_incoming += bytes;
        TakeRequests();
    });
}

ZarnDecoderPeer::~ZarnDecoderPeer()
{
    // The timing thread writes to the channel, so it ends first. Serving then stops before the
    // members are destroyed: those the callback uses go before m_channel does.
    StopTimingOn();
    m_channel.StopServing();
}

void ZarnDecoderPeer::AnswerRangeAfter(std::optional<std::chrono::milliseconds> delay)
{
    std::lock_guard lock(m_mutex);
    m_rangeDelay = delay;
}

void ZarnDecoderPeer::AnswerResends(bool answer)
{
    std::lock_guard lock(m_mutex);
    m_answerResends = answer;
}

void ZarnDecoderPeer::TimeOn(std::uint32_t firstSequence, double perSecond,
                             std::function<ZarnCrossing(std::uint32_t)> make)
{
    // An earlier run must be joined first, as assigning to a joinable std::thread ends the
    // program. The flag is set before the new thread starts, or its loop could end at once.
    StopTimingOn();
    m_timingOn = true;
    m_timing = std::thread([this, firstSequence, perSecond, make = std::move(make)] {
        const auto start = std::chrono::steady_clock::now();
        std::uint32_t sent = 0;
        while (m_timingOn.load()) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            std::string frames;
            // The number due comes from the time elapsed, so late wake-ups are caught up: at 100 a
            // second, 50 ms after the start, five crossings have been made. Those due together go
            // out in one write.
            for (; sent < elapsed.count() * perSecond; ++sent) {
                const ZarnCrossing crossing = make(firstSequence + sent);
                {
                    // Stored before it is sent, so that a resend request for it finds it. The lock
                    // is not held while make runs.
                    std::lock_guard lock(m_mutex);
                    m_stored[crossing.sequence] = crossing;
                }
                frames += Frame(2, CrossingPayload(crossing));
                m_lastTimed = crossing.sequence;
            }
            // Nobody listening: the decoder stores them all the same.
            try {
                if (!frames.empty())
                    Send(frames);
            } catch (const std::runtime_error &) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

std::uint32_t ZarnDecoderPeer::StopTimingOn()
{
    // The join lets the current batch finish, so the sequence returned is final. With no thread
    // running this only returns the last value. It must not be called from make, where the thread
    // would join itself.
    m_timingOn = false;
    if (m_timing.joinable())
        m_timing.join();
    return m_lastTimed.load();
}

std::string ZarnDecoderPeer::Frame(std::uint16_t id, const std::string &payload) const
{
    return Frame(id, payload, m_headerExtension);
}

std::string ZarnDecoderPeer::Frame(std::uint16_t id, const std::string &payload,
                                   bool headerExtension)
{
    const std::string extension = headerExtension ? std::string(kExtension, '\x5A') : "";
    // The length counts extension, id and payload, and the CRC covers the length field as well but
    // not the sync word. A 28-byte crossing without extension has length 30 and makes a frame of 4
    // + 2 + 30 + 4 = 40 bytes.
    const std::string covered =
        Le16(static_cast<std::uint32_t>(extension.size() + 2 + payload.size())) + extension +
        Le16(id) + payload;
    return kSync + covered + Le32(ZarnPeerCrc(covered));
}

std::string ZarnDecoderPeer::CrossingPayload(const ZarnCrossing &crossing)
{
    // The loop takes the upper four bits, so only 0 to 15 fit; loop 1 with a low battery gives
    // 0x14.
    const auto flags = static_cast<char>((crossing.lowBattery ? 0x04 : 0) | (crossing.loop << 4));
    return Le32(crossing.sequence) + Le32(crossing.txId) + Le32(crossing.hits) +
           Le32(crossing.seconds) + Le16(crossing.fraction) + flags +
           static_cast<char>(crossing.power) +
           Le32(static_cast<std::uint32_t>(crossing.offsetSeconds)) +
           Le16(crossing.offsetFraction) + std::string(2, '\0');
}

std::string ZarnDecoderPeer::InfoPayload(const std::string &identity, const std::string &version,
                                         const std::string &clock, const std::string &freeText,
                                         bool headerExtension)
{
    // The version starts at byte 23 and the clock at 38; 17 + 6 + 4 + 11 + 21 makes 59. With the
    // extension, six spaces move the free text to byte 65.
    std::string payload = Padded(identity, 17) + std::string(6, '\0') + Padded(version, 4) +
                          std::string(11, '\0') + Padded(clock, 21);
    payload.append(headerExtension ? kExtension : 0, ' ');
    return payload + freeText;
}

std::string ZarnDecoderPeer::StatusPayload(std::uint16_t version, std::uint8_t entries,
                                           bool gpsSync, const std::string &satellites,
                                           const std::string &info1, const std::string &info2)
{
    // The version is at byte 6, the entry count at 12 and the entries from 13, so the GPS flag
    // moves with the count: with two entries it is at byte 25.
    std::string payload = std::string(6, '\x11') + Le16(version) + std::string(4, '\x22') +
                          static_cast<char>(entries) + std::string(entries * 6u, '\x33');
    payload += static_cast<char>(gpsSync ? 1 : 0);
    return payload + Padded(satellites, 2) + Padded(info1, 12) + Padded(info2, 13);
}

void ZarnDecoderPeer::SendCrossing(const ZarnCrossing &crossing)
{
    SendFrame(2, CrossingPayload(crossing));
}

void ZarnDecoderPeer::Store(const std::vector<ZarnCrossing> &crossings)
{
    std::lock_guard lock(m_mutex);
    for (const ZarnCrossing &crossing : crossings)
        m_stored[crossing.sequence] = crossing;
}

void ZarnDecoderPeer::AnswerStatusWith(const std::string &statusPayload)
{
    std::lock_guard lock(m_mutex);
    m_status = statusPayload;
}

std::vector<ZarnDecoderPeer::Request> ZarnDecoderPeer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool ZarnDecoderPeer::WaitForRequest(const std::function<bool(const std::vector<Request> &)> &done,
                                     int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The test runs under m_mutex, so it must not call Requests or other methods that lock. It is
    // tried before waiting, so requests already recorded count.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_requests); });
}

void ZarnDecoderPeer::TakeRequests()
{
    const std::size_t extension = m_headerExtension ? kExtension : 0;
    for (;;) {
        const std::size_t sync = m_incoming.find(kSync);
        if (sync == std::string::npos) {
            // Keep what could still be the start of a sync word.
            if (m_incoming.size() > 3)
                m_incoming.erase(0, m_incoming.size() - 3);
            return;
        }
        if (sync > 0) {
            ++m_brokenFrames;
            m_incoming.erase(0, sync);
        }
        if (m_incoming.size() < 6)
            return;
        const std::size_t length = ReadLe(m_incoming, 4, 2);
        // A length without room for the extension and the id would leave a body too short for
        // substr(2) below. Only one byte is dropped, because a real frame may begin inside the
        // false one.
        if (length > kMaxLength || length < extension + 2) {
            ++m_brokenFrames;
            m_incoming.erase(0, 1);
            continue;
        }
        if (m_incoming.size() < 6 + length + 4)
            return;
        const std::string covered = m_incoming.substr(4, 2 + length);
        const std::uint32_t crc = ReadLe(m_incoming, 6 + length, 4);
        const std::string body = covered.substr(2 + extension);
        // Requests must carry zeros in the extension, unlike the frames sent from here.
        if (crc != ZarnPeerCrc(covered) ||
            covered.substr(2, extension) != std::string(extension, '\0')) {
            ++m_brokenFrames;
            m_incoming.erase(0, 1);
            continue;
        }
        m_incoming.erase(0, 6 + length + 4);
        const Request request{static_cast<std::uint16_t>(ReadLe(body, 0, 2)), body.substr(2)};
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        // Waiters wake before the answer goes out, so a recorded request does not mean an answered
        // one.
        m_changed.notify_all();
        Answer(request);
    }
}

void ZarnDecoderPeer::BeforeAnswering(std::function<void(const Request &)> action)
{
    std::lock_guard lock(m_mutex);
    m_beforeAnswering = std::make_shared<std::function<void(const Request &)>>(std::move(action));
}

void ZarnDecoderPeer::Answer(const Request &request)
{
    // The one action, whose state goes on from answer to answer.
    std::shared_ptr<std::function<void(const Request &)>> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_beforeAnswering;
    }
    // Called without the lock, so the action may store and send crossings or change how this very
    // request is answered. The shared pointer keeps it alive if it is replaced meanwhile.
    if (action)
        (*action)(request);
    std::optional<std::chrono::milliseconds> rangeDelay;
    {
        std::lock_guard lock(m_mutex);
        rangeDelay = m_rangeDelay;
    }
    if (request.id == 0x8101) {
        if (!rangeDelay)
            return;
        // This holds up the requests behind it too. The range is read after the delay, so
        // crossings stored meanwhile are in it.
        std::this_thread::sleep_for(*rangeDelay);
    }
    std::string reply;
    {
        std::lock_guard lock(m_mutex);
        switch (request.id) {
        case 0x8101:
            // The count and the lowest sequence, gaps or not: 5, 6 and 9 stored give 3 and 5.
            if (!m_stored.empty())
                reply = Frame(257, Le32(static_cast<std::uint32_t>(m_stored.size())) +
                                       Le32(m_stored.begin()->first));
            else
                reply = Frame(257, Le32(0) + Le32(0));
            break;
        case 0x8102:
            if (m_answerResends && request.payload.size() == 4) {
                const auto found = m_stored.find(ReadLe(request.payload, 0, 4));
                if (found != m_stored.end())
                    reply = Frame(258, CrossingPayload(found->second));
            }
            break;
        case 0x8001:
        case 0x8201:
            if (!m_status.empty())
                reply = Frame(513, m_status);
            break;
        default:
            break;
        }
    }
    if (!reply.empty())
        Send(reply);
}
