#pragma once

class CGlyphPen;

// The browse button's three 16 x 16 glyphs, drawn from the content rectangle's top-left corner
// on a canvas already filled with the button face.
void DrawOpenFolderGlyph(CGlyphPen &pen, bool enabled);
void DrawClosedFolderGlyph(CGlyphPen &pen, bool enabled);
void DrawSearchFolderGlyph(CGlyphPen &pen, bool enabled);
