/*
 * Escapes Latin-1 text for XML, HTML, links and comma-separated lines. The XML and HTML functions
 * share AppendEscaped and differ only in whether the double quote is escaped. NeedsEscape decides
 * both where the plain start of a text ends and what IsPlainXmlText answers, so it has to name the
 * same characters that the loop in AppendEscaped changes. CsvField stands apart and shares only
 * the test for control characters.
 */
#include "reports/markuptext.h"

#include "platform/cformat.h"

namespace {

// The Windows characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr unsigned kWindowsHighCharacters[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

bool NeedsEscape(char character, bool quotes)
{
    // Where char is signed, the byte 0x80 is negative and would fail the range tests; as unsigned
    // char it is 128.
    const auto byte = static_cast<unsigned char>(character);
    return character == '&' || character == '<' || character == '>' || (quotes && character == '"') ||
           IsControl(byte) || (byte >= 0x80 && byte <= 0x9F);
}

// Appends the text with the markup characters escaped; quotes too when asked. Ordinary text
// (nearly every value) is appended whole.
void AppendEscaped(std::string &out, std::string_view text, bool quotes)
{
    std::size_t plain = 0;
    while (plain < text.size() && !NeedsEscape(text[plain], quotes))
        ++plain;
    out.append(text.substr(0, plain));
    // Starts at the first character that needs escaping, and does not run at all when there is
    // none.
    for (const char character : text.substr(plain)) {
        const auto byte = static_cast<unsigned char>(character);
        switch (character) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"':
            if (quotes) {
                out += "&quot;";
                continue;
            }
            break;
        default: break;
        }
        // Byte 0x80 becomes the reference &#8364; (0x20AC), while 0x81, which has 0 in the table,
        // keeps its own number as &#129;.
        if (IsControl(byte))
            out += ' ';
        else if (byte >= 0x80 && byte <= 0x9F)
            out += FormatC("&#%u;", kWindowsHighCharacters[byte - 0x80]
                                        ? kWindowsHighCharacters[byte - 0x80]
                                        : static_cast<unsigned>(byte));
        else
            out += character;
    }
}

std::string Escaped(std::string_view text, bool quotes)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, quotes);
    return out;
}

} // namespace

std::string XmlText(std::string_view text)
{
    return Escaped(text, false);
}

void AppendXmlText(std::string &out, std::string_view text)
{
    AppendEscaped(out, text, false);
}

bool IsPlainXmlText(std::string_view text)
{
    for (const char character : text)
        if (NeedsEscape(character, false))
            return false;
    return true;
}

std::string HtmlText(std::string_view text)
{
    return Escaped(text, true);
}

std::string HtmlLink(std::string_view fileName)
{
    std::string link;
    for (const char character : fileName) {
        if (character == '#' || character == '?' || character == '%')
            link += FormatC("%%%02X", static_cast<unsigned>(static_cast<unsigned char>(character)));
        else
            link += character;
    }
    // Percent escapes come first: "a#1" becomes "a%231". Done the other way round, the # of a
    // character reference such as &#8364; would itself be turned into %23.
    return HtmlText(link);
}

std::string CsvField(std::string_view text)
{
    std::string field;
    bool quote = false;
    for (const char character : text) {
        if (IsControl(static_cast<unsigned char>(character))) {
            field += ' ';
            continue;
        }
        if (character == ',' || character == '"')
            quote = true;
        // Doubles the quote, the character itself following below: a "b", c ends up as "a ""b"",
        // c". The outer quotes are added at the end, once it is known whether any character calls
        // for them.
        if (character == '"')
            field += '"';
        field += character;
    }
    return quote ? "\"" + field + "\"" : field;
}
