/*
 * Paints the basic shapes and texts of grid cells with a QPainter and measures the room such texts
 * need. Rectangles, frames and level or upright lines end up as filled rectangles, so the
 * painter's pen has no part in them. Measuring and drawing read the same format flags and wrap
 * under the same condition, so the two must change together. Nothing is kept between calls, and a
 * function that changes the pen or the clip puts the painter's state back.
 */
#include "grid/gridpainting.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>

void FillSolidRect(QPainter *painter, const GridRect &rect, COLORREF color)
{
    if (rect.IsRectEmpty())
        return;
    painter->fillRect(rect.ToQRect(), ColorRefToQColor(color));
}

void DrawRaisedEdge(QPainter *painter, const GridRect &rect, COLORREF light, COLORREF dark)
{
    // Unlike a fill, these lines lie on rect.right and rect.bottom themselves. The dark right line
    // comes after the light top one, so the top right pixel ends up dark.
    DrawGridLine(painter, QPoint(rect.right, rect.top), QPoint(rect.left, rect.top), light);
    DrawGridLine(painter, QPoint(rect.left, rect.top), QPoint(rect.left, rect.bottom), light);
    DrawGridLine(painter, QPoint(rect.right, rect.top), QPoint(rect.right, rect.bottom), dark);
    DrawGridLine(painter, QPoint(rect.right, rect.bottom), QPoint(rect.left, rect.bottom), dark);
}

QSize CellTextExtent(const QString &text, const QFont &font, unsigned format, int margin, bool vertical,
                     const QPaintDevice *device)
{
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    QSize size;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // One unit more than the widest line, so that wrapping adds no break of its own; the
        // height of 0 leaves the result free to grow downwards.
        size = metrics.boundingRect(QRect(0, 0, widest + 1, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                   .size();
    } else {
        size = QSize(metrics.horizontalAdvance(text), metrics.height());
    }
    size.rwidth() += 4 * margin;
    size.rheight() += 2 * margin;
    if (vertical) {
        // With a margin of 3, a text of 50 by 12 becomes 62 by 18; turned, it is 18 by 62 and then
        // 18 by 74.
        size.transpose();
        size.rheight() += 4 * margin;
    }
    return size;
}

QSize WithCellImage(QSize textExtent, QSize image)
{
    return QSize(textExtent.width() + image.width() + 1, std::max(textExtent.height(), image.height() + 1));
}

void FrameGridRect(QPainter *painter, const GridRect &rect, COLORREF color)
{
    if (rect.IsRectEmpty())
        return;
    const QColor qcolor = ColorRefToQColor(color);
    painter->fillRect(QRect(rect.left, rect.top, rect.Width(), 1), qcolor);
    painter->fillRect(QRect(rect.left, rect.bottom - 1, rect.Width(), 1), qcolor);
    painter->fillRect(QRect(rect.left, rect.top, 1, rect.Height()), qcolor);
    painter->fillRect(QRect(rect.right - 1, rect.top, 1, rect.Height()), qcolor);
}

void DrawGridLine(QPainter *painter, QPoint from, QPoint to, COLORREF color)
{
    const QColor qcolor = ColorRefToQColor(color);
    if (from.y() == to.y()) {
        const int x0 = from.x(), x1 = to.x();
        // The start is painted and the end is not, whichever way the line runs: from x 5 to x 2
        // the rectangle starts at 3 and is 3 wide, covering 3, 4 and 5.
        if (x1 != x0)
            painter->fillRect(QRect(x1 > x0 ? x0 : x1 + 1, from.y(), std::abs(x1 - x0), 1), qcolor);
    } else if (from.x() == to.x()) {
        const int y0 = from.y(), y1 = to.y();
        painter->fillRect(QRect(from.x(), y1 > y0 ? y0 : y1 + 1, 1, std::abs(y1 - y0)), qcolor);
    } else {
        painter->save();
        painter->setPen(QPen(qcolor, 0));
        painter->drawLine(from, to);
        painter->restore();
    }
}

// DT_CENTER wins over DT_RIGHT, and vertical placement counts for single lines only: other texts
// start at the top.
static int AlignmentOf(unsigned format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    return flags;
}

void DrawCellText(QPainter *painter, const GridRect &rect, const QString &text, unsigned format)
{
    if (text.isEmpty() || rect.IsRectEmpty())
        return;
    QString shown = text;
    // The flags from AlignmentOf do not hold Qt to one line, so a line feed left in the text would
    // still break it.
    if (format & DT_SINGLELINE)
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (format & DT_END_ELLIPSIS) {
        // Cut by the painter's current font, which the caller must therefore set first.
        const QFontMetrics metrics = painter->fontMetrics();
        if (format & DT_SINGLELINE) {
            shown = metrics.elidedText(shown, Qt::ElideRight, rect.Width());
        } else {
            QStringList lines = shown.split(QLatin1Char('\n'));
            for (QString &line : lines)
                line = metrics.elidedText(line, Qt::ElideRight, rect.Width());
            shown = lines.join(QLatin1Char('\n'));
        }
    }
    painter->save();
    if (!(format & DT_NOCLIP))
        painter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    painter->drawText(rect.ToQRect(), AlignmentOf(format), shown);
    painter->restore();
}

bool IsPrinting(const QPainter *painter)
{
    const QPaintDevice *device = painter ? painter->device() : nullptr;
    return device && device->devType() == QInternal::Printer;
}
