#pragma once

#include <QColor>
#include <QPoint>

class QPainter;

// Draws small glyphs stroke by stroke on a pixel grid: every stroke includes both its ends.
class CGlyphPen
{
public:
    void Begin(QPainter *painter, QPoint origin);
    void SetColor(const QColor &colour);
    void MoveTo(int dx, int dy);
    // A line from the current point to the current point plus the offset, which becomes current.
    void LineBy(int dx, int dy);

private:
    QPainter *m_painter = nullptr;
    QPoint m_origin;
    QPoint m_current;
    QColor m_colour;
};
