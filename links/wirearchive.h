#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The little-endian byte stream that viewer messages travel in, one writer and one reader.
// The reader never trusts a count or length from the peer: it checks the bytes are there and
// within the limits before anything is allocated for them.

struct WireLimits
{
    std::uint32_t maxElements = 4096;
    std::uint32_t maxStringLength = 64 * 1024;
    std::uint32_t maxBufferLength = 1024 * 1024;
    // One message as a whole, so that many large elements cannot add up without bound.
    std::size_t maxMessageBytes = 2 * 1024 * 1024;
};

class WireWriter
{
public:
    explicit WireWriter(std::vector<std::uint8_t> &out) : m_out(out) {}

    void WriteU8(std::uint8_t value);
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteBytes(const void *data, std::size_t length);

private:
    std::vector<std::uint8_t> &m_out;
};

class WireReader
{
public:
    enum class Status
    {
        Ok,
        // The bytes end inside the message; more may complete it.
        Truncated,
        // A count or length is beyond the limits: no more bytes can make this a message.
        OverLimit,
    };

    WireReader(const std::uint8_t *data, std::size_t size, const WireLimits &limits = {});

    bool ReadU8(std::uint8_t &value);
    bool ReadU16(std::uint16_t &value);
    bool ReadU32(std::uint32_t &value);
    bool ReadBytes(void *destination, std::size_t length);
    // The next bytes in place, or null when they are not all there; for callers that must not
    // make room before the bytes have arrived.
    const std::uint8_t *Take(std::size_t length);
    // Fails with OverLimit when the value is above the limit; for the reader's callers that
    // check a count or length before they make room for it.
    bool CheckLimit(std::uint64_t value, std::uint64_t limit);

    Status GetStatus() const { return m_status; }
    const WireLimits &Limits() const { return m_limits; }
    // Bytes taken so far from the start.
    std::size_t Position() const { return m_position; }
    // After Truncated: the least number of bytes from the start that could let the read go on.
    std::size_t BytesNeeded() const { return m_bytesNeeded; }

private:
    bool Require(std::size_t length);

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::size_t m_bytesNeeded = 0;
    Status m_status = Status::Ok;
    WireLimits m_limits;
};
