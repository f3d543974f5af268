/*
 * Paints the button in layers: outline, face or parent background, edge, image, caption, focus
 * rectangle. paintEvent first refreshes m_pressed and m_focused, and the drawing helpers read
 * those fields, so they rely on that order. ChooseImage picks one of a pair of pictures;
 * PlaceImage positions it and also cuts its room out of the caption rectangle. CaptionArea goes
 * through the same two steps to find where the text belongs. sizeHint reserves room using the same
 * margins and edge widths.
 */
#include "widgets/iconbutton.h"

#include "widgets/drawedge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

// How the icon button paints itself: face, edge, image and caption.

namespace {

// The widget's own style makes the greyed picture, from an option carrying the widget's palette
// and state.
QPixmap DisabledLook(const QWidget *widget, const QPixmap &pixmap)
{
    QStyleOption option;
    option.initFrom(widget);
    return widget->style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
}

} // namespace

// Weighs the channels by perceived brightness and keeps alpha. Pure red (255, 0, 0) gives 0.299 *
// 255 = 76 in all three channels. A null icon gives a null pixmap.
QPixmap CIconButton::MakeGreyIcon(const QPixmap &icon)
{
    if (icon.isNull())
        return QPixmap();
    // The loop reads the scan lines as QRgb, so the image must have 32 bits a pixel; this format
    // also keeps colours unmultiplied by alpha.
    QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if ((pixel & 0xFFFFFF) == 0)
                continue; // black stays black
            const int grey = static_cast<int>(0.299 * qRed(pixel) + 0.587 * qGreen(pixel) +
                                              0.114 * qBlue(pixel));
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

// Returns the mask and also changes the caller's image: it becomes RGB32 and its key-coloured
// pixels turn black. A null image is left alone and gives a null mask.
QBitmap CIconButton::BuildTransparencyMask(QImage &bitmap, COLORREF transparent)
{
    if (bitmap.isNull())
        return QBitmap();
    bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb key = ColorFromRef(transparent).rgb();
    // Qt's mask marks the pixels that are drawn: all but the transparent colour's.
    const QBitmap shown = QPixmap::fromImage(bitmap).createMaskFromColor(key, Qt::MaskInColor);
    // This has to follow the mask: once the key pixels are black they can no longer be told from
    // real black ones. The comparison leaves out the alpha byte.
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = qRgb(0, 0, 0);
        }
    }
    return shown;
}

// Hover and press share one colour and outrank focus. paintEvent calls this when the parent's
// background is not shown instead.
void CIconButton::FillFace(QPainter &painter, const QRect &rect)
{
    int slot = BTNST_COLOR_BK_OUT;
    if (m_hovered || m_pressed)
        slot = BTNST_COLOR_BK_IN;
    else if (m_focused)
        slot = BTNST_COLOR_BK_FOCUS;
    painter.fillRect(rect, Slot(slot));
}

// Swapping the two colours turns the raised edge into a sunken one.
void CIconButton::DrawFlatEdge(QPainter &painter, const QRect &rect)
{
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    if (m_pressed)
        Draw3dRect(painter, rect, shadow, highlight);
    else
        Draw3dRect(painter, rect, highlight, shadow);
}

// Needs a picture in m_icons[0], which paintEvent checks first; ChooseImage falls back on that
// entry. The caption rectangle is narrowed as a side effect of PlaceImage.
void CIconButton::DrawIconImage(QPainter &painter, bool hasCaption, const QRect &item,
                                QRect &caption, bool pressed, bool disabled)
{
    const Image *image = ChooseImage(m_icons);
    const QRect place = PlaceImage(hasCaption, item, caption, image->pixmap.size());
    painter.drawPixmap(place.topLeft(), disabled ? DisabledLook(this, image->pixmap) : image->pixmap);
}

void CIconButton::DrawBitmapImage(QPainter &painter, bool hasCaption, const QRect &item,
                                  QRect &caption, bool pressed, bool disabled)
{
    const Image *image = ChooseImage(m_bitmaps);
    const QRect place = PlaceImage(hasCaption, item, caption, image->pixmap.size());
    if (disabled) {
        // Composed on white, then drawn in the disabled style.
        QPixmap composed(image->pixmap.size());
        composed.fill(Qt::white);
        // The mask is set on a copy, so the stored pixmap stays unmasked.
        QPixmap masked = image->pixmap;
        masked.setMask(image->mask);
        // The painter is a temporary and ends with this statement, so the pixmap is finished
        // before DisabledLook reads it.
        QPainter(&composed).drawPixmap(0, 0, masked);
        painter.drawPixmap(place.topLeft(), DisabledLook(this, composed));
        return;
    }
    QPixmap masked = image->pixmap;
    masked.setMask(image->mask);
    painter.drawPixmap(place.topLeft(), masked);
}

