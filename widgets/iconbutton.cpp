/*
 * Holds the state and input side of a self-painting button: the setters store images, colours and
 * click actions and ask for a repaint, and the event handlers keep the hover flag that the
 * painting depends on. Hover begins only in mouseMoveEvent and ends through EndHover, called on
 * leaving, losing focus, window deactivation or disabling. A click arrives through Qt's clicked
 * signal in OnClicked, which serves check-box mode first, then the drop-down menu, then the link,
 * and stops at the first that applies.
 */
#include "widgets/iconbutton.h"

#include "platform/controlnotify.h"
#include "resources/images.h"
#include "widgets/shellopen.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kMaxLinkLength = 259;

// Process-wide: the one player of every button's sounds, made empty, so that they are silent.
ButtonSoundPlayer &SoundPlayer()
{
    static ButtonSoundPlayer player;
    return player;
}

// Without a name or a player this does nothing, so callers need not check either.
void PlaySound(const QString &sound, bool asynchronous)
{
    if (!sound.isEmpty() && SoundPlayer())
        SoundPlayer()(sound, asynchronous);
}

} // namespace

CIconButton::CIconButton(QWidget *parent) : CIconButton(QString(), parent)
{
}

CIconButton::CIconButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Without tracking, Qt reports moves only while a mouse button is down, and hovering would not
    // start.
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
    // The type is compared as a whole, not as a bit: style 1 makes a default button, while style 3
    // is checkable but not default.
    setDefault((style & kTypeMask) == kDefaultPushButton);
    update();
}

int CIconButton::SetIcon(int firstId, int secondId)
{
    if (firstId == 0)
        return SetIcon(QPixmap());
    const QPixmap first = LoadIconResource(firstId);
    if (first.isNull()) {
        // A resource that fails to load also removes the images set before, so the button is left
        // with none rather than the old ones.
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
    // Clears the bitmaps as well as the icons, so the button never holds both kinds;
    // SetBitmapImages does the same.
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
    // A missing second image fails the whole call, but only when one was asked for; number 0 means
    // there is none.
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
        // The mask must be built before the pixmap is made, because this call also blackens the
        // transparent pixels in image.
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
    // Reset directly, since EndHover ignores a button that is not flat and the flag would stay
    // set.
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
    // Slots go in pairs, face at the even index and text at the odd one, so all three states start
    // with the same two system colours.
    for (int slot = 0; slot < BTNST_MAX_COLORS; slot += 2) {
        m_colors[slot] = m_systemColors.first;
        m_colors[slot + 1] = m_systemColors.second;
    }
    Redraw(redraw);
    return BTNST_OK;
}

// The shade is cut to what the tightest channel allows, so that the differences between the
// channels are kept. Channels 200, 100, 250 with shade 20 leave room for only 5 and become 205,
// 105, 255.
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

// Outside check-box mode nothing changes, yet the result is still BTNST_OK.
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

int CIconButton::SetDropMenu(QMenu *menu, MessageTarget *menuOwner, bool redraw)
{
    // Deletes the menu set before. The menu owner, by contrast, is a plain pointer that must stay
    // valid as long as clicks can reach it.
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

int CIconButton::UseParentBackground(bool redraw)
{
    m_parentBackground = true;
    m_backgroundCache = QPixmap();
    Redraw(redraw);
    return BTNST_OK;
}

// UseParentBackground must have been called first, or this returns BTNST_BADPARAM.
int CIconButton::CaptureParentBackground(const QPixmap *parentPicture)
{
    if (!m_parentBackground || !parentPicture)
        return BTNST_BADPARAM;
    // geometry() is in the parent's coordinates, so this cuts out exactly the part of the picture
    // that lies behind the button.
    m_backgroundCache = parentPicture->copy(geometry());
    return BTNST_OK;
}

void CIconButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    // Once a drag with the left button has left the button, coming back with it still held does
    // not start the hover again.
    if (!m_flat || ((event->buttons() & Qt::LeftButton) && !m_hovered))
        return;
    const bool over = rect().contains(event->position().toPoint());
    if (!over || (!m_hoverWhenInactive && !QApplication::activeWindow())) {
        EndHover();
        return;
    }
    // Further moves inside the button stop here, so the hover sound plays once per entry.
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

// Read from the Active group, so that disabling the button or deactivating its window does not
// look like a change of system colours.
std::pair<COLORREF, COLORREF> CIconButton::SystemColors() const
{
    return {RefFromColor(palette().color(QPalette::Active, QPalette::Button)),
            RefFromColor(palette().color(QPalette::Active, QPalette::ButtonText))};
}

void CIconButton::OnClicked()
{
    setFocus(Qt::MouseFocusReason);
    PlaySound(m_sounds[1].name, m_sounds[1].asynchronous);
    // Qt has already toggled the check state by the time clicked arrives; a menu or link set on a
    // checkable button is not used.
    if (isCheckable()) {
        update();
        return;
    }
    if (m_menu) {
        m_menuShowing = true;
        // Painted at once rather than queued, so that the button shows its menu state before the
        // menu opens.
        repaint();
        if (m_menuNotifyTarget) {
            SendAppMessage(m_menuNotifyTarget, m_menuNotifyMessage,
                           reinterpret_cast<WPARAM>(m_menu.get()), m_menuNotifyParam);
        }
        // Blocks in the menu's own event loop until it closes, and gives null when the menu is
        // dismissed; then no command is posted.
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
    // Leaving, focus loss and deactivation can follow one another; only the first one repaints.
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

