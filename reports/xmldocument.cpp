/*
 * Builds XML text line by line by appending to a string the caller owns, which must outlive the
 * XmlDocument. Nothing tracks open elements: the caller passes the depth each time and pairs Open
 * with Close itself. NumberElement goes through Element, while ElementLine hands out the same line
 * split around its value.
 */
#include "reports/xmldocument.h"

#include "reports/markuptext.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// A line short enough for one piece of room on the stack: the elements of a long document
// (thousands of laps) are each made there and appended at once.
constexpr std::size_t kLineRoom = 256;

} // namespace

XmlDocument::XmlDocument(std::string &text) : XmlDocument(text, true) {}

XmlDocument::XmlDocument(std::string &text, bool declaration) : m_text(&text)
{
    if (declaration)
        m_text->append("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
}

XmlDocument XmlDocument::Part(std::string &text)
{
    return XmlDocument(text, false);
}

void XmlDocument::Indent(int depth)
{
    // The depth must not be negative, as the cast would turn it into an enormous count of tabs.
    m_text->append(static_cast<std::size_t>(depth), '\t');
}

void XmlDocument::Open(const char *name, int depth)
{
    Indent(depth);
    *m_text += '<';
    *m_text += name;
    *m_text += ">\r\n";
}

void XmlDocument::Close(const char *name, int depth)
{
    Indent(depth);
    *m_text += "</";
    *m_text += name;
    *m_text += ">\r\n";
}

void XmlDocument::Element(const char *name, std::string_view value, int depth)
{
    const std::size_t nameLength = std::strlen(name);
    const auto tabs = static_cast<std::size_t>(depth);
    // The 7 covers the fixed characters: two of the start tag, three of the end tag, CR and LF.
    // Depth 2, a name of 3 and a value of 2 make 2 + 6 + 2 + 7 = 17 bytes. The value is copied
    // unescaped here, hence the plain-text test.
    if (tabs + 2 * nameLength + value.size() + 7 <= kLineRoom && IsPlainXmlText(value)) {
        char line[kLineRoom];
        char *at = std::fill_n(line, tabs, '\t');
        *at++ = '<';
        at = std::copy_n(name, nameLength, at);
        *at++ = '>';
        at = std::copy(value.begin(), value.end(), at);
        *at++ = '<';
        *at++ = '/';
        at = std::copy_n(name, nameLength, at);
        at = std::copy_n(">\r\n", 3, at);
        m_text->append(line, at);
        return;
    }
    Indent(depth);
    *m_text += '<';
    *m_text += name;
    *m_text += '>';
    AppendXmlText(*m_text, value);
    *m_text += "</";
    *m_text += name;
    *m_text += ">\r\n";
}

void XmlDocument::NumberElement(const char *name, long long value, int depth)
{
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so to_chars
    // cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Element(name, std::string_view(digits, static_cast<std::size_t>(end - digits)), depth);
}

XmlDocument::LineParts XmlDocument::ElementLine(const char *name, int depth)
{
    return {std::string(static_cast<std::size_t>(depth), '\t') + '<' + name + '>', std::string("</") + name + ">\r\n"};
}
