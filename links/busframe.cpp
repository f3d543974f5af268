/*
 * Builds outgoing bus frames and reads fields out of received ones. BuildBusFrame writes header
 * and payload, then appends the CRC of everything before it. BusFrame does not check the CRC
 * itself; its accessors go through Header and Byte, which turn reads outside the received bytes
 * into 0.
 */
#include "links/busframe.h"

std::uint16_t BusCrc16(const std::uint8_t *data, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte enters at the high end because the bits are worked off from the top; no data
        // gives 0.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<std::uint8_t> BuildBusFrame(int unitType, std::uint32_t serial, int command,
                                        const std::vector<std::uint8_t> &payload)
{
    // Goes out as two bytes, 300 as 0x01 0x2C. BusFrameReader drops frames above 4096 bytes, so it
    // accepts at most 4086 bytes of payload.
    const std::size_t length = payload.size();
    std::vector<std::uint8_t> frame{
        kBusStartByte,
        static_cast<std::uint8_t>(unitType),
        static_cast<std::uint8_t>(serial >> 16),
        static_cast<std::uint8_t>(serial >> 8),
        static_cast<std::uint8_t>(serial),
        static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length),
        static_cast<std::uint8_t>(command),
    };
    frame.insert(frame.end(), payload.begin(), payload.end());
    const std::uint16_t crc = BusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc));
    return frame;
}

BusFrame::BusFrame(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

int BusFrame::Header(std::size_t offset) const
{
    return offset < m_bytes.size() && m_bytes.size() >= kBusHeaderSize ? m_bytes[offset] : 0;
}

std::uint32_t BusFrame::Serial() const
{
    return (static_cast<std::uint32_t>(Header(2)) << 16) |
           (static_cast<std::uint32_t>(Header(3)) << 8) | static_cast<std::uint32_t>(Header(4));
}

std::size_t BusFrame::PayloadLength() const
{
    // Taken from the bytes held, not from the length field: 15 bytes mean a payload of 5.
    return m_bytes.size() >= kBusFrameOverhead ? m_bytes.size() - kBusFrameOverhead : 0;
}

std::uint8_t BusFrame::Byte(std::size_t offset) const
{
    // The limit is the payload's end, so the CRC bytes are never returned as data.
    return offset < PayloadLength() ? m_bytes[kBusHeaderSize + offset] : 0;
}

std::uint64_t BusFrame::Number(std::size_t offset, std::size_t size) const
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | Byte(offset + i);
    return value;
}
