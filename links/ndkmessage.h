#pragma once

#include "links/messageelement.h"

#include <cstdint>
#include <string>
#include <vector>

class WireReader;
class WireWriter;

// The one kind of message the viewer clients and the server exchange: a 32-bit id and an
// ordered list of typed elements, read back in order through a cursor.
class CNDKMessage
{
public:
    CNDKMessage() = default;
    explicit CNDKMessage(int id) : m_id(id) {}

    int GetId() const { return m_id; }
    int GetElementCount() const { return static_cast<int>(m_elements.size()); }
    // 10 (string) for an index out of range.
    int GetElementType(int index) const;
    const MessageElement *ElementAt(int index) const;

    template <ElementNumberType T>
    void AddElement(T value);
    void AddElement(const std::string &text);
    void AddElement(const void *data, std::uint32_t length);

    // A negative index is ignored; one at or past the end first grows the list with default
    // (empty string) elements.
    template <ElementNumberType T>
    void SetElementAt(int index, T value);
    void SetElementAt(int index, const std::string &text);
    void SetElementAt(int index, const void *data, std::uint32_t length);

    // An index out of range leaves the value untouched (see MessageElement::GetValue for how
    // a value of another type reads).
    template <ElementNumberType T>
    void GetElementAt(int index, T &value) const;
    void GetElementAt(int index, std::string &text) const;
    void GetElementAt(int index, void *destination, std::uint32_t capacity) const;

    template <ElementNumberType T>
    void GetNextElement(T &value);
    void GetNextElement(std::string &text);
    void GetNextElement(void *destination, std::uint32_t capacity);

    void ResetReadCursor() { m_readCursor = 0; }
    bool IsReadAtEnd() const { return m_readCursor >= GetElementCount(); }
    int GetReadCursor() const { return m_readCursor; }

    // The wire form. Both directions leave the read cursor at 0; a failed load leaves the
    // message in an unspecified state, and the reader tells whether more bytes could help.
    void Serialize(WireWriter &writer) const;
    bool Serialize(WireReader &reader);
    std::vector<std::uint8_t> ToBytes() const;

private:
    MessageElement *Slot(int index);

    int m_id = 0;
    // A reading position, not part of the message's value: storing a message resets it too.
    mutable int m_readCursor = 0;
    std::vector<MessageElement> m_elements;
};

template <ElementNumberType T>
void CNDKMessage::AddElement(T value)
{
    m_elements.emplace_back().SetValue(value);
}

template <ElementNumberType T>
void CNDKMessage::SetElementAt(int index, T value)
{
    if (MessageElement *element = Slot(index))
        element->SetValue(value);
}

template <ElementNumberType T>
void CNDKMessage::GetElementAt(int index, T &value) const
{
    if (const MessageElement *element = ElementAt(index))
        element->GetValue(value);
}

template <ElementNumberType T>
void CNDKMessage::GetNextElement(T &value)
{
    GetElementAt(m_readCursor++, value);
}
