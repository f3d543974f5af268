#pragma once

#include <optional>
#include <string>

// Numbers in command arguments and output lines, in the C locale.

// A whole number (decimal, or 0x hexadecimal); none when the text is anything else.
std::optional<long long> ParseInteger(const std::string &text);
// Seconds with an optional fraction; none when the text is anything else.
std::optional<double> ParseSeconds(const std::string &text);
std::string Number(long long value);
