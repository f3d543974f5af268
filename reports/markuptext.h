#pragma once

#include <string>
#include <string_view>

// Texts held as data (names, classes, misc texts) made safe for the documents that carry them.
// They are Latin-1 bytes; the bytes 0x80 to 0x9F are read as the Windows characters that
// assignment files typed on a desk computer hold, and written as character references. Control
// characters become blanks, so that a text never breaks its element's line.

// & < > escaped.
std::string XmlText(std::string_view text);
// The same appended to the text given.
void AppendXmlText(std::string &out, std::string_view text);
// True when XmlText gives the text back as it is.
bool IsPlainXmlText(std::string_view text);
// & < > and " escaped.
std::string HtmlText(std::string_view text);
// A file name as a link in a page: escaped as HtmlText, and the characters that would end the
// file name in a link (# ? %) written as %-escapes.
std::string HtmlLink(std::string_view fileName);
// A field of a comma-separated line: quoted, with its quotes doubled, when it holds a comma or
// a quote, so that it stays one field; control characters become blanks.
std::string CsvField(std::string_view text);
