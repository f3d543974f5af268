#pragma once

#include "links/messagebuffer.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

class WireReader;
class WireWriter;

// Type codes of message elements as they travel.
enum ElementType : int
{
    ElementUChar = 0,
    ElementChar = 1,
    ElementUShort = 2,
    ElementShort = 3,
    ElementUInt = 4,
    ElementInt = 5,
    ElementULong = 6,
    ElementLong = 7,
    ElementFloat = 8,
    ElementDouble = 9,
    ElementString = 10,
    ElementBuffer = 11,
};

// The type code of each number type and the width it has in the value field. The peers count
// "long" and "unsigned long" as 32 bits, so those two keep 4 bytes whatever the host's long is.
template <typename T>
struct ElementNumber;
template <>
struct ElementNumber<unsigned char> { static constexpr int kType = ElementUChar; using Wire = std::uint8_t; };
template <>
struct ElementNumber<char> { static constexpr int kType = ElementChar; using Wire = std::int8_t; };
template <>
struct ElementNumber<unsigned short> { static constexpr int kType = ElementUShort; using Wire = std::uint16_t; };
template <>
struct ElementNumber<short> { static constexpr int kType = ElementShort; using Wire = std::int16_t; };
template <>
struct ElementNumber<unsigned int> { static constexpr int kType = ElementUInt; using Wire = std::uint32_t; };
template <>
struct ElementNumber<int> { static constexpr int kType = ElementInt; using Wire = std::int32_t; };
template <>
struct ElementNumber<unsigned long> { static constexpr int kType = ElementULong; using Wire = std::uint32_t; };
template <>
struct ElementNumber<long> { static constexpr int kType = ElementLong; using Wire = std::int32_t; };
template <>
struct ElementNumber<float> { static constexpr int kType = ElementFloat; using Wire = float; };
template <>
struct ElementNumber<double> { static constexpr int kType = ElementDouble; using Wire = double; };

template <typename T>
concept ElementNumberType = requires { ElementNumber<T>::kType; };

// One typed value of a message. A default element is an empty string.
class MessageElement
{
public:
    MessageElement() = default;

    int GetType() const { return m_type; }

    template <ElementNumberType T>
    void SetValue(T value);
    void SetValue(const std::string &text);
    void SetValue(const void *data, std::uint32_t length);

    // Each getter copies the value out and answers whether the element has the getter's type.
    // A number getter reads the leading bytes of its own width whatever the element's type,
    // so a value read with the getter of another type comes back reinterpreted.
    template <ElementNumberType T>
    bool GetValue(T &value) const;
    bool GetValue(std::string &text) const;
    // Copies min(capacity, length) bytes, and only from a buffer element.
    bool GetValue(void *destination, std::uint32_t capacity) const;

    void Serialize(WireWriter &writer) const;
    bool Serialize(WireReader &reader);

private:
    using ValueBytes = std::array<std::uint8_t, 8>;

    void Clear(int type);

    ValueBytes m_value{};
    int m_type = ElementString;
    std::string m_text;
    MessageBuffer m_buffer;
};

namespace message_element_detail {
template <std::size_t Size>
struct Bits;
template <>
struct Bits<1> { using Type = std::uint8_t; };
template <>
struct Bits<2> { using Type = std::uint16_t; };
template <>
struct Bits<4> { using Type = std::uint32_t; };
template <>
struct Bits<8> { using Type = std::uint64_t; };
}

template <ElementNumberType T>
void MessageElement::SetValue(T value)
{
    using Wire = typename ElementNumber<T>::Wire;
    using Bits = typename message_element_detail::Bits<sizeof(Wire)>::Type;
    Clear(ElementNumber<T>::kType);
    const Bits bits = std::bit_cast<Bits>(static_cast<Wire>(value));
    for (std::size_t i = 0; i < sizeof(Bits); ++i)
        m_value[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <ElementNumberType T>
bool MessageElement::GetValue(T &value) const
{
    using Wire = typename ElementNumber<T>::Wire;
    using Bits = typename message_element_detail::Bits<sizeof(Wire)>::Type;
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(Bits); ++i)
        bits = static_cast<Bits>(bits | (static_cast<Bits>(m_value[i]) << (8 * i)));
    value = static_cast<T>(std::bit_cast<Wire>(bits));
    return m_type == ElementNumber<T>::kType;
}
