#include "widgets/iconbutton.h"

#include "platform/controlnotify.h"
#include "resources/images.h"
#include "widgets/shellopen.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int kMaxLinkLength = 259;

ButtonSoundPlayer &SoundPlayer()
{
    static ButtonSoundPlayer player;
    return player;
}

void PlaySound(const QString &sound, bool asynchronous)
{
    if (!sound.isEmpty() && SoundPlayer())
        SoundPlayer()(sound, asynchronous);
}

// A one-pixel frame with its top and left lines in one colour, bottom and right in another.
void Draw3dRect(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    if (rect.width() < 1 || rect.height() < 1)
        return;
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
}

QPixmap DisabledLook(const QWidget *widget, const QPixmap &pixmap)
{
    QStyleOption option;
    option.initFrom(widget);
    return widget->style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
}

} // namespace

ButtonSoundPlayer SetButtonSoundPlayer(ButtonSoundPlayer player)
{
    std::swap(SoundPlayer(), player);
    return player;
}

CIconButton::CIconButton(QWidget *parent) : CIconButton(QString(), parent)
{
}

CIconButton::CIconButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setMouseTracking(true);
    ResetColors(false);
    connect(this, &QAbstractButton::clicked, this, &CIconButton::OnClicked);
}

CIconButton::~CIconButton() = default;

void CIconButton::SetButtonStyle(std::uint32_t style)
{
    constexpr std::uint32_t kCheckBoxBit = 0x2;
    constexpr std::uint32_t kTypeMask = 0xF;
    constexpr std::uint32_t kDefaultPushButton = 0x1;
    setCheckable(style & kCheckBoxBit);
    setDefault((style & kTypeMask) == kDefaultPushButton);
    update();
}

int CIconButton::SetIcon(int firstId, int secondId)
{
    if (firstId == 0)
        return SetIcon(QPixmap());
    const QPixmap first = LoadIconResource(firstId);
    if (first.isNull()) {
        ClearImages();
        return BTNST_INVALIDRESOURCE;
    }
    if (secondId == kGreySecondIcon)
        return SetIconWithGreyCopy(first);
    QPixmap second;
    if (secondId != kNoSecondIcon) {
        second = LoadIconResource(secondId);
        if (second.isNull()) {
            ClearImages();
            return BTNST_INVALIDRESOURCE;
        }
    }
    return SetIcon(first, second);
}

int CIconButton::SetIcon(const QPixmap &first, const QPixmap &second)
{
    ClearImages();
    if (first.isNull()) {
        Redraw(true);
        return BTNST_OK;
    }
    m_icons[0].pixmap = first;
    m_icons[1].pixmap = second;
    Redraw(true);
    return BTNST_OK;
}

int CIconButton::SetIconWithGreyCopy(const QPixmap &first)
{
    return SetIcon(first, MakeGreyIcon(first));
}

int CIconButton::SetBitmapImages(int firstId, COLORREF firstTransparent, int secondId,
                                 COLORREF secondTransparent)
{
    if (firstId == 0)
        return SetBitmapImages(QImage(), firstTransparent);
    const QPixmap first = LoadBitmapResource(firstId);
    const QPixmap second = secondId ? LoadBitmapResource(secondId) : QPixmap();
    if (first.isNull() || (secondId && second.isNull())) {
        ClearImages();
        return BTNST_INVALIDRESOURCE;
    }
    return SetBitmapImages(first.toImage(), firstTransparent, second.toImage(), secondTransparent);
}

