#pragma once

#include <cstdint>
#include <vector>

class WireReader;
class WireWriter;

// The bytes of a buffer element, owned by it; copying the buffer copies the bytes.
class MessageBuffer
{
public:
    MessageBuffer() = default;
    MessageBuffer(const void *data, std::uint32_t length);

    void SetData(const void *data, std::uint32_t length);
    // Null when the buffer holds no bytes.
    const std::uint8_t *GetData() const;
    std::uint32_t GetLength() const;

    void Serialize(WireWriter &writer) const;
    // Replaces the bytes held; false when the stream ends early or the length is over the limit.
    bool Serialize(WireReader &reader);

private:
    std::vector<std::uint8_t> m_bytes;
};
