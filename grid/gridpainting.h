#pragma once

#include "grid/gridtypes.h"

#include <QString>

class QFont;
class QPainter;

// Drawing steps of cells, the grid and its printouts, with the edge rules of GridRect: fills
// and frames stay inside left..right-1, a line leaves out its end point.

void FillSolidRect(QPainter *painter, const GridRect &rect, COLORREF color);
void FrameGridRect(QPainter *painter, const GridRect &rect, COLORREF color);
void DrawGridLine(QPainter *painter, QPoint from, QPoint to, COLORREF color);

// Draws the text with a cell's format flags (alignment, single line or word break, ellipsis).
void DrawCellText(QPainter *painter, const GridRect &rect, const QString &text, unsigned format);


// Whether the painter draws on a printer or a PDF rather than a screen.
bool IsPrinting(const QPainter *painter);