int CIconButton::SetBitmapImages(const QImage &first, COLORREF firstTransparent,
                                 const QImage &second, COLORREF secondTransparent)
{
    ClearImages();
    if (first.isNull()) {
        Redraw(true);
        return BTNST_OK;
    }
    const QImage *sources[2] = {&first, &second};
    const COLORREF transparent[2] = {firstTransparent, secondTransparent};
    for (int i = 0; i < 2; ++i) {
        if (sources[i]->isNull())
            continue;
        QImage image = sources[i]->convertToFormat(QImage::Format_RGB32);
        const QBitmap mask = BuildTransparencyMask(image, transparent[i]);
        if (mask.isNull()) {
            ClearImages();
            return BTNST_FAILEDMASK;
        }
        m_bitmaps[i].pixmap = QPixmap::fromImage(image);
        m_bitmaps[i].mask = mask;
    }
    Redraw(true);
    return BTNST_OK;
}

int CIconButton::SetFlat(bool flat, bool redraw)
{
    m_flat = flat;
    if (!flat)
        m_hovered = false;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetColorSlot(int slot, COLORREF colour, bool redraw)
{
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_colors[slot] = colour;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::GetColorSlot(int slot, COLORREF *colour) const
{
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    if (colour)
        *colour = m_colors[slot];
    return BTNST_OK;
}

int CIconButton::ResetColors(bool redraw)
{
    m_systemColors = SystemColors();
    for (int slot = 0; slot < BTNST_MAX_COLORS; slot += 2) {
        m_colors[slot] = m_systemColors.first;
        m_colors[slot + 1] = m_systemColors.second;
    }
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::OffsetColor(int slot, int shade, bool redraw)
{
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    if (shade < -255 || shade > 255)
        return BTNST_BADPARAM;
    const COLORREF colour = m_colors[slot];
    const int channels[3] = {RedOf(colour), GreenOf(colour), BlueOf(colour)};
    int amount = shade;
    for (int channel : channels)
        amount = shade > 0 ? std::min(amount, 255 - channel) : std::max(amount, -channel);
    m_colors[slot] = MakeColorRef(channels[0] + amount, channels[1] + amount, channels[2] + amount);
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetImageAlignment(int alignment, bool redraw)
{
    if (alignment < 0 || alignment > ST_ALIGN_OVERLAP)
        return BTNST_INVALIDALIGN;
    m_align = alignment;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetPushOffsetStyle(int style, bool redraw)
{
    if (style == 0) {
        m_pushOffsetX = 1;
        m_pushOffsetY = 1;
    } else if (style == 1) {
        m_pushOffsetX = 0;
        m_pushOffsetY = 2;
    } else {
        return BTNST_INVALIDPRESSEDSTYLE;
    }
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetChecked(bool checked, bool redraw)
{
    if (isCheckable()) {
        setChecked(checked);
        Redraw(redraw);
    }
    return BTNST_OK;
}

int CIconButton::SetCheck(int value)
{
    SetChecked(value == 1 || value == 2, true);
    return 0;
}

int CIconButton::SetHoverWhenInactive(bool hover)
{
    m_hoverWhenInactive = hover;
    return BTNST_OK;
}

int CIconButton::SetFlatEdge(bool edge, bool redraw)
{
    m_flatEdge = edge;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetFlatFocusFrame(bool frame, bool redraw)
{
    m_flatFocusFrame = frame;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetHoverCursor(std::optional<QCursor> cursor, bool redraw)
{
    m_hoverCursor = std::move(cursor);
    if (m_hoverCursor)
        setCursor(*m_hoverCursor);
    else
        unsetCursor();
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetDropMenu(QMenu *menu, MessageTarget *menuOwner, bool redraw)
{
    m_menu.reset(menu);
    m_menuOwner = menu ? menuOwner : nullptr;
    m_menuShowing = false;
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::SetMenuNotify(MessageTarget *target, std::uint32_t message, LPARAM lParam)
{
    m_menuNotifyTarget = target;
    m_menuNotifyMessage = message;
    m_menuNotifyParam = lParam;
    return BTNST_OK;
}

int CIconButton::SetLink(const QString &link)
{
    m_link = link.left(kMaxLinkLength);
    return BTNST_OK;
}

int CIconButton::SetButtonSound(const QString &sound, int which, bool asynchronous)
{
    Sound &entry = m_sounds[which == 0 ? 0 : 1];
    entry.name = sound.left(kMaxLinkLength);
    entry.asynchronous = !sound.isEmpty() && asynchronous;
    return BTNST_OK;
}

int CIconButton::SetToolTip(const QString &text, bool activate)
{
    if (text.isEmpty())
        return BTNST_OK;
    m_toolTipText = text;
    return EnableToolTip(activate);
}

int CIconButton::EnableToolTip(bool enable)
{
    if (m_toolTipText.isEmpty())
        return BTNST_OK;
    m_toolTipActive = enable;
    setToolTip(enable ? m_toolTipText : QString());
    return BTNST_OK;
}

int CIconButton::UseParentBackground(bool redraw)
{
    m_parentBackground = true;
    m_backgroundCache = QPixmap();
    Redraw(redraw);
    return BTNST_OK;
}

int CIconButton::CaptureParentBackground(const QPixmap *parentPicture)
{
    if (!m_parentBackground || !parentPicture)
        return BTNST_BADPARAM;
    m_backgroundCache = parentPicture->copy(geometry());
    return BTNST_OK;
}

void CIconButton::FitToImage()
{
    QSize size = m_icons[0].pixmap.size();
    if (m_icons[0].pixmap.isNull())
        size = m_bitmaps[0].pixmap.size();
    if (size.isEmpty())
        return;
    m_marginX = 0;
    m_marginY = 0;
    resize(size);
}

QPixmap CIconButton::MakeGreyIcon(const QPixmap &icon)
{
    if (icon.isNull())
        return QPixmap();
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

QBitmap CIconButton::BuildTransparencyMask(QImage &bitmap, COLORREF transparent)
{
    if (bitmap.isNull())
        return QBitmap();
    bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb key = ColorFromRef(transparent).rgb();
    // Qt's mask marks the pixels that are drawn: all but the transparent colour's.
    const QBitmap shown = QPixmap::fromImage(bitmap).createMaskFromColor(key, Qt::MaskInColor);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = qRgb(0, 0, 0);
        }
    }
    return shown;
}

void CIconButton::FillFace(QPainter &painter, const QRect &rect)
{
    int slot = BTNST_COLOR_BK_OUT;
    if (m_hovered || m_pressed)
        slot = BTNST_COLOR_BK_IN;
    else if (m_focused)
        slot = BTNST_COLOR_BK_FOCUS;
    painter.fillRect(rect, Slot(slot));
}

void CIconButton::DrawFlatEdge(QPainter &painter, const QRect &rect)
{
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    if (m_pressed)
        Draw3dRect(painter, rect, shadow, highlight);
    else
        Draw3dRect(painter, rect, highlight, shadow);
}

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
        QPixmap masked = image->pixmap;
        masked.setMask(image->mask);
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
    if (pressed && !isCheckable())
        caption.translate(m_pushOffsetX, m_pushOffsetY);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::TextShowMnemonic;
    QRect measured = painter.fontMetrics().boundingRect(caption, flags, text);
    measured.moveTo(caption.left() + (caption.width() - measured.width()) / 2,
                    caption.top() + (caption.height() - measured.height()) / 2);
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
    m_pressed = isDown() || isChecked() || (!isCheckable() && m_menuShowing);
    m_focused = hasFocus();
    const bool disabled = !isEnabled();
    const QRect item = rect();
    QRect work = item;

    if (!m_flat && (m_focused || isDefault())) {
        painter.setPen(Qt::black);
        painter.drawRect(work.adjusted(0, 0, -1, -1));
        work.adjust(1, 1, -1, -1);
    }

    if (m_parentBackground)
        PaintParentBackground(painter);
    else
        FillFace(painter, work);

    const QPalette &colours = palette();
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
    if (!m_icons[0].pixmap.isNull())
        DrawIconImage(painter, !caption.isEmpty(), item, captionRect, m_pressed, disabled);
    else if (!m_bitmaps[0].pixmap.isNull())
        DrawBitmapImage(painter, !caption.isEmpty(), item, captionRect, m_pressed, disabled);
    if (!caption.isEmpty())
        DrawCaption(painter, caption, captionRect, m_pressed, disabled);

    if (m_focused && (!m_flat || m_flatFocusFrame)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = work.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CIconButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    if (!m_flat || ((event->buttons() & Qt::LeftButton) && !m_hovered))
        return;
    const bool over = rect().contains(event->position().toPoint());
    if (!over || (!m_hoverWhenInactive && !QApplication::activeWindow())) {
        EndHover();
        return;
    }
    if (m_hovered)
        return;
    m_hovered = true;
    update();
    PlaySound(m_sounds[0].name, m_sounds[0].asynchronous);
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Quick clicks count as clicks: the second press of a double click is a press.
    mousePressEvent(event);
}

void CIconButton::leaveEvent(QEvent *event)
{
    EndHover();
    QPushButton::leaveEvent(event);
}

void CIconButton::focusOutEvent(QFocusEvent *event)
{
    EndHover();
    QPushButton::focusOutEvent(event);
}

void CIconButton::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            EndHover();
        break;
    case QEvent::EnabledChange:
        // Qt moves the focus on by itself when the button had it, and only then: flag buttons
        // that change while the operator types in an editor leave the editor its focus.
        if (!isEnabled())
            EndHover();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(event);
}

bool CIconButton::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // New system colours: the cached background and every custom colour are dropped.
        if (SystemColors() != m_systemColors) {
            m_backgroundCache = QPixmap();
            ResetColors(true);
        }
    }
    return QPushButton::event(event);
}

std::pair<COLORREF, COLORREF> CIconButton::SystemColors() const
{
    return {RefFromColor(palette().color(QPalette::Active, QPalette::Button)),
            RefFromColor(palette().color(QPalette::Active, QPalette::ButtonText))};
}

void CIconButton::OnClicked()
{
    setFocus(Qt::MouseFocusReason);
    PlaySound(m_sounds[1].name, m_sounds[1].asynchronous);
    if (isCheckable()) {
        update();
        return;
    }
    if (m_menu) {
        m_menuShowing = true;
        repaint();
        if (m_menuNotifyTarget) {
            SendAppMessage(m_menuNotifyTarget, m_menuNotifyMessage,
                           reinterpret_cast<WPARAM>(m_menu.get()), m_menuNotifyParam);
        }
        QAction *chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
        m_menuShowing = false;
        repaint();
        if (chosen && m_menuOwner)
            PostAppMessage(m_menuOwner, WM_COMMAND, MakeCommandParam(chosen->data().toUInt()), 0);
        return;
    }
    if (!m_link.isEmpty())
        OpenDocument(m_link, QStringLiteral("open"));
}

void CIconButton::EndHover()
{
    if (!m_flat || !m_hovered)
        return;
    m_hovered = false;
    update();
}

void CIconButton::Redraw(bool redraw)
{
    if (redraw)
        update();
}

void CIconButton::ClearImages()
{
    for (Image &image : m_icons)
        image = Image();
    for (Image &image : m_bitmaps)
        image = Image();
}

void CIconButton::PaintParentBackground(QPainter &painter)
{
    QWidget *parent = parentWidget();
    if (m_backgroundCache.isNull() && parent) {
        // The parent's own painting under the button, without any of its children.
        QPixmap picture(size());
        picture.fill(Qt::transparent);
        parent->render(&picture, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        m_backgroundCache = picture;
    }
    painter.drawPixmap(0, 0, m_backgroundCache);
}

const CIconButton::Image *CIconButton::ChooseImage(const Image images[2]) const
{
    const bool active = m_pressed || (!isCheckable() && m_hovered);
    if (active || images[1].pixmap.isNull())
        return &images[0];
    return &images[1];
}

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
