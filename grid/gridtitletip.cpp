/*
 * Decides whether a cell's text needs a tip, places the tip over the cell and paints it. Show
 * measures the text in the font it will be drawn with and gives up when it fits; otherwise it
 * stores the colours, moves the window and lets paintEvent draw from the stored members. A visible
 * tip ignores further calls, so new text needs Hide first.
 */
#include "grid/gridtitletip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

CGridTitleTip::CGridTitleTip(QWidget *grid)
    : QWidget(grid, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_parent(grid)
{
    // Together with the missing focus policy this leaves the keyboard with the window that had it
    // when the tip appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CGridTitleTip::Show(GridRect titleRect, const QString &text, int xOffset,
                         const GridRect *hoverRect, const GridLogFont *font, COLORREF textColor,
                         COLORREF backColor)
{
    if (titleRect.IsRectEmpty() || isVisible())
        return;
    m_hoverRect = hoverRect ? *hoverRect : titleRect;
    // PtInRect leaves out the right and bottom edges, so one more pixel lets the pointer rest on
    // them. The hover rectangle is stored even when a later check shows no tip.
    m_hoverRect.right++;
    m_hoverRect.bottom++;
    if (!QApplication::activeWindow() && !QApplication::focusWidget())
        return;

    m_text = QLatin1Char(' ') + text + QLatin1Char(' ');
    m_font = font ? LogFontToQFont(*font) : m_parent->font();
    const int width = QFontMetrics(m_font).horizontalAdvance(m_text);

    GridRect display = titleRect;
    display.left += xOffset;
    // The offset counts on both sides. For a title from 10 to 110 and an offset of 3, text 90 wide
    // ends at 106, within the limit of 107, and shows no tip; text 92 wide ends at 108 and does.
    display.right = display.left + width + xOffset;
    if (display.right <= titleRect.right - xOffset)
        return;

    m_textColor = textColor;
    m_backColor = backColor;
    const QPoint origin = m_parent->mapToGlobal(QPoint(display.left, display.top));
    // The two extra pixels make room for the one-pixel frame that paintEvent keeps the text clear
    // of.
    setGeometry(origin.x(), origin.y(), display.Width() + 2, display.Height() + 2);
    show();
    raise();
    update();
}

void CGridTitleTip::Hide()
{
    hide();
}

void CGridTitleTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette palette = QApplication::palette();
    painter.fillRect(rect(), m_backColor == CLR_DEFAULT ? palette.color(QPalette::ToolTipBase)
                                                        : ColorRefToQColor(m_backColor));
    painter.setPen(palette.color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(m_textColor == CLR_DEFAULT ? palette.color(QPalette::ToolTipText)
                                              : ColorRefToQColor(m_textColor));
    painter.setFont(m_font);
    painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
