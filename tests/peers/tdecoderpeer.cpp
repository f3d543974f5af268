/*
 * Builds decoder records as text or as escaped binary with a CRC, and plays the decoder that sends
 * them. The channel's callback appends incoming bytes to m_incoming, and TakeRequests cuts them
 * into records, checks each CRC and stores the good ones. m_requests is shared with the test's
 * thread under m_mutex, and m_changed wakes a test that waits for more. m_incoming is used by the
 * callback's path alone and needs no lock, while the answer flag and the error count are atomic.
 */
#include "tests/peers/tdecoderpeer.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr unsigned char kStart = 0x8E;
constexpr unsigned char kEnd = 0x8F;
constexpr unsigned char kEscape = 0x8D;

// Pads with zeros up to the digits asked for but does not cut a longer value: a transponder above
// 0xFFFFFF would take more than 6 digits and shift the fields after it.
std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string Number(std::uint64_t value, std::size_t width)
{
    std::string bytes;
    // Least significant byte first, so 0x0040 in 2 bytes is 40 00. Bytes past the eighth are 0,
    // because shifting a 64-bit value by 64 or more is undefined.
    for (std::size_t i = 0; i < width; ++i)
        bytes += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
    return bytes;
}

} // namespace

std::string T1CrossingRecord(std::uint32_t txId, std::uint32_t milliseconds, std::uint8_t hits,
                             std::uint8_t halfPower, const std::string &tail)
{
    return "$" + Hex(0x12, 2) + Hex(0x34, 2) + Hex(txId, 6) + Hex(milliseconds, 8) + Hex(hits, 2) +
           Hex(halfPower, 2) + tail + "\r";
}

std::string T1StatusRecord(std::uint8_t id, std::uint8_t version)
{
    // Id 0x0A and version 3 give "#0A03".
    return "#" + Hex(id, 2) + Hex(version, 2);
}

std::string T2CrossingRecord(std::uint32_t sequence, std::uint32_t txId, const std::string &time,
                             std::uint32_t hits, std::uint32_t halfPower, const std::string &tail)
{
    return "@\t7\t" + std::to_string(sequence) + "\t" + std::to_string(txId) + "\t" + time + "\t" +
           std::to_string(hits) + "\t" + std::to_string(halfPower) + "\t3\t" + tail + "\r";
}

std::string T2StatusRecord(std::uint32_t id, std::uint32_t version)
{
    return "#\t" + std::to_string(id) + "\t55\t" + std::to_string(version) + "\tok\r";
}

std::string T3Field(std::uint8_t tag, std::uint64_t value, std::size_t width)
{
    // The width goes in front of the number as one byte, so it must stay below 256. Tag 5 with
    // 0x0102 in 2 bytes gives 05 02 02 01.
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(width) + Number(value, width);
}

std::uint16_t T3PeerCrc(const std::string &record)
{
    std::uint32_t reg = 0xFFFF;
    for (const char c : record) {
        const auto byte = static_cast<unsigned char>(c);
        for (int bit = 7; bit >= 0; --bit) {
            // The top bit has to be read before the shift, since the mask drops it. If the first
            // bit is 1, 0xFFFF shifts to 0xFFFF again and the XOR leaves 0xEFDE.
            const std::uint32_t top = (reg >> 15) & 1;
            reg = ((reg << 1) & 0xFFFF) | ((byte >> bit) & 1u);
            if (top)
                reg ^= 0x1021;
        }
    }
    return static_cast<std::uint16_t>(reg);
}

std::string T3Record(std::uint16_t type, const std::string &fields, bool goodCrc)
{
    // The length counts the unescaped record: 10 bytes up to and including the type, the fields,
    // and the end byte. One field with an 8-byte number takes 10 bytes, which makes 21. The CRC
    // field at offset 4 starts as 0, as the CRC calculation requires.
    std::string record = std::string(1, static_cast<char>(kStart)) + '\x03' +
                         Number(10 + fields.size() + 1, 2) + Number(0, 2) + Number(0x0040, 2) +
                         Number(type, 2) + fields + static_cast<char>(kEnd);
    std::uint16_t crc = T3PeerCrc(record);
    if (!goodCrc)
        crc ^= 0x5555;
    record.replace(4, 2, Number(crc, 2));

    std::string line(1, static_cast<char>(kStart));
    // Escaping comes last, because the length and the CRC cover the plain bytes. The loop leaves
    // out the first and last byte, which must stay bare to mark the record's ends. An inner 0x8E
    // becomes 8D AE.
    for (std::size_t i = 1; i + 1 < record.size(); ++i) {
        const auto byte = static_cast<unsigned char>(record[i]);
        if (byte == kEscape || byte == kStart || byte == kEnd) {
            line += static_cast<char>(kEscape);
            line += static_cast<char>(byte + 0x20);
        } else {
            line += record[i];
        }
    }
    return line + static_cast<char>(kEnd);
}

