#pragma once

#include "tests/peers/decoderpeerchannel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The records of the T1, T2 and T3 decoders, built here from their descriptions apart from the
// program's own code.

// T1: "$", two unused 2-digit fields, the transponder (6 hexadecimal digits), the time in
// milliseconds (8), the hits (2), half the power (2), then `tail` and CR.
std::string T1CrossingRecord(std::uint32_t txId, std::uint32_t milliseconds, std::uint8_t hits,
                             std::uint8_t halfPower, const std::string &tail = "7F");
// T1 status: "#", the id and the version in 2 hexadecimal digits each.
std::string T1StatusRecord(std::uint8_t id, std::uint8_t version);

// T2: "@" TAB unused TAB sequence TAB transponder TAB time TAB hits TAB half power TAB unused
// TAB, then `tail` and CR.
std::string T2CrossingRecord(std::uint32_t sequence, std::uint32_t txId, const std::string &time,
                             std::uint32_t hits, std::uint32_t halfPower,
                             const std::string &tail = "x");
// T2 status: "#" TAB id TAB unused TAB version TAB, anything, CR.
std::string T2StatusRecord(std::uint32_t id, std::uint32_t version);

// T3: one tagged field with a little-endian number of `width` bytes.
std::string T3Field(std::uint8_t tag, std::uint64_t value, std::size_t width);
// CRC of a whole unescaped record (its CRC field set to 0): from 0xFFFF, each bit of each byte,
// most significant first, shifted in at the bottom; when the top bit falls out, XOR 0x1021.
std::uint16_t T3PeerCrc(const std::string &record);
// The record on the line: start byte, version, length, CRC, flags, type, fields, end byte,
// with every byte between start and end that equals 0x8D, 0x8E or 0x8F escaped. A wrong CRC
// on request.
std::string T3Record(std::uint16_t type, const std::string &fields, bool goodCrc = true);
std::string T3CrossingRecord(std::uint32_t sequence, std::uint32_t txId, std::uint64_t micros,
                             std::uint16_t power, std::uint16_t hits, std::uint16_t flags);
// Status: the version (tag 1), some unused fields, the decoder id (tag 129) from its four bytes
// in line order.
std::string T3StatusRecord(std::uint16_t version, const std::string &idBytes);

// A fake T1, T2 or T3 decoder at the far end of a decoder link, serial or TCP. It sends what the
// test asks and on its own thread records what the link sends: T3 requests (checked and
// unescaped as records) are answered, once asked to, with a time record; anything else counts
// as unexpected bytes (T1 and T2 decoders are sent nothing).
class TDecoderPeer
{
public:
    explicit TDecoderPeer(DecoderPeerChannel::Kind kind);
    ~TDecoderPeer();

    DecoderPeerChannel &Channel() { return m_channel; }
    void Send(const std::string &bytes) { m_channel.Write(bytes); }

    void AnswerTimeRequests(bool answer) { m_answerTime = answer; }
    // Whole records received (from start to end byte).
    std::vector<std::string> Requests() const;
    bool WaitForRequests(std::size_t count, int timeoutMs) const;
    // Bytes outside records, and records with a wrong CRC.
    int UnexpectedBytes() const { return m_unexpected.load(); }

private:
    void TakeRequests();

    DecoderPeerChannel m_channel;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_requests;
    std::string m_incoming;
    std::atomic<bool> m_answerTime{false};
    std::atomic<int> m_unexpected{0};
};
