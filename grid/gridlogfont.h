#pragma once

#include <QFont>

#include <cstdint>

// A cell's font as its description: the fields the settings section "Font" keeps, in the order
// the system stores them. A negative height is the character height in pixels, a positive one
// the cell height (character plus internal leading), 0 the default size.
struct GridLogFont
{
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0; // tenths of a degree; 900 is a vertical font
    std::int32_t orientation = 0;
    std::int32_t weight = 0; // 400 normal, 700 bold, 0 default
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[32] = {};

    bool operator==(const GridLogFont &other) const;
};
static_assert(sizeof(GridLogFont) == 60, "the font description keeps its stored size");

QFont LogFontToQFont(const GridLogFont &logFont);
GridLogFont QFontToLogFont(const QFont &font);
