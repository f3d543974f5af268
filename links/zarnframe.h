#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The ZARN decoder's frames, in both directions: the sync word B6 AB 31 E0, a 2-byte length
// (header extension, id and payload), the header extension when it is in use, the 2-byte id,
// the payload and a CRC-32 of length, extension, id and payload. Numbers are little-endian.

// One byte of the frame CRC (CRC-32, polynomial 0x04C11DB7, most significant bit first, no
// reflection; a frame's CRC starts at 0xFFFFFFFF and is complemented at the end).
std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc);

// The whole frame of a message; the header extension, when in use, is sent as zeros.
std::string BuildZarnFrame(std::uint16_t id, const std::string &payload, int headerExtLen);

// Finds and checks the frames in the bytes the decoder sends, one byte at a time.
//
// Nothing the wire says can grow it: a frame holds at most 2047 bytes after its length, and a
// frame that fails (a length out of range, a wrong CRC) is searched again for a sync word from
// its second byte on, so that a good frame hidden behind a corrupt length is still found.
class ZarnFrameReader
{
public:
    static constexpr std::size_t kMaxLength = 2047;
    static constexpr std::size_t kHeaderExtLen = 6;

    enum class Event { None, Frame, CrcError };

    // The next byte of the line, looked at after every byte held back from a failed frame.
    Event Take(std::uint8_t byte, int headerExtLen);
    // Goes on with the bytes held back, if any.
    Event TakeHeld(int headerExtLen);

    // The id and payload of the frame that completed last.
    const std::vector<std::uint8_t> &Message() const { return m_message; }
    // Back to the sync search with nothing held.
    void Reset();
    // Bytes kept in hand: the frame being read and those held back.
    std::size_t BufferedBytes() const { return m_frame.size() + m_held.size(); }

private:
    enum class State { Sync, Length, Extension, Body, Crc };

    Event Step(std::uint8_t byte, int headerExtLen);
    // Drops the frame in hand and holds its bytes after the first for a new search.
    void Resynchronise();

    State m_state = State::Sync;
    std::uint32_t m_syncRegister = 0;
    std::size_t m_taken = 0; // bytes taken in the present state
    std::size_t m_extensionLength = 0;
    std::size_t m_bodyLength = 0;
    std::uint32_t m_crc = 0;
    std::uint32_t m_receivedCrc = 0;
    std::vector<std::uint8_t> m_frame; // from the first sync byte on
    std::vector<std::uint8_t> m_message;
    std::deque<std::uint8_t> m_held;
};
