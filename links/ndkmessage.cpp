/*
 * Holds the elements in a vector and converts them to and from the wire as the id, the element
 * count, then each element in turn. Reads by index go through ElementAt and leave the caller's
 * variable alone when there is no such element, while writes by index go through Slot, which makes
 * room.
 */
#include "links/ndkmessage.h"

#include "links/wirearchive.h"

const MessageElement *CNDKMessage::ElementAt(int index) const
{
    if (index < 0 || index >= GetElementCount())
        return nullptr;
    return &m_elements[static_cast<std::size_t>(index)];
}

// With two elements, index 5 resizes the list to six, so 2 to 4 stay at their defaults. The
// pointer holds only until the list next grows.
MessageElement *CNDKMessage::Slot(int index)
{
    if (index < 0)
        return nullptr;
    if (index >= GetElementCount())
        m_elements.resize(static_cast<std::size_t>(index) + 1);
    return &m_elements[static_cast<std::size_t>(index)];
}

int CNDKMessage::GetElementType(int index) const
{
    const MessageElement *element = ElementAt(index);
    return element != nullptr ? element->GetType() : ElementString;
}

void CNDKMessage::AddElement(const std::string &text)
{
    m_elements.emplace_back().SetValue(text);
}

void CNDKMessage::AddElement(const void *data, std::uint32_t length)
{
    m_elements.emplace_back().SetValue(data, length);
}

void CNDKMessage::SetElementAt(int index, const std::string &text)
{
    if (MessageElement *element = Slot(index))
        element->SetValue(text);
}

void CNDKMessage::SetElementAt(int index, const void *data, std::uint32_t length)
{
    if (MessageElement *element = Slot(index))
        element->SetValue(data, length);
}

void CNDKMessage::GetElementAt(int index, std::string &text) const
{
    if (const MessageElement *element = ElementAt(index))
        element->GetValue(text);
}

void CNDKMessage::GetElementAt(int index, void *destination, std::uint32_t capacity) const
{
    if (const MessageElement *element = ElementAt(index))
        element->GetValue(destination, capacity);
}

void CNDKMessage::GetNextElement(std::string &text)
{
    // The cursor moves on even past the end, so reading a message shorter than expected leaves the
    // remaining variables at the values the caller gave them.
    GetElementAt(m_readCursor++, text);
}

void CNDKMessage::GetNextElement(void *destination, std::uint32_t capacity)
{
    GetElementAt(m_readCursor++, destination, capacity);
}

void CNDKMessage::Serialize(WireWriter &writer) const
{
    writer.WriteU32(static_cast<std::uint32_t>(m_id));
    writer.WriteU32(static_cast<std::uint32_t>(m_elements.size()));
    for (const MessageElement &element : m_elements)
        element.Serialize(writer);
    // Storing a message halfway through reading it therefore starts the reading over, and since
    // this const call writes, two threads must not store one message at once.
    m_readCursor = 0;
}

bool CNDKMessage::Serialize(WireReader &reader)
{
    m_elements.clear();
    m_readCursor = 0;
    std::uint32_t id = 0;
    std::uint32_t count = 0;
    if (!reader.ReadU32(id) || !reader.ReadU32(count))
        return false;
    m_id = static_cast<std::int32_t>(id);
    // A count with its top bit set is negative to the peers and brings no elements.
    const auto signedCount = static_cast<std::int32_t>(count);
    // A count of 0xFFFFFFFF is -1 here, so the load succeeds with an empty list and never reaches
    // the limit check.
    if (signedCount <= 0)
        return true;
    if (!reader.CheckLimit(count, reader.Limits().maxElements))
        return false;
    // Room grows with the elements actually read, not with the count claimed.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!m_elements.emplace_back().Serialize(reader))
            return false;
    }
    return true;
}

std::vector<std::uint8_t> CNDKMessage::ToBytes() const
{
    std::vector<std::uint8_t> bytes;
    WireWriter writer(bytes);
    Serialize(writer);
    return bytes;
}
