/*
 * Pins down the byte layout of CNDKMessage and the behaviour of its element accessors. The wire
 * tests compare ToBytes with hand-written little-endian bytes and feed such bytes through a
 * WireReader into Serialize, so writer and reader are each held to fixed values and not merely to
 * agreeing with each other. Further wire tests cover input that is cut short or exceeds a
 * WireLimits value, telling the two apart by the reader's status. The element tests work in memory
 * and cover growth, reads of another type, indexes out of range, the read cursor and copying.
 */
#include "links/ndkmessage.h"
#include "links/wirearchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A message with id 1 and one element added by the given call, as the wire carries it.
struct ElementVector
{
    // Becomes the last part of the generated test's name, so it must be unique in the list and
    // hold only letters, digits and underscores.
    const char *name;
    std::function<void(CNDKMessage &)> add;
    // The type code and what follows it, without the eight-byte message header.
    Bytes element;
};

// Id 1, then element count 1, each a four-byte little-endian integer.
const Bytes kHeaderOneElement = {0x01, 0, 0, 0, 0x01, 0, 0, 0};

class ElementWireForm : public ::testing::TestWithParam<ElementVector>
{
};

// Expected bytes, not the message's own output, are what gets loaded, so a writer and reader
// sharing the same mistake cannot pass. The position check shows that the element was consumed to
// its last byte, and the second ToBytes that loading lost nothing.
TEST_P(ElementWireForm, StoresExactBytesAndLoadsThemBack)
{
    CNDKMessage message(1);
    GetParam().add(message);
    const Bytes expected = Concat({kHeaderOneElement, GetParam().element});
    EXPECT_EQ(message.ToBytes(), expected);

    CNDKMessage loaded;
    WireReader reader(expected.data(), expected.size());
    ASSERT_TRUE(loaded.Serialize(reader));
    EXPECT_EQ(reader.Position(), expected.size());
    EXPECT_EQ(loaded.GetId(), 1);
    ASSERT_EQ(loaded.GetElementCount(), 1);
    EXPECT_EQ(loaded.GetElementType(0), message.GetElementType(0));
    EXPECT_EQ(loaded.ToBytes(), expected);
}

