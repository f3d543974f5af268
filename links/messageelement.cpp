#include "links/messageelement.h"

#include "links/wirearchive.h"

#include <algorithm>
#include <cstring>

namespace {

// Lengths of 255 and more are escaped by 0xFF; a 16-bit 0xFFFF then announces a 32-bit length,
// and 0xFFFE (only as the first length) announces text of two-byte characters.
constexpr std::uint8_t kLongLength = 0xFF;
constexpr std::uint16_t kLength32 = 0xFFFF;
constexpr std::uint16_t kWideText = 0xFFFE;

void WriteStringLength(WireWriter &writer, std::size_t length)
{
    if (length < kLongLength) {
        writer.WriteU8(static_cast<std::uint8_t>(length));
    } else if (length < kWideText) {
        writer.WriteU8(kLongLength);
        writer.WriteU16(static_cast<std::uint16_t>(length));
    } else {
        writer.WriteU8(kLongLength);
        writer.WriteU16(kLength32);
        writer.WriteU32(static_cast<std::uint32_t>(length));
    }
}

// The three shapes of a length after the first byte was read as 0xFF and the 16-bit word as
// something other than the wide marker.
bool ReadLongLength(WireReader &reader, std::uint16_t word, std::uint32_t &length)
{
    if (word != kLength32) {
        length = word;
        return true;
    }
    return reader.ReadU32(length);
}

bool ReadPlainLength(WireReader &reader, std::uint32_t &length)
{
    std::uint8_t first = 0;
    if (!reader.ReadU8(first))
        return false;
    if (first != kLongLength) {
        length = first;
        return true;
    }
    std::uint16_t word = 0;
    return reader.ReadU16(word) && ReadLongLength(reader, word, length);
}

bool ReadString(WireReader &reader, std::string &text)
{
    std::uint8_t first = 0;
    if (!reader.ReadU8(first))
        return false;
    std::uint32_t length = first;
    bool wide = false;
    if (first == kLongLength) {
        std::uint16_t word = 0;
        if (!reader.ReadU16(word))
            return false;
        if (word == kWideText) {
            wide = true;
            if (!ReadPlainLength(reader, length))
                return false;
        } else if (!ReadLongLength(reader, word, length)) {
            return false;
        }
    }
    if (!reader.CheckLimit(length, reader.Limits().maxStringLength))
        return false;
    const std::size_t byteCount = wide ? std::size_t{length} * 2 : length;
    const std::uint8_t *bytes = reader.Take(byteCount);
    if (bytes == nullptr)
        return false;
    if (!wide) {
        text.assign(reinterpret_cast<const char *>(bytes), length);
        return true;
    }
    // Text is single-byte: a character outside Latin-1 cannot be kept and becomes '?'.
    text.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        const unsigned character = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        text[i] = character <= 0xFF ? static_cast<char>(character) : '?';
    }
    return true;
}

}

void MessageElement::Clear(int type)
{
    m_type = type;
    m_value.fill(0);
    m_text.clear();
    m_buffer.SetData(nullptr, 0);
}

void MessageElement::SetValue(const std::string &text)
{
    Clear(ElementString);
    m_text = text;
}

void MessageElement::SetValue(const void *data, std::uint32_t length)
{
    Clear(ElementBuffer);
    m_buffer.SetData(data, length);
}

bool MessageElement::GetValue(std::string &text) const
{
    text = m_type == ElementString ? m_text : std::string();
    return m_type == ElementString;
}

bool MessageElement::GetValue(void *destination, std::uint32_t capacity) const
{
    if (m_type != ElementBuffer)
        return false;
    const std::uint32_t count = std::min(capacity, m_buffer.GetLength());
    if (count > 0)
        std::memcpy(destination, m_buffer.GetData(), count);
    return true;
}

void MessageElement::Serialize(WireWriter &writer) const
{
    writer.WriteU8(static_cast<std::uint8_t>(m_type));
    if (m_type == ElementString) {
        WriteStringLength(writer, m_text.size());
        writer.WriteBytes(m_text.data(), m_text.size());
    } else if (m_type == ElementBuffer) {
        m_buffer.Serialize(writer);
    } else {
        writer.WriteBytes(m_value.data(), m_value.size());
    }
}

bool MessageElement::Serialize(WireReader &reader)
{
    std::uint8_t type = 0;
    if (!reader.ReadU8(type))
        return false;
    // Unknown codes are kept as they came and carry an 8-byte value like the numbers.
    Clear(type);
    if (type == ElementString)
        return ReadString(reader, m_text);
    if (type == ElementBuffer)
        return m_buffer.Serialize(reader);
    return reader.ReadBytes(m_value.data(), m_value.size());
}
