/*
 * Draws a ReportContext with QPainter: text, lines, rectangles and plain fills. The flags, fill
 * bits and pen bits are first translated into Qt values, and context.offset is added to each x.
 * Operations that change the painter's pen, brush or font do so between SaveState and
 * RestoreState, so these settings do not carry over to the next one. Text operations also write
 * the measured extent back into the context, and the page takes from it where the next text goes.
 */
#include "print/reportpainter.h"

#include "print/printdc.h"
#include "print/reportcontext.h"
#include "print/reportflags.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <optional>
#include <strings.h>

namespace {

// The face the layouts are measured in, and the installed face with its metrics.
constexpr const char *kLayoutFace = "Times New Roman";
constexpr const char *kLayoutFaceInstalled = "Liberation Serif";

// a * b / c rounded half away from zero, as the font height is scaled.
int MulDiv(int a, int b, int c)
{
    return c == 0 ? -1 : static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

int QtTextFlags(int flags)
{
    int qt = 0;
    if (flags & TF_CENTER)
        qt |= Qt::AlignHCenter;
    else if (flags & TF_RIGHT)
        qt |= Qt::AlignRight;
    else
        qt |= Qt::AlignLeft;
    // Vertical centring applies to single-line text only; other text starts at the box's top.
    qt |= (flags & TF_VCENTER) && (flags & TF_SINGLELINE) ? Qt::AlignVCenter : Qt::AlignTop;
    if (flags & TF_EXPANDTABS)
        qt |= Qt::TextExpandTabs;
    if (flags & TF_NOCLIP)
        qt |= Qt::TextDontClip;
    qt |= (flags & TF_SINGLELINE) ? Qt::TextSingleLine : Qt::TextWordWrap;
    return qt;
}

// The shade of a fill style: the first of its bits that is set.
int Shade(int fill)
{
    // Tested in this order, a fill of 6 (light and dark gray) comes out as light gray.
    for (const int bit : {FILL_GRAY, FILL_LIGHTGRAY, FILL_DARKGRAY, FILL_BLACK})
        if (fill & bit)
            return bit;
    return 0;
}

std::optional<QColor> FillColour(int fill)
{
    switch (Shade(fill)) {
    case FILL_GRAY:
        return QColor(128, 128, 128);
    case FILL_LIGHTGRAY:
        return QColor(192, 192, 192);
    case FILL_DARKGRAY:
        return QColor(64, 64, 64);
    case FILL_BLACK:
        return QColor(0, 0, 0);
    default:
        // No shade means no brush at all, so what lies beneath stays visible; it is not white.
        return std::nullopt;
    }
}

Qt::PenStyle LineStyle(int pen)
{
    if (pen & PEN_DASH)
        return Qt::DashLine;
    if (pen & PEN_DOT)
        return Qt::DotLine;
    if (pen & PEN_DASHDOT)
        return Qt::DashDotLine;
    if (pen & PEN_DASHDOTDOT)
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

Qt::PenStyle RectStyle(int pen)
{
    if (pen & PEN_DASH)
        return Qt::DashLine;
    if (pen & PEN_DOT)
        return Qt::DotLine;
    return Qt::SolidLine;
}

QPen ContextPen(CPrintDC &dc, int width, Qt::PenStyle style)
{
    // Rules take the device's text colour, so a change of that colour changes lines and outlines
    // too.
    QPen pen(ColorFromRef(dc.TextColor()));
    pen.setWidth(std::max(width, 0)); // 0: the thinnest line the device draws
    pen.setStyle(style);
    // Flat ends stop at the end point, while Qt's default square cap would add half the pen width.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Line breaks of the data's texts come as CR LF or LF; the painter breaks at LF.
QString DrawnText(const std::string &text)
{
    QString drawn = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    drawn.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return drawn;
}

QRect TextBox(const ReportContext &context, bool limitByPage)
{
    const int left = context.x + context.offset;
    int right = context.right + context.offset;
    // Shifted pages lose the offset on both sides. With pageWidth 3300 and offset 450, a box
    // reaching to 3300 ends at 2850, not 3750, so centred text falls in the middle of the layout.
    if (limitByPage)
        right = std::min(right, context.pageWidth - context.offset);
    return QRect(left, context.y, right - left, context.bottom - context.y);
}

// The text's rectangle from the box's top left corner, as it is laid out in the box.
QRect Measure(const QFont &font, QPaintDevice *device, const QRect &box, int qtFlags,
              const QString &text)
{
    const QFontMetrics metrics(font, device);
    // Alignment is dropped and the result put at the box's corner, so only the text's size counts.
    // lastRight is therefore the box's left plus the text width, for centred text too.
    const int anchored = (qtFlags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask))
        | Qt::AlignLeft | Qt::AlignTop;
    const QRect bounds = metrics.boundingRect(box, anchored, text);
    return QRect(box.left(), box.top(), bounds.width(), bounds.height());
}

void RecordMeasured(ReportContext &context, const QRect &measured)
{
    context.lastLeft = measured.left();
    context.lastTop = measured.top();
    context.lastRectRight = measured.left() + measured.width();
    // Top plus height is the first row below the text; QRect::bottom() would be one less.
    context.lastBottom = measured.top() + measured.height();
    context.lastRight = context.lastRectRight;
    context.lastHeight = measured.height();
}

} // namespace

QFont ReportFont(const ReportContext &context)
{
    QFont font(strcasecmp(context.face.c_str(), kLayoutFace) == 0
                   ? QString::fromLatin1(kLayoutFaceInstalled)
                   : QString::fromLatin1(context.face.c_str()));
    const int dpiY = context.dc ? context.dc->LogPixelsY() : 72;
    // 10 points at 300 dpi are 41.67 and become 42 pixels. Qt accepts only sizes above 0, hence
    // the lower limit of 1.
    font.setPixelSize(std::max(1, MulDiv(context.pointSize, dpiY, 72)));
    font.setWeight(context.flags & TF_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(context.flags & TF_ITALIC);
    font.setUnderline(context.flags & TF_UNDERLINE);
    font.setStrikeOut(context.flags & TF_STRIKEOUT);
    // Advance widths as the layouts were measured: no kerning, no hinting.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Does the measuring part of DrawText without drawing, and the box is not limited by the page
// width.
void CReportPainter::MeasureText(ReportContext &context) const
{
    if (!context.dc)
        return;
    const QFont font = ReportFont(context);
    RecordMeasured(context, Measure(font, context.dc->Painter().device(), TextBox(context, false),
                                    QtTextFlags(context.flags), DrawnText(context.text)));
}

void CReportPainter::DrawText(ReportContext &context) const
{
    if (context.text.empty() || !context.dc)
        return;
    CPrintDC &dc = *context.dc;
    QPainter &painter = dc.Painter();
    const QFont font = ReportFont(context);
    const QString text = DrawnText(context.text);
    const int qtFlags = QtTextFlags(context.flags);
    QRect box = TextBox(context, true);
    // A right and bottom of 0 stand for a text without a box: the measured rectangle becomes the
    // box.
    if (context.right == 0 && context.bottom == 0)
        box = Measure(font, painter.device(), box, qtFlags, text);

    dc.SaveState();
    // PrintInRegion may have set both values for a filled region, so they are the starting point.
    bool transparent = dc.TransparentBackground();
    QColor colour = ColorFromRef(dc.TextColor());
    if (context.flags & TF_BOX) {
        const int shade = Shade(context.fill);
        if (shade == FILL_LIGHTGRAY || shade == FILL_DARKGRAY || shade == FILL_BLACK)
            transparent = true;
        if (shade == FILL_DARKGRAY || shade == FILL_BLACK)
            colour = Qt::white;
        painter.setPen(QPen(Qt::black, 0));
        const std::optional<QColor> fill = FillColour(context.fill);
        painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        // A thin outline reaches one unit past the rectangle's width and height. Taking 1 off
        // keeps a box of 100 units within columns 0 to 99. It comes before the text so that the
        // fill lies behind the letters.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
    painter.drawText(box, qtFlags, text);
    // Same font, box and flags as the drawing, so the recorded height includes the lines added by
    // wrapping.
    RecordMeasured(context, Measure(font, painter.device(), box, qtFlags, text));
    dc.RestoreState();
}

void CReportPainter::DrawLine(ReportContext &context, int width) const
{
    if (!context.dc)
        return;
    CPrintDC &dc = *context.dc;
    dc.SaveState();
    QPainter &painter = dc.Painter();
    painter.setPen(ContextPen(dc, width, LineStyle(context.pen)));
    // The box fields serve as end points here: (x, y) to (right, bottom).
    painter.drawLine(QPoint(context.x + context.offset, context.y),
                     QPoint(context.right + context.offset, context.bottom));
    dc.RestoreState();
}

void CReportPainter::DrawRect(ReportContext &context, int width) const
{
    if (!context.dc)
        return;
    CPrintDC &dc = *context.dc;
    dc.SaveState();
    QPainter &painter = dc.Painter();
    painter.setPen(ContextPen(dc, width, RectStyle(context.pen)));
    const std::optional<QColor> fill = FillColour(context.fill);
    painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    const int left = context.x + context.offset;
    const int right = context.right + context.offset;
    // The corners lie on right and bottom themselves, so neighbouring rectangles with a common
    // coordinate share one rule.
    const QPolygon corners({QPoint(left, context.y), QPoint(right, context.y),
                            QPoint(right, context.bottom), QPoint(left, context.bottom)});
    painter.drawPolygon(corners);
    dc.RestoreState();
}

void CReportPainter::FillRect(ReportContext &context) const
{
    const std::optional<QColor> fill = FillColour(context.fill);
    if (!context.dc || !fill)
        return;
    const int left = context.x + context.offset;
    // Covers the columns from left to right - 1: with no offset, x 100 and right 200 fill 100 to
    // 199. Pen and brush are not touched, so there is no state to save.
    context.dc->Painter().fillRect(
        QRect(left, context.y, context.right + context.offset - left, context.bottom - context.y),
        *fill);
}
