/*
 * Draws the browse button's folder pictures stroke by stroke with a pen, in full colours when
 * enabled and in greys and white when disabled. Later strokes cover earlier ones, so fills come
 * before the outlines around them, and reordering the calls would change the picture. The closed
 * and the search glyph share ClosedFolder at different sizes, while the open folder has its own
 * strokes.
 */
#include "widgets/browseglyphs.h"

#include "widgets/colorref.h"
#include "widgets/glyphpen.h"

namespace {

// The values carry blue in the high byte and red in the low one, so 0x00FFFF is yellow and
// 0xFFFF00 is cyan.
const QColor kBlack = ColorFromRef(0x000000);
const QColor kWhite = ColorFromRef(0xFFFFFF);
const QColor kYellow = ColorFromRef(0x00FFFF);
const QColor kDarkGrey = ColorFromRef(0x808080);
const QColor kLightGrey = ColorFromRef(0xC0C0C0);
const QColor kOlive = ColorFromRef(0x008080);
const QColor kCyan = ColorFromRef(0xFFFF00);
const QColor kBlue = ColorFromRef(0xFF0000);
const QColor kDarkBlue = ColorFromRef(0x800000);

void Row(CGlyphPen &pen, int x, int y, int length)
{
    pen.MoveTo(x, y);
    // The end pixel is drawn too, hence length - 1: a row of 10 from x = 5 ends at x = 14.
    pen.LineBy(length - 1, 0);
}

// White and yellow in a checker, the back wall of a folder.
void DitheredRow(CGlyphPen &pen, int x, int y, int length, const QColor &yellow)
{
    for (int i = 0; i < length; ++i) {
        // The sum of column and row picks the colour, so neighbouring rows are offset by one: at x
        // = 2, row 6 starts white and row 7 starts yellow.
        pen.SetColor((x + i + y) % 2 ? yellow : kWhite);
        pen.MoveTo(x + i, y);
        pen.LineBy(0, 0);
    }
}

// A closed folder from (left, top) to (right, bottom): tab, body, highlight and shading.
void ClosedFolder(CGlyphPen &pen, int left, int top, int right, int bottom, bool enabled)
{
    const QColor outline = enabled ? kBlack : kDarkGrey;
    const QColor yellow = enabled ? kYellow : kLightGrey;
    pen.SetColor(yellow);
    for (int y = top + 3; y < bottom - 1; ++y)
        Row(pen, left + 1, y, right - left - 1);
    pen.SetColor(kWhite);
    Row(pen, left + 1, top + 1, 3);
    Row(pen, left + 1, top + 3, right - left - 2);
    pen.MoveTo(left + 1, top + 3);
    pen.LineBy(0, bottom - top - 5);
    pen.SetColor(kLightGrey);
    pen.MoveTo(right - 1, top + 4);
    pen.LineBy(0, bottom - top - 6);
    pen.SetColor(kDarkGrey);
    Row(pen, left + 1, bottom - 1, right - left - 1);
    pen.SetColor(outline);
    // The outline runs clockwise and closes on its start. For (1, 2) to (14, 13) it goes from (2,
    // 2) by (5, 2), (7, 4), (14, 4), (14, 13), (1, 13) and (1, 3) back to (2, 2).
    pen.MoveTo(left + 1, top);
    pen.LineBy(3, 0);
    pen.LineBy(2, 2);
    pen.LineBy(right - left - 6, 0);
    pen.LineBy(0, bottom - top - 2);
    pen.LineBy(left - right, 0);
    pen.LineBy(0, top - bottom + 1);
    pen.LineBy(1, -1);
}

} // namespace

void DrawOpenFolderGlyph(CGlyphPen &pen, bool enabled)
{
    const QColor outline = enabled ? kBlack : kDarkGrey;
    const QColor yellow = enabled ? kYellow : kLightGrey;
    const QColor front = enabled ? kOlive : kDarkGrey;
    // The back of the open folder.
    for (int y = 6; y <= 12; ++y)
        DitheredRow(pen, 2, y, 10, yellow);
    pen.SetColor(outline);
    pen.MoveTo(1, 5);
    pen.LineBy(3, 0);
    pen.LineBy(1, 1);
    pen.LineBy(7, 0);
    pen.LineBy(0, 2);
    pen.MoveTo(1, 5);
    pen.LineBy(0, 8);
    // The front flap, tilted toward the viewer.
    pen.SetColor(front);
    // Each row starts one pixel further left than the one above, which gives the flap its slant.
    Row(pen, 5, 9, 10);
    Row(pen, 4, 10, 10);
    Row(pen, 3, 11, 10);
    Row(pen, 2, 12, 10);
    pen.SetColor(outline);
    // Around the flap: (4, 8), (15, 8), (12, 13), (1, 13) and back.
    pen.MoveTo(4, 8);
    pen.LineBy(11, 0);
    pen.LineBy(-3, 5);
    pen.LineBy(-11, 0);
    pen.LineBy(3, -5);
    // The arrow above: up out of the folder, then to the right.
    pen.MoveTo(7, 4);
    pen.LineBy(0, -2);
    pen.LineBy(5, 0);
    pen.MoveTo(11, 0);
    pen.LineBy(2, 2);
    pen.LineBy(-2, 2);
}

void DrawClosedFolderGlyph(CGlyphPen &pen, bool enabled)
{
    ClosedFolder(pen, 1, 2, 14, 13, enabled);
}

void DrawSearchFolderGlyph(CGlyphPen &pen, bool enabled)
{
    // A smaller folder, leaving the right and bottom of the 16 x 16 square for the lens.
    ClosedFolder(pen, 0, 1, 11, 11, enabled);
    const QColor outline = enabled ? kBlack : kDarkGrey;
    // The lens over the folder's corner, with its handle to the bottom right.
    pen.SetColor(enabled ? kCyan : kWhite);
    Row(pen, 9, 7, 3);
    Row(pen, 8, 8, 5);
    Row(pen, 8, 9, 5);
    Row(pen, 8, 10, 5);
    Row(pen, 9, 11, 3);
    pen.SetColor(outline);
    // An octagon around the fill, from (9, 6) clockwise back to (9, 6).
    pen.MoveTo(9, 6);
    pen.LineBy(2, 0);
    pen.LineBy(2, 2);
    pen.LineBy(0, 2);
    pen.LineBy(-2, 2);
    pen.LineBy(-2, 0);
    pen.LineBy(-2, -2);
    pen.LineBy(0, -2);
    pen.LineBy(2, -2);
    pen.SetColor(enabled ? kBlue : kDarkGrey);
    // Three diagonals side by side make a thick handle, which reaches x = 15 and y = 15, the last
    // pixels of the glyph.
    pen.MoveTo(12, 12);
    pen.LineBy(2, 2);
    pen.SetColor(enabled ? kDarkBlue : kDarkGrey);
    pen.MoveTo(13, 12);
    pen.LineBy(2, 2);
    pen.MoveTo(12, 13);
    pen.LineBy(2, 2);
}
