#pragma once

#include "grid/gridlogfont.h"
#include "grid/gridtypes.h"

#include <QString>

// Which fields of a GridItem are meant.
enum : unsigned {
    GIF_TEXT = 0x001,
    GIF_IMAGE = 0x002,
    GIF_PARAM = 0x004,
    GIF_STATE = 0x008,
    GIF_BKCOLOR = 0x010,
    GIF_FGCOLOR = 0x020,
    GIF_FORMAT = 0x040,
    GIF_FONT = 0x080,
    GIF_MARGIN = 0x100,
    GIF_ALL = 0xFFFFFFFF
};

// Cell state bits; only the low byte is used.
enum : unsigned {
    GIS_FOCUSED = 0x01,
    GIS_SELECTED = 0x02,
    GIS_DROPHILITED = 0x04,
    GIS_READONLY = 0x08,
    GIS_FIXED = 0x10,
    GIS_FIXEDROW = 0x20,
    GIS_FIXEDCOL = 0x40,
    GIS_MODIFIED = 0x80
};

// Several attributes of one cell at once, as the mask names them.
struct GridItem
{
    int row = 0;
    int col = 0;
    unsigned mask = 0;
    unsigned state = 0;
    unsigned format = 0;
    int image = -1;
    COLORREF backColor = CLR_DEFAULT;
    COLORREF textColor = CLR_DEFAULT;
    LPARAM param = 0;
    GridLogFont font;
    unsigned margin = 0;
    QString text;
};