void CIconButton::DrawCaption(QPainter &painter, const QString &text, QRect caption, bool pressed,
                              bool disabled)
{
    // Matches the shift PlaceImage gives the picture, so both move together. PlaceImage does not
    // shift the caption rectangle, so the offset is applied once.
    if (pressed && !isCheckable())
        caption.translate(m_pushOffsetX, m_pushOffsetY);
    const int flags = kCaptionFlags;
    QRect measured = painter.fontMetrics().boundingRect(caption, flags, text);
    // Centres the wrapped block as a whole: text 50 wide in a caption 80 wide starts 15 from its
    // left.
    measured.moveTo(caption.left() + (caption.width() - measured.width()) / 2,
                    caption.top() + (caption.height() - measured.height()) / 2);
    // The light copy one pixel down and right must come first; the dark text over it then looks
    // engraved.
    if (disabled) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(measured.translated(1, 1), flags, text);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(measured, flags, text);
        return;
    }
    painter.setPen(Slot(m_hovered || pressed ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT));
    painter.drawText(measured, flags, text);
}

void CIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set before any drawing, because the face, edge, picture choice and picture position depend
    // on it. A checkable button does not look pressed merely because its menu is showing.
    m_pressed = isDown() || isChecked() || (!isCheckable() && m_menuShowing);
    m_focused = hasFocus();
    const bool disabled = !isEnabled();
    const QRect item = rect();
    QRect work = item;

    // The black frame takes the outermost pixel, and work shrinks by one so that the face and
    // edges fall inside it.
    if (!m_flat && (m_focused || isDefault())) {
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom lines just past the rectangle's size, hence
        // the -1.
        painter.drawRect(work.adjusted(0, 0, -1, -1));
        work.adjust(1, 1, -1, -1);
    }

    if (m_parentBackground)
        PaintParentBackground(painter);
    else
        FillFace(painter, work);

    const QPalette &colours = palette();
    // A raised button has two nested edges at rest and a single dark frame when pressed. A flat
    // one has an edge only while pressed or hovered, and then only with m_flatEdge.
    if (m_pressed) {
        if (!m_flat) {
            painter.setPen(colours.color(QPalette::Dark));
            painter.drawRect(work.adjusted(0, 0, -1, -1));
        } else if (m_flatEdge) {
            DrawFlatEdge(painter, work);
        }
    } else if (!m_flat) {
        Draw3dRect(painter, work, colours.color(QPalette::Light), colours.color(QPalette::Shadow));
        Draw3dRect(painter, work.adjusted(1, 1, -1, -1), colours.color(QPalette::Midlight),
                   colours.color(QPalette::Dark));
    } else if (m_hovered && m_flatEdge) {
        DrawFlatEdge(painter, work);
    }

    const QString caption = text();
    QRect captionRect = item;
    // Icons take precedence over bitmaps, and entry 0 decides whether a set exists. CaptionArea
    // tests in the same order, so both work with the same picture.
    if (!m_icons[0].pixmap.isNull())
        DrawIconImage(painter, !caption.isEmpty(), item, captionRect, m_pressed, disabled);
    else if (!m_bitmaps[0].pixmap.isNull())
        DrawBitmapImage(painter, !caption.isEmpty(), item, captionRect, m_pressed, disabled);
    if (!caption.isEmpty())
        DrawCaption(painter, caption, CaptionArea(), m_pressed, disabled);

    if (m_focused && (!m_flat || m_flatFocusFrame)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = work.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// The parent is rendered only while m_backgroundCache is null; later paints reuse the picture
// until the cache is emptied.
void CIconButton::PaintParentBackground(QPainter &painter)
{
    QWidget *parent = parentWidget();
    if (m_backgroundCache.isNull() && parent) {
        // The parent's own painting under the button, without any of its children.
        QPixmap picture(size());
        picture.fill(Qt::transparent);
        // Leaving out the children also keeps the render from coming back into this button's own
        // paintEvent.
        parent->render(&picture, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        m_backgroundCache = picture;
    }
    painter.drawPixmap(0, 0, m_backgroundCache);
}

// Entry 0 is the active picture and the fallback, entry 1 the resting one. Hovering does not
// change the picture of a checkable button.
const CIconButton::Image *CIconButton::ChooseImage(const Image images[2]) const
{
    const bool active = m_pressed || (!isCheckable() && m_hovered);
    if (active || images[1].pixmap.isNull())
        return &images[0];
    return &images[1];
}

// Returns the picture's rectangle and takes its room out of caption. Without a caption the three
// named alignments all centre the picture.
QRect CIconButton::PlaceImage(bool hasCaption, const QRect &item, QRect &caption, QSize image) const
{
    const int w = image.width();
    const int h = image.height();
    QRect place(item.left(), item.top(), w, h);
    const int centredX = item.left() + (item.width() - w) / 2;
    const int centredY = item.top() + (item.height() - h) / 2;
    switch (m_align) {
    case ST_ALIGN_HORIZ:
        if (hasCaption) {
            place.moveTo(item.left() + m_marginX, centredY);
            caption.setLeft(caption.left() + w + m_marginX);
        } else {
            place.moveTo(centredX, centredY);
        }
        break;
    case ST_ALIGN_VERT:
        if (hasCaption) {
            place.moveTo(centredX, m_marginY);
            caption.setTop(caption.top() + h);
        } else {
            place.moveTo(centredX, centredY);
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        if (hasCaption) {
            // Read before setLeft, which changes the width. With width 100, picture 16 and margin
            // 4, the caption runs from 4 to 79 and the picture starts at 80.
            const int captionWidth = caption.width();
            caption.setLeft(m_marginX);
            caption.setRight(captionWidth - w - m_marginX - 1);
            place.moveTo(rect().width() - w - m_marginX, centredY);
        } else {
            place.moveTo(centredX, centredY);
        }
        break;
    default:
        break; // the top-left corner
    }
    if (m_pressed && !isCheckable())
        place.translate(m_pushOffsetX, m_pushOffsetY);
    return place;
}

QRect CIconButton::CaptionArea() const
{
    QRect caption = rect();
    const Image *image = !m_icons[0].pixmap.isNull()     ? ChooseImage(m_icons)
                         : !m_bitmaps[0].pixmap.isNull() ? ChooseImage(m_bitmaps)
                                                         : nullptr;
    // Called for its effect on caption; the returned position is not needed here.
    if (image && !text().isEmpty())
        PlaceImage(true, rect(), caption, image->pixmap.size());
    // Inside the edge; the image's margin keeps it off the left.
    const int edge = m_flat ? 1 : 2;
    return caption.adjusted(image ? 0 : edge, edge, -edge, -edge);
}

QSize CIconButton::sizeHint() const
{
    const QPixmap &image = !m_icons[0].pixmap.isNull() ? m_icons[0].pixmap : m_bitmaps[0].pixmap;
    const QString caption = text();
    // With just a picture or just a caption, the base class's hint is used.
    if (image.isNull() || caption.isEmpty())
        return QPushButton::sizeHint();
    // The narrowest width at which the caption takes no more than two lines.
    const QFontMetrics metrics = fontMetrics();
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int width = metrics.horizontalAdvance(words.join(QLatin1Char(' ')));
    // Tries each break between words and keeps the one whose longer line is shortest. If three
    // words measure 30, 20 and 40 with blanks of 4, one line needs 98, a break after the first 64,
    // after the second 54, so width is 54.
    for (qsizetype split = 1; split < words.size(); ++split) {
        const int first = metrics.horizontalAdvance(words.mid(0, split).join(QLatin1Char(' ')));
        const int rest = metrics.horizontalAdvance(words.mid(split).join(QLatin1Char(' ')));
        width = std::min(width, std::max(first, rest));
    }
    const int lines = words.size() > 1 ? 2 : 1;
    QSize text = metrics.boundingRect(QRect(0, 0, width, 0), kCaptionFlags, caption).size();
    // Blanks the layout keeps at a line's end may ask for a little more room.
    const int widest = width + 4 * metrics.averageCharWidth();
    // Widens one pixel at a time until the text fits its lines, but stops at widest even if it is
    // still taller.
    for (int wider = width + 1; text.height() > lines * metrics.lineSpacing() && wider <= widest; ++wider)
        text = metrics.boundingRect(QRect(0, 0, wider, 0), kCaptionFlags, caption).size();
    const int edge = m_flat ? 1 : 2;
    if (m_align == ST_ALIGN_VERT)
        return {std::max(image.width(), text.width()) + 2 * (m_marginX + edge),
                m_marginY + image.height() + text.height() + 2 * edge + m_marginY};
    // Side by side there are three horizontal margins: margin 4, picture 16, text 50 and a flat
    // edge give 4 + 16 + 4 + 50 + 2 + 4 = 80.
    return {m_marginX + image.width() + m_marginX + text.width() + 2 * edge + m_marginX,
            std::max(image.height() + 2 * m_marginY, text.height() + 2 * edge + 2 * m_marginY)};
}
