/*
 * Packs 8-bit red, green and blue into one integer and unpacks them again, to convert to and from
 * QColor. Alpha is not carried, so a colour made from such a value is opaque.
 */
#pragma once

#include <QColor>

#include <cstdint>

// Colours as the system stores and passes them: one 32-bit value 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    // Each channel keeps only its low 8 bits; red 1, green 2, blue 3 give 0x030201.
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr int RedOf(COLORREF colour) { return colour & 0xFF; }
constexpr int GreenOf(COLORREF colour) { return (colour >> 8) & 0xFF; }
constexpr int BlueOf(COLORREF colour) { return (colour >> 16) & 0xFF; }

inline QColor ColorFromRef(COLORREF colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

inline COLORREF RefFromColor(const QColor &colour)
{
    return MakeColorRef(colour.red(), colour.green(), colour.blue());
}
