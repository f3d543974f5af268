/*
 * Writes numbers and runs of bytes as a little-endian stream and reads them back. The writer
 * appends to the caller's vector; the reader steps through the caller's block without copying it.
 * Each read goes through Require, and the first failure sticks: later reads fail too, and the
 * position stays where it was.
 */
#include "links/wirearchive.h"

#include <cstring>

void WireWriter::WriteU8(std::uint8_t value)
{
    m_out.push_back(value);
}

void WireWriter::WriteU16(std::uint16_t value)
{
    m_out.push_back(static_cast<std::uint8_t>(value));
    m_out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void WireWriter::WriteU32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void WireWriter::WriteBytes(const void *data, std::size_t length)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    m_out.insert(m_out.end(), bytes, bytes + length);
}

WireReader::WireReader(const std::uint8_t *data, std::size_t size, const WireLimits &limits)
    : m_data(data), m_size(size), m_limits(limits)
{
}

bool WireReader::Require(std::size_t length)
{
    if (m_status != Status::Ok)
        return false;
    // The length is tested alone first, so that a huge one cannot wrap the sum. The limit comes
    // before the size, so an oversized message is refused at once and not waited for.
    if (length > m_limits.maxMessageBytes || m_position + length > m_limits.maxMessageBytes) {
        m_status = Status::OverLimit;
        return false;
    }
    if (m_position + length > m_size) {
        m_status = Status::Truncated;
        // At position 10 a read of 4 bytes with 12 present asks for 14.
        m_bytesNeeded = m_position + length;
        return false;
    }
    return true;
}

bool WireReader::CheckLimit(std::uint64_t value, std::uint64_t limit)
{
    if (m_status != Status::Ok)
        return false;
    if (value > limit) {
        m_status = Status::OverLimit;
        return false;
    }
    return true;
}

bool WireReader::ReadU8(std::uint8_t &value)
{
    if (!Require(1))
        return false;
    value = m_data[m_position++];
    return true;
}

bool WireReader::ReadU16(std::uint16_t &value)
{
    if (!Require(2))
        return false;
    value = static_cast<std::uint16_t>(m_data[m_position] | (m_data[m_position + 1] << 8));
    m_position += 2;
    return true;
}

bool WireReader::ReadU32(std::uint32_t &value)
{
    if (!Require(4))
        return false;
    // From the highest byte down: 78 56 34 12 gives 0x12345678.
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_data[m_position + i];
    m_position += 4;
    return true;
}

const std::uint8_t *WireReader::Take(std::size_t length)
{
    if (!Require(length))
        return nullptr;
    // Null means failure, so a take of no bytes from a reader without data needs some other
    // address to return.
    static const std::uint8_t nothing = 0;
    const std::uint8_t *bytes = m_data != nullptr ? m_data + m_position : &nothing;
    m_position += length;
    return bytes;
}

bool WireReader::ReadBytes(void *destination, std::size_t length)
{
    const std::uint8_t *bytes = Take(length);
    if (bytes == nullptr)
        return false;
    // memcpy does not accept a null pointer even for no bytes.
    if (length > 0)
        std::memcpy(destination, bytes, length);
    return true;
}
