#pragma once

#include <optional>
#include <string>
#include <string_view>

// The engine's Latin-1 text and UTF-8, the form of the database files and of most servers.

// The code point at the front of a UTF-8 text, which is dropped from it; a byte that does not
// begin a well-formed sequence stands for itself. 0 at the end of the text.
char32_t TakeUtf8CodePoint(std::string_view &text);

// The engine's Latin-1 text of a UTF-8 text; a character beyond Latin-1 becomes '?', and so
// does a byte that is not UTF-8. For texts that are only shown.
std::string Utf8ToLatin1(std::string_view utf8);
std::string Latin1ToUtf8(std::string_view latin1);
// The same without a loss: nothing when the text is not UTF-8 or holds a character beyond
// Latin-1 (a name that must stay what it is).
std::optional<std::string> Latin1OfUtf8(std::string_view utf8);
