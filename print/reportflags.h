#pragma once

// Text format flags of the print engine; kFormatKeep as an argument keeps the current flags.
enum ReportTextFlag : int {
    TF_BOLD = 0x0001,
    TF_ITALIC = 0x0002,
    TF_UNDERLINE = 0x0004,
    TF_STRIKEOUT = 0x0008,
    TF_BOX = 0x0010,      // fill the box with the fill style and rule its outline first
    TF_LEFT = 0x0020,     // left alignment is what is drawn anyway
    TF_RIGHT = 0x0040,    // ignored with TF_CENTER
    TF_CENTER = 0x0080,
    TF_EXPANDTABS = 0x0100,
    TF_SINGLELINE = 0x0200, // else the text wraps at word breaks within the box
    TF_NOCLIP = 0x0400,
    TF_VCENTER = 0x0800, // single-line text only
};
inline constexpr int kFormatKeep = 0xFFFF;
// Pen style argument that keeps the current pen style.
inline constexpr int kPenKeep = 0xFFFF;

// Fill styles: 0 none, else the first of these bits that is set picks the shade.
enum ReportFill : int { FILL_GRAY = 1, FILL_LIGHTGRAY = 2, FILL_DARKGRAY = 4, FILL_BLACK = 8 };

// Pen style bits: lines know all four patterns, rectangles only dash and dot.
enum ReportPen : int { PEN_DOT = 0x01, PEN_DASH = 0x02, PEN_DASHDOT = 0x10, PEN_DASHDOTDOT = 0x20 };

// The axes of the unit conversions, named by their device-capability index.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
