#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frames of the bus interface, both directions, multi-byte fields big-endian:
//   0xAA, unit type, unit serial (3), payload length n (2), command, payload (n), CRC-16 (2)
// The CRC is CRC-16/XMODEM over every byte before it, start byte included.

constexpr std::uint8_t kBusStartByte = 0xAA;
// The bytes before the payload, and the whole frame without its payload.
constexpr std::size_t kBusHeaderSize = 8;
constexpr std::size_t kBusFrameOverhead = 10;
// The reader's buffer; a frame announcing more is dropped unread.
constexpr std::size_t kBusFrameCapacity = 4096;

enum BusUnitType : int { BusInterface = 1, BusDecoder = 2, BusDaisyDecoder = 130 };

// A unit on the bus as one number: type × 2^24 + serial.
constexpr std::uint32_t BusUnitAddress(int unitType, std::uint32_t serial)
{
    return (static_cast<std::uint32_t>(unitType & 0xFF) << 24) | (serial & 0xFFFFFF);
}
constexpr int BusAddressType(std::uint32_t address)
{
    return static_cast<int>(address >> 24);
}
constexpr std::uint32_t BusAddressSerial(std::uint32_t address)
{
    return address & 0xFFFFFF;
}

std::uint16_t BusCrc16(const std::uint8_t *data, std::size_t size);

std::vector<std::uint8_t> BuildBusFrame(int unitType, std::uint32_t serial, int command,
                                        const std::vector<std::uint8_t> &payload = {});

// A received frame whose CRC matched. Every field is read only inside the bytes received: a
// payload field past the end reads as 0, and the handlers ask HasPayload first for the fields
// they act on.
class BusFrame
{
public:
    BusFrame() = default;
    explicit BusFrame(std::vector<std::uint8_t> bytes);

    int UnitType() const { return Header(1); }
    std::uint32_t Serial() const;
    int Command() const { return Header(7); }
    std::size_t PayloadLength() const;
    bool HasPayload(std::size_t count) const { return PayloadLength() >= count; }

    std::uint8_t Byte(std::size_t offset) const;
    // Big-endian fields of the payload.
    std::uint64_t Number(std::size_t offset, std::size_t size) const;
    bool IsFrom(int unitType, std::uint32_t serial) const
    {
        return UnitType() == unitType && Serial() == serial;
    }

private:
    int Header(std::size_t offset) const;

    std::vector<std::uint8_t> m_bytes;
};
