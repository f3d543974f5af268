#pragma once

class QColor;
class QPainter;
class QRect;

// A one-pixel frame inside the rectangle: top and left lines in one colour, bottom and right in
// the other (which also takes the two corners where they meet), as raised and sunken edges are
// drawn.
void Draw3dRect(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight);
