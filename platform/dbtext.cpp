/*
 * Compares texts code point by code point, folding both sides.
 */
#include "platform/dbtable.h"

char32_t FoldLatinCase(char32_t point)
{
    // 0xC9 becomes 0xE9; 0xD7 is the multiplication sign, not a letter.
    if ((point >= 'A' && point <= 'Z') || (point >= 0xC0 && point <= 0xDE && point != 0xD7))
        return point + 0x20;
    return point;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    while (!a.empty() && !b.empty())
        if (FoldLatinCase(TakeUtf8CodePoint(a)) != FoldLatinCase(TakeUtf8CodePoint(b)))
            return false;
    return a.empty() && b.empty();
}