std::string T3CrossingRecord(std::uint32_t sequence, std::uint32_t txId, std::uint64_t micros,
                             std::uint16_t power, std::uint16_t hits, std::uint16_t flags)
{
    return T3Record(1, T3Field(1, sequence, 4) + T3Field(2, 0xABCD, 2) + T3Field(3, txId, 4) +
                           T3Field(4, micros, 8) + T3Field(5, power, 2) + T3Field(6, hits, 2) +
                           T3Field(8, flags, 2) + T3Field(16, 0x0102030405060708ull, 8));
}

std::string T3StatusRecord(std::uint16_t version, const std::string &idBytes)
{
    // The id field is put together by hand with a fixed length of 4, so idBytes must hold exactly
    // four bytes. Tag 1 comes a second time at the end with 9999: a reader that lets the last one
    // win reports a wrong version.
    return T3Record(2, T3Field(1, version, 2) + T3Field(6, 1, 2) + T3Field(7, 2, 2) +
                           T3Field(10, 3, 2) + T3Field(11, 4, 2) + T3Field(12, 5, 2) +
                           std::string("\x81\x04", 2) + idBytes + T3Field(1, 9999, 2));
}

TDecoderPeer::TDecoderPeer(DecoderPeerChannel::Kind kind)
    : m_channel(kind)
{
    m_channel.Serve([this](const std::string &bytes) {
        m_incoming += bytes;
        TakeRequests();
    });
}

TDecoderPeer::~TDecoderPeer()
{
    // The callback uses members that are destroyed before m_channel, being declared after it, so
    // serving has to end here first.
    m_channel.StopServing();
}

std::vector<std::string> TDecoderPeer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool TDecoderPeer::WaitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The count is the total since construction, so requests that came before the call count too.
    // The result is false when the time runs out first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void TDecoderPeer::TakeRequests()
{
    for (;;) {
        const std::size_t start = m_incoming.find(static_cast<char>(kStart));
        if (start == std::string::npos) {
            m_unexpected += static_cast<int>(m_incoming.size());
            m_incoming.clear();
            return;
        }
        m_unexpected += static_cast<int>(start);
        const std::size_t end = m_incoming.find(static_cast<char>(kEnd), start);
        if (end == std::string::npos) {
            // The bytes before the start byte were counted above and are dropped here, so the next
            // call does not count them again. The begun record waits for its end byte.
            m_incoming.erase(0, start);
            return;
        }
        std::string record = m_incoming.substr(start, end - start + 1);
        m_incoming.erase(0, end + 1);

        // Ten bytes up to the type and the end byte are the least a record can have. The fixed
        // offsets read below rely on this check.
        if (record.size() < 11) {
            ++m_unexpected;
            continue;
        }
        std::string zeroed = record;
        zeroed.replace(4, 2, std::string(2, '\0'));
        const auto received =
            static_cast<std::uint16_t>(static_cast<unsigned char>(record[4]) |
                                       (static_cast<unsigned char>(record[5]) << 8));
        if (T3PeerCrc(zeroed) != received) {
            ++m_unexpected;
            continue;
        }
        {
            // The lock covers the append alone, so it is free again before waiters are woken and
            // before an answer is sent.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(record);
        }
        m_changed.notify_all();
        // The type is at offset 8, low byte first, so 0x24 is stored as 24 00.
        const bool timeRequest = record[8] == '\x24' && record[9] == '\0';
        if (timeRequest && m_answerTime.load()) {
            const auto micros = static_cast<std::uint64_t>(std::time(nullptr)) * 1000000;
            Send(T3Record(0x24, T3Field(1, micros, 8)));
        }
    }
}
