#pragma once

#include "links/busframe.h"
#include "links/protocolsupport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// Assembles the bus frames from the bytes of the line, one byte at a time: noise before a
// start byte is dropped, a frame may arrive over several passes, and a frame that announces
// more than the buffer holds, fails its CRC or stops for more than two seconds is dropped.
// After every frame that ends (good or bad) and every frame dropped, a CR goes to the line.
class BusFrameReader
{
public:
    using ByteSource = DecoderByteSource;
    using CrWriter = std::function<void()>;
    // Whole seconds of a clock that only moves forward.
    using Clock = std::function<std::int64_t()>;

    // No pass takes more than this many bytes, so that a flood on the line never keeps the
    // reader from its stop flag.
    static constexpr std::size_t kMaxBytesPerPass = 2 * kBusFrameCapacity;
    static constexpr std::int64_t kSilenceSeconds = 2;

    explicit BusFrameReader(Clock clock = SteadySeconds);

    // Reads until a frame completes with a good CRC (1: Frame() holds it) or no byte waits (0).
    int ReadBusFrame(const ByteSource &source, const CrWriter &writeCr);
    const BusFrame &Frame() const { return m_frame; }
    bool InFrame() const { return m_count > 0; }
    std::size_t BufferedBytes() const { return m_count; }
    // Back to waiting for a start byte.
    void Reset();

    static std::int64_t SteadySeconds();

private:
    void StartOver(const CrWriter &writeCr);

    Clock m_clock;
    std::array<std::uint8_t, kBusFrameCapacity> m_buffer{};
    std::size_t m_count = 0;
    std::size_t m_expected = 0;
    std::int64_t m_lastByteTime = 0;
    BusFrame m_frame;
};
