/*
 * Draws a one-pixel frame in two colours, which can make an area look raised or sunken.
 */
#include "widgets/drawedge.h"

#include <QPainter>

void Draw3dRect(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    if (rect.width() < 1 || rect.height() < 1)
        return;
    // The top and left lines stop one pixel short, leaving the two shared corners to the
    // bottom-right colour.
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
}
