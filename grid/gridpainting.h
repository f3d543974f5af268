#pragma once

#include "grid/gridtypes.h"

#include <QString>

#include <QSize>

class QFont;
class QPaintDevice;
class QPainter;

// Drawing steps of cells, the grid and its printouts, with the edge rules of GridRect: fills
// and frames stay inside left..right-1, a line leaves out its end point.

void FillSolidRect(QPainter *painter, const GridRect &rect, COLORREF color);
void FrameGridRect(QPainter *painter, const GridRect &rect, COLORREF color);
void DrawGridLine(QPainter *painter, QPoint from, QPoint to, COLORREF color);
// The raised edge of a heading: light along the top and left, dark along the right and bottom.
void DrawRaisedEdge(QPainter *painter, const GridRect &rect, COLORREF light, COLORREF dark);

// The room a cell's text takes in the font, with the cell's margins, turned for a vertical
// font: in the device's metrics, the screen's without one.
QSize CellTextExtent(const QString &text, const QFont &font, unsigned format, int margin, bool vertical,
                     const QPaintDevice *device);
// The same with an image of that size before the text.
QSize WithCellImage(QSize textExtent, QSize image);

// Draws the text with a cell's format flags (alignment, single line or word break, ellipsis).
void DrawCellText(QPainter *painter, const GridRect &rect, const QString &text, unsigned format);


// Whether the painter draws on a printer or a PDF rather than a screen.
bool IsPrinting(const QPainter *painter);