// Numbers take nine bytes: the type code and an eight-byte slot filled from the low end, the rest
// zero. Negative values are not sign-extended into the slot: short -1 gives FF FF and six zeros.
// Both long types fill four bytes whatever the platform's long is, so 1234567, or 0x12D687,
// becomes 87 D6 12 00. Strings and buffers have no slot, only a length and their bytes; a buffer's
// length takes four bytes even when it is zero.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ElementWireForm,
    ::testing::Values(
        ElementVector{"uchar", [](CNDKMessage &m) { m.AddElement(static_cast<unsigned char>(0xAB)); },
                      {0x00, 0xAB, 0, 0, 0, 0, 0, 0, 0}},
        ElementVector{"char", [](CNDKMessage &m) { m.AddElement(static_cast<char>(-2)); },
                      {0x01, 0xFE, 0, 0, 0, 0, 0, 0, 0}},
        ElementVector{"ushort", [](CNDKMessage &m) { m.AddElement(static_cast<unsigned short>(0x1234)); },
                      {0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0}},
        ElementVector{"short", [](CNDKMessage &m) { m.AddElement(static_cast<short>(-1)); },
                      {0x03, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        ElementVector{"uint", [](CNDKMessage &m) { m.AddElement(0xDEADBEEFu); },
                      {0x04, 0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0}},
        ElementVector{"int", [](CNDKMessage &m) { m.AddElement(1); },
                      {0x05, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        ElementVector{"ulong", [](CNDKMessage &m) { m.AddElement(1234567ul); },
                      {0x06, 0x87, 0xD6, 0x12, 0x00, 0, 0, 0, 0}},
        ElementVector{"long", [](CNDKMessage &m) { m.AddElement(-5l); },
                      {0x07, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        ElementVector{"float", [](CNDKMessage &m) { m.AddElement(1.5f); },
                      {0x08, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0}},
        ElementVector{"double", [](CNDKMessage &m) { m.AddElement(-2.0); },
                      {0x09, 0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        ElementVector{"string", [](CNDKMessage &m) { m.AddElement(std::string("abc")); },
                      {0x0A, 0x03, 'a', 'b', 'c'}},
        ElementVector{"empty_string", [](CNDKMessage &m) { m.AddElement(std::string()); },
                      {0x0A, 0x00}},
        ElementVector{"buffer", [](CNDKMessage &m) { m.AddElement("\x01\x02", 2); },
                      {0x0B, 0x02, 0, 0, 0, 0x01, 0x02}},
        ElementVector{"empty_buffer", [](CNDKMessage &m) { m.AddElement(nullptr, 0); },
                      {0x0B, 0, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NdkMessageWire, EmptyMessageIsItsIdAndAZeroCount)
{
    EXPECT_EQ(CNDKMessage(9).ToBytes(), (Bytes{0x09, 0, 0, 0, 0, 0, 0, 0}));
    // A negative id is carried as two's complement.
    EXPECT_EQ(CNDKMessage(-3).ToBytes(), (Bytes{0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

struct StringLengthForm
{
    std::size_t length;
    // The length bytes between the type code 0x0A and the characters.
    Bytes prefix;
};

TEST(NdkMessageWire, StringLengthTakesTheShortestOfThreeForms)
{
    // Each pair straddles a switch of form. Up to 254 the length is one byte; 0xFF announces a
    // 16-bit length, and 0xFFFF after it a 32-bit one. 65534 already needs the longest form,
    // because as 16 bits it would be 0xFFFE, the marker for wide text. 70000 is 0x11170, hence 70
    // 11 01 00.
    const std::vector<StringLengthForm> forms = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    WireLimits roomy;
    // Must stay above the longest text in the table, 70000, or the reader would refuse it.
    roomy.maxStringLength = 100000;
    for (const StringLengthForm &form : forms) {
        SCOPED_TRACE(form.length);
        const std::string text(form.length, 'x');
        CNDKMessage message(2);
        message.AddElement(text);
        const Bytes bytes = message.ToBytes();
        const Bytes expected = Concat({{0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x0A}, form.prefix, Bytes(form.length, 'x')});
        ASSERT_EQ(bytes, expected);

        CNDKMessage loaded;
        WireReader reader(bytes.data(), bytes.size(), roomy);
        ASSERT_TRUE(loaded.Serialize(reader));
        std::string back;
        loaded.GetElementAt(0, back);
        EXPECT_EQ(back, text);
    }
}

TEST(NdkMessageWire, ReadsWideTextAsSingleByteText)
{
    // 0xFF, then the wide marker 0xFFFE, then a plain length of 3 two-byte characters.
    const Bytes bytes = {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x0A, 0xFF, 0xFE, 0xFF, 0x03,
                         'O', 0x00, 0xE9, 0x00, 0x3A, 0x04};
    CNDKMessage loaded;
    WireReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Serialize(reader));
    EXPECT_EQ(reader.Position(), bytes.size());
    std::string text;
    loaded.GetElementAt(0, text);
    // Characters up to 0xFF keep their value as one byte, as 0x00E9 does; 0x043A does not fit and
    // turns into a question mark.
    EXPECT_EQ(text, "O\xE9?");
}

// The count is signed: 0x80000000 reads as negative and is taken as no elements, so loading
// succeeds right after the header.
TEST(NdkMessageWire, CountWithTopBitSetLoadsNoElements)
{
    const Bytes bytes = {0x07, 0, 0, 0, 0x00, 0x00, 0x00, 0x80};
    CNDKMessage loaded;
    WireReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Serialize(reader));
    EXPECT_EQ(loaded.GetId(), 7);
    EXPECT_EQ(loaded.GetElementCount(), 0);
    EXPECT_EQ(reader.Position(), 8u);
}

// The int 9 behind the unknown element comes out right only if exactly eight bytes were passed
// over. The unknown code and its bytes are also kept, since the message writes back unchanged.
TEST(NdkMessageWire, UnknownTypeCodeCarriesEightBytes)
{
    const Bytes bytes = {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x2A, 1, 2, 3, 4, 5, 6, 7, 8,
                         0x05, 0x09, 0, 0, 0, 0, 0, 0, 0};
    CNDKMessage loaded;
    WireReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Serialize(reader));
    EXPECT_EQ(loaded.GetElementType(0), 0x2A);
    int value = 0;
    loaded.GetElementAt(1, value);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(loaded.ToBytes(), bytes);
}

// The message is 32 bytes: 8 of header, 7 for the string, 9 for the int and 8 for the buffer.
// BytesNeeded must exceed what is there, or a caller waiting for that many bytes would make no
// progress, and must not pass the full size, or it would wait for bytes that never come.
TEST(NdkMessageWire, EveryCutOfAMessageIsTruncatedAndSaysWhatItNeeds)
{
    CNDKMessage message(3);
    message.AddElement(std::string("hello"));
    message.AddElement(42);
    message.AddElement("xyz", 3);
    const Bytes bytes = message.ToBytes();
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        CNDKMessage loaded;
        WireReader reader(bytes.data(), cut);
        EXPECT_FALSE(loaded.Serialize(reader));
        EXPECT_EQ(reader.GetStatus(), WireReader::Status::Truncated);
        EXPECT_GT(reader.BytesNeeded(), cut);
        EXPECT_LE(reader.BytesNeeded(), bytes.size());
    }
}

TEST(NdkMessageWire, CountsAndLengthsOverTheLimitsAreRefusedBeforeTheirBytesArrive)
{
    WireLimits limits;
    limits.maxElements = 10;
    limits.maxStringLength = 100;
    limits.maxBufferLength = 200;
    limits.maxMessageBytes = 1000;
    // Each case ends right after the offending count or length, so a reader that checked for the
    // data first would report Truncated instead. The lengths just pass their limits where the form
    // allows: 11 over 10, 101 over 100, 201 over 200. The wide string declares 255 characters.
    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"count", {0x01, 0, 0, 0, 11, 0, 0, 0}},
        {"huge count", {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"string", {0x01, 0, 0, 0, 1, 0, 0, 0, 0x0A, 0xFF, 101, 0}},
        {"string32", {0x01, 0, 0, 0, 1, 0, 0, 0, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"wide string", {0x01, 0, 0, 0, 1, 0, 0, 0, 0x0A, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {"buffer", {0x01, 0, 0, 0, 1, 0, 0, 0, 0x0B, 201, 0, 0, 0}},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        CNDKMessage loaded;
        WireReader reader(bytes.data(), bytes.size(), limits);
        EXPECT_FALSE(loaded.Serialize(reader));
        EXPECT_EQ(reader.GetStatus(), WireReader::Status::OverLimit);
    }

    // Elements each within their limit that add up past the message limit.
    CNDKMessage big(1);
    // Each string takes 92 bytes with its code and length, so the message is 8 + 4 * 92 = 376
    // bytes, over the limit of 300 set below, while 90 characters and 4 elements stay within
    // theirs.
    for (int i = 0; i < 4; ++i)
        big.AddElement(std::string(90, 'z'));
    const Bytes bytes = big.ToBytes();
    limits.maxMessageBytes = 300;
    CNDKMessage loaded;
    WireReader reader(bytes.data(), bytes.size(), limits);
    EXPECT_FALSE(loaded.Serialize(reader));
    EXPECT_EQ(reader.GetStatus(), WireReader::Status::OverLimit);
}

// Setting index 3 of an empty message creates indexes 0 to 2 as empty strings, while a negative
// index changes nothing. Setting an existing index replaces its type along with its value. Asking
// for the type outside the range gives ElementString, so that answer alone does not prove that an
// element exists.
TEST(NdkMessageElements, SetElementAtGrowsWithEmptyStrings)
{
    CNDKMessage message;
    message.SetElementAt(3, std::string("last"));
    message.SetElementAt(-1, std::string("ignored"));
    ASSERT_EQ(message.GetElementCount(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(message.GetElementType(i), ElementString);
        std::string text = "unchanged";
        message.GetElementAt(i, text);
        EXPECT_EQ(text, "");
    }
    message.SetElementAt(1, 7);
    EXPECT_EQ(message.GetElementType(1), ElementInt);
    EXPECT_EQ(message.GetElementType(4), ElementString);
    EXPECT_EQ(message.GetElementType(-1), ElementString);
}

// Numeric getters do not convert: 1.0f read as unsigned int gives its bit pattern 0x3F800000, and
// -1 read as unsigned short gives its low two bytes. Mixing text and numbers overwrites the target
// with 0 or an empty string, whereas an index out of range leaves it as it was.
TEST(NdkMessageElements, GettersReinterpretTheStoredBytesAndLeaveOutOfRangeValuesAlone)
{
    CNDKMessage message;
    message.AddElement(1.0f);
    message.AddElement(std::string("text"));
    message.AddElement(-1);

    unsigned int bits = 0;
    message.GetElementAt(0, bits);
    EXPECT_EQ(bits, 0x3F800000u);
    int fromText = 5;
    message.GetElementAt(1, fromText);
    EXPECT_EQ(fromText, 0);
    std::string fromNumber = "kept";
    message.GetElementAt(2, fromNumber);
    EXPECT_EQ(fromNumber, "");
    unsigned short low = 0;
    message.GetElementAt(2, low);
    EXPECT_EQ(low, 0xFFFF);
    long asLong = 0;
    // Only four stored bytes count and they are sign-extended; taking all eight into a 64-bit long
    // would give 4294967295.
    message.GetElementAt(2, asLong);
    EXPECT_EQ(asLong, -1);

    int outside = 77;
    message.GetElementAt(3, outside);
    message.GetElementAt(-1, outside);
    EXPECT_EQ(outside, 77);
}

TEST(NdkMessageElements, BufferGetterCopiesUpToItsCapacityAndOnlyFromBuffers)
{
    CNDKMessage message;
    message.AddElement("abcdef", 6);
    message.AddElement(std::string("abcdef"));
    char small[4] = {'-', '-', '-', '-'};
    // The capacity of 3 is below the array's size so that the last dash shows that neither a
    // fourth byte nor a terminator is written.
    message.GetElementAt(0, small, 3);
    EXPECT_EQ(std::string(small, 4), "abc-");
    char untouched[2] = {'-', '-'};
    message.GetElementAt(1, untouched, 2);
    EXPECT_EQ(std::string(untouched, 2), "--");
}

TEST(NdkMessageElements, CursorReadsInOrderAndCopiesAreDeep)
{
    CNDKMessage message(5);
    message.AddElement(std::string("one"));
    message.AddElement(2);
    message.AddElement("33", 2);

    CNDKMessage copy = message;
    // Changes the original after the copy was made; the copy must still read "one".
    message.SetElementAt(0, std::string("changed"));

    std::string text;
    int number = 0;
    char bytes[2] = {};
    EXPECT_FALSE(copy.IsReadAtEnd());
    copy.GetNextElement(text);
    copy.GetNextElement(number);
    copy.GetNextElement(bytes, 2);
    EXPECT_EQ(text, "one");
    EXPECT_EQ(number, 2);
    EXPECT_EQ(std::string(bytes, 2), "33");
    EXPECT_TRUE(copy.IsReadAtEnd());
    EXPECT_EQ(copy.GetReadCursor(), 3);
    copy.ResetReadCursor();
    EXPECT_EQ(copy.GetReadCursor(), 0);

    // Unlike GetElementAt, GetValue on the element itself insists on the stored type and reports a
    // mismatch by returning false.
    MessageElement element = *copy.ElementAt(1);
    int typed = 0;
    float other = 0;
    EXPECT_TRUE(element.GetValue(typed));
    EXPECT_FALSE(element.GetValue(other));
}

}
