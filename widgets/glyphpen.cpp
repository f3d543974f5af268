/*
 * Turns offsets from a fixed origin into strokes; without a painter the current point still
 * advances.
 */
#include "widgets/glyphpen.h"

#include <QPainter>

void CGlyphPen::Begin(QPainter *painter, QPoint origin)
{
    m_painter = painter;
    m_origin = origin;
    m_current = origin;
}

void CGlyphPen::SetColor(const QColor &colour)
{
    m_colour = colour;
}

void CGlyphPen::MoveTo(int dx, int dy)
{
    m_current = m_origin + QPoint(dx, dy);
}

void CGlyphPen::LineBy(int dx, int dy)
{
    const QPoint end = m_current + QPoint(dx, dy);
    if (m_painter) {
        // Width 0 makes the pen cosmetic: one pixel wide at any painter scale.
        m_painter->setPen(QPen(m_colour, 0));
        m_painter->drawLine(m_current, end);
        m_painter->drawPoint(end);
    }
    m_current = end;
}
