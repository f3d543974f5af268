/*
 * Builds ZARN frames and picks them out of a stream of bytes. Take queues each new byte in m_held,
 * and TakeHeld feeds the queue to Step until an event comes or it is empty. Step passes through
 * sync, length, extension when in use, body and CRC; a frame that fails puts its bytes back in the
 * queue. An event can therefore leave bytes waiting, which TakeHeld goes on with.
 */
#include "links/zarnframe.h"

namespace {

constexpr std::uint32_t kSyncWord = 0xB6AB31E0;
constexpr std::uint8_t kSyncBytes[] = {0xB6, 0xAB, 0x31, 0xE0};
constexpr std::size_t kIdLength = 2;
constexpr std::size_t kCrcLength = 4;

// The setting only switches the extension on: any value above 0 gives the same fixed length.
std::size_t ExtensionLength(int headerExtLen)
{
    return headerExtLen > 0 ? ZarnFrameReader::kHeaderExtLen : 0;
}

} // namespace

std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc)
{
    crc ^= static_cast<std::uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    return crc;
}

std::string BuildZarnFrame(std::uint16_t id, const std::string &payload, int headerExtLen)
{
    const std::size_t extension = ExtensionLength(headerExtLen);
    // Leaves out the length field itself and the CRC: a payload of 4 bytes with the extension
    // makes 6 + 2 + 4 = 12, sent as 0C 00.
    const std::size_t length = extension + kIdLength + payload.size();
    std::string covered;
    covered += static_cast<char>(length & 0xFF);
    covered += static_cast<char>((length >> 8) & 0xFF);
    covered.append(extension, '\0');
    covered += static_cast<char>(id & 0xFF);
    covered += static_cast<char>(id >> 8);
    covered += payload;

    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : covered)
        crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
    crc = ~crc;

    std::string frame(reinterpret_cast<const char *>(kSyncBytes), sizeof kSyncBytes);
    frame += covered;
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((crc >> shift) & 0xFF);
    return frame;
}

ZarnFrameReader::Event ZarnFrameReader::Take(std::uint8_t byte, int headerExtLen)
{
    m_held.push_back(byte);
    return TakeHeld(headerExtLen);
}

ZarnFrameReader::Event ZarnFrameReader::TakeHeld(int headerExtLen)
{
    while (!m_held.empty()) {
        const std::uint8_t byte = m_held.front();
        // Off the queue before Step runs, since a failed frame puts its bytes back at the front.
        m_held.pop_front();
        if (const Event event = Step(byte, headerExtLen); event != Event::None)
            return event;
    }
    return Event::None;
}

void ZarnFrameReader::Reset()
{
    m_state = State::Sync;
    m_syncRegister = 0;
    m_taken = 0;
    m_frame.clear();
    m_message.clear();
    m_held.clear();
}

void ZarnFrameReader::Resynchronise()
{
    // In front of the bytes still waiting, which keeps the order of the line. Leaving out the
    // first byte ensures progress: each failure gives back one byte fewer than the frame held.
    if (m_frame.size() > 1)
        m_held.insert(m_held.begin(), m_frame.begin() + 1, m_frame.end());
    m_frame.clear();
    m_state = State::Sync;
    m_syncRegister = 0;
}

ZarnFrameReader::Event ZarnFrameReader::Step(std::uint8_t byte, int headerExtLen)
{
    if (m_state == State::Sync) {
        // Holds the last four bytes, so the sync word is found at any offset.
        m_syncRegister = (m_syncRegister << 8) | byte;
        if (m_syncRegister == kSyncWord) {
            m_frame.assign(std::begin(kSyncBytes), std::end(kSyncBytes));
            m_crc = 0xFFFFFFFF;
            m_taken = 0;
            m_state = State::Length;
        }
        return Event::None;
    }

    m_frame.push_back(byte);
    // The state is that from before this byte, so the last body byte is still summed and the CRC's
    // own bytes are not.
    if (m_state != State::Crc)
        m_crc = Crc32Update(byte, m_crc);
    ++m_taken;
    switch (m_state) {
    case State::Sync:
        break;
    case State::Length:
        if (m_taken == 2) {
            // The four sync bytes stand at 0 to 3 of the frame.
            const std::size_t length = m_frame[4] | (std::size_t(m_frame[5]) << 8);
            // Fixed here for the rest of the frame; a setting changed midway counts from the next
            // one.
            m_extensionLength = ExtensionLength(headerExtLen);
            // A frame must hold its extension and its id; anything else is not a frame.
            if (length > kMaxLength || length < m_extensionLength + kIdLength) {
                // Raises no event: TakeHeld simply goes on with the bytes given back.
                Resynchronise();
                break;
            }
            // The id and payload, so at least 2.
            m_bodyLength = length - m_extensionLength;
            m_taken = 0;
            m_state = m_extensionLength > 0 ? State::Extension : State::Body;
        }
        break;
    case State::Extension:
        if (m_taken == m_extensionLength) {
            m_taken = 0;
            m_state = State::Body;
        }
        break;
    case State::Body:
        if (m_taken == m_bodyLength) {
            m_crc = ~m_crc;
            m_receivedCrc = 0;
            m_taken = 0;
            m_state = State::Crc;
        }
        break;
    case State::Crc:
        // m_taken already includes this byte: the first is shifted by 0, the fourth by 24.
        m_receivedCrc |= static_cast<std::uint32_t>(byte) << (8 * (m_taken - 1));
        if (m_taken == kCrcLength) {
            if (m_receivedCrc != m_crc) {
                Resynchronise();
                return Event::CrcError;
            }
            // Counted back from the end, so it holds with or without an extension: a body of 6
            // starts 10 bytes before the end.
            const auto body = m_frame.end() - static_cast<std::ptrdiff_t>(kCrcLength + m_bodyLength);
            m_message.assign(body, body + static_cast<std::ptrdiff_t>(m_bodyLength));
            m_frame.clear();
            m_state = State::Sync;
            m_syncRegister = 0;
            return Event::Frame;
        }
        break;
    }
    return Event::None;
}
