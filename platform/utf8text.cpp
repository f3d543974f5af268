#include "platform/utf8text.h"

char32_t TakeUtf8CodePoint(std::string_view &text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    char32_t point = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    }
    if (length > 1) {
        bool wellFormed = text.size() >= length;
        for (std::size_t i = 1; wellFormed && i < length; ++i) {
            wellFormed = (byte(i) & 0xC0) == 0x80;
            point = (point << 6) | (byte(i) & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters.
        const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (!wellFormed || point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            length = 1;
            point = lead;
        }
    }
    text.remove_prefix(length);
    return point;
}

namespace {

// Each character of the text in Latin-1; one beyond it, or a byte that is not UTF-8, becomes
// the replacement, or without one ends the conversion with nothing.
std::optional<std::string> ToLatin1(std::string_view utf8, std::optional<char> replacement)
{
    std::string latin1;
    latin1.reserve(utf8.size());
    while (!utf8.empty()) {
        const bool ascii = static_cast<unsigned char>(utf8.front()) < 0x80;
        const std::size_t before = utf8.size();
        const char32_t point = TakeUtf8CodePoint(utf8);
        // A lone byte of 0x80 or more was not UTF-8, whatever its value.
        const bool decoded = ascii || before - utf8.size() > 1;
        if (decoded && point <= 0xFF)
            latin1 += static_cast<char>(point);
        else if (replacement)
            latin1 += *replacement;
        else
            return std::nullopt;
    }
    return latin1;
}

} // namespace

std::string Utf8ToLatin1(std::string_view utf8)
{
    return *ToLatin1(utf8, '?');
}

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::optional<std::string> Latin1OfUtf8(std::string_view utf8)
{
    return ToLatin1(utf8, std::nullopt);
}
