#pragma once

#include <string>

class CPrintDC;

// The drawing context of a report page: the text box, font, format, fill and pen that the
// operations change, and what the last text drawn measured. A value copied whole when saved.
// Positions are device units.
struct ReportContext
{
    CPrintDC *dc = nullptr; // not owned
    int x = 0;              // left edge of the text box
    int y = 0;              // top edge of the text box
    int right = 0;          // right edge of text boxes
    int bottom = 0;         // bottom edge of text boxes
    int pointSize = 10;
    std::string text; // Latin-1, drawn as it stands
    int flags = 0;
    int fill = 0;
    int pen = 0;
    std::string face;
    int pageWidth = 0;
    int pageHeight = 0;
    int lastRight = 0;
    int lastHeight = 0;
    int lastLeft = 0;
    int lastTop = 0;
    int lastRectRight = 0;
    int lastBottom = 0;
    int offset = 0; // added to every x the painter draws, bitmaps excepted
};
