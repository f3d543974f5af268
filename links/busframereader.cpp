/*
 * Collects bytes from a source into whole bus frames, keeping a partial frame between calls.
 * ReadBusFrame returns 1 once a frame's CRC matches and stores it in m_frame, otherwise 0. Each
 * finished, oversized or stalled frame ends in StartOver, which empties the buffer and calls the
 * CR writer.
 */
#include "links/busframereader.h"

#include <chrono>

BusFrameReader::BusFrameReader(Clock clock) : m_clock(std::move(clock)) {}

std::int64_t BusFrameReader::SteadySeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BusFrameReader::Reset()
{
    m_count = 0;
    m_expected = 0;
}

void BusFrameReader::StartOver(const CrWriter &writeCr)
{
    Reset();
    writeCr();
}

int BusFrameReader::ReadBusFrame(const ByteSource &source, const CrWriter &writeCr)
{
    bool readAny = false;
    // The limit returns control to the caller even when the source never runs dry.
    for (std::size_t taken = 0; taken < kMaxBytesPerPass; ++taken) {
        char received = 0;
        if (source(&received) != 1)
            break;
        readAny = true;
        const auto byte = static_cast<std::uint8_t>(received);
        if (m_count == 0 && byte != kBusStartByte)
            continue;
        m_buffer[m_count++] = byte;
        // Holds the moment the silence runs out, not the time of the byte.
        m_lastByteTime = m_clock() + kSilenceSeconds;
        if (m_count == kBusHeaderSize && m_expected == 0) {
            // Length bytes 0x01 0x2C announce 300 + 10 = 310 bytes in all.
            m_expected = ((static_cast<std::size_t>(m_buffer[5]) << 8) | m_buffer[6]) +
                         kBusFrameOverhead;
            if (m_expected > kBusFrameCapacity) {
                StartOver(writeCr);
                continue;
            }
        }
        if (m_expected != 0 && m_count == m_expected) {
            const std::size_t body = m_count - 2;
            const std::uint16_t sent =
                static_cast<std::uint16_t>((m_buffer[body] << 8) | m_buffer[body + 1]);
            const bool good = BusCrc16(m_buffer.data(), body) == sent;
            if (good)
                m_frame = BusFrame({m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_count)});
            // Runs for a bad CRC too; those bytes are dropped without searching them for another
            // start byte, and reading goes on.
            StartOver(writeCr);
            if (good)
                return 1;
        }
    }
    // A partial frame is given up only in a pass that brought no byte.
    if (!readAny && m_count > 0 && m_clock() > m_lastByteTime)
        StartOver(writeCr);
    return 0;
}
