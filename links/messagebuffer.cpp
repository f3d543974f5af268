/*
 * Holds a block of bytes and carries it over the wire as a 32-bit length followed by the bytes.
 */
#include "links/messagebuffer.h"

#include "links/wirearchive.h"

MessageBuffer::MessageBuffer(const void *data, std::uint32_t length)
{
    SetData(data, length);
}

void MessageBuffer::SetData(const void *data, std::uint32_t length)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (bytes == nullptr || length == 0)
        m_bytes.clear();
    else
        m_bytes.assign(bytes, bytes + length);
}

const std::uint8_t *MessageBuffer::GetData() const
{
    // An empty vector's data() may be non-null, so the null result is made explicit.
    return m_bytes.empty() ? nullptr : m_bytes.data();
}

std::uint32_t MessageBuffer::GetLength() const
{
    return static_cast<std::uint32_t>(m_bytes.size());
}

void MessageBuffer::Serialize(WireWriter &writer) const
{
    writer.WriteU32(GetLength());
    writer.WriteBytes(m_bytes.data(), m_bytes.size());
}

bool MessageBuffer::Serialize(WireReader &reader)
{
    // Clearing first means a failed read leaves the buffer empty, not with its old bytes. The
    // length is checked against the limit before anything is taken or allocated for it.
    m_bytes.clear();
    std::uint32_t length = 0;
    if (!reader.ReadU32(length) || !reader.CheckLimit(length, reader.Limits().maxBufferLength))
        return false;
    const std::uint8_t *bytes = reader.Take(length);
    if (bytes == nullptr)
        return false;
    m_bytes.assign(bytes, bytes + length);
    return true;
}
