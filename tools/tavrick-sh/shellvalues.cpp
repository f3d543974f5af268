/*
 * Turns command words into numbers and numbers into text; a word counts only when the parse uses
 * all of it, so "12x" and an empty word give none.
 */
#include "tools/tavrick-sh/shellvalues.h"

#include "platform/cformat.h"

#include <cstdlib>

std::optional<long long> ParseInteger(const std::string &text)
{
    char *end = nullptr;
    // Base 0 lets the prefix choose the base: "10" gives 10 and "0x10" gives 16.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(const std::string &text)
{
    std::size_t used = 0;
    const double value = ParseDoubleC(text, &used);
    if (text.empty() || used != text.size())
        return std::nullopt;
    return value;
}

std::string Number(long long value)
{
    return std::to_string(value);
}
