#pragma once

#include <string>
#include <string_view>

// The XML documents the system writes: the declaration first, one element per line, indented
// with tabs by depth, every line ended by CR LF; element values are escaped.
class XmlDocument
{
public:
    // Appends to the text given, which starts with the declaration.
    explicit XmlDocument(std::string &text);
    // A later part of a document whose beginning was written before (a piece of a long one, made
    // apart): it appends to the text given, without a declaration.
    static XmlDocument Part(std::string &text);

    void Open(const char *name, int depth);
    void Close(const char *name, int depth);
    void Element(const char *name, std::string_view value, int depth);
    void NumberElement(const char *name, long long value, int depth);

    // The line of an element around its value, for a writer that puts a value needing no
    // escape (a number, a time) between the two itself: the indent and the start tag, and the
    // end tag with the line's end.
    struct LineParts
    {
        std::string open;
        std::string close;
    };
    static LineParts ElementLine(const char *name, int depth);

private:
    XmlDocument(std::string &text, bool declaration);
    void Indent(int depth);

    std::string *m_text;
};
