#pragma once

#include "platform/appmessages.h"
#include "widgets/colorref.h"

#include <QBitmap>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMenu;

// Results of the icon button's setters.
enum IconButtonResult {
    BTNST_OK = 0,
    BTNST_INVALIDRESOURCE = 1, // a resource or image that cannot be used
    BTNST_FAILEDMASK = 2,      // no transparency mask
    BTNST_INVALIDINDEX = 3,    // a colour slot outside 0 to 5
    BTNST_INVALIDALIGN = 4,    // an alignment above 3
    BTNST_BADPARAM = 5,        // a shade outside -255 to 255, or no background to capture
    BTNST_INVALIDPRESSEDSTYLE = 6,
};

// Colour slots: face and text while hovered or pressed, at rest, and while focused.
enum IconButtonColor {
    BTNST_COLOR_BK_IN = 0,
    BTNST_COLOR_FG_IN = 1,
    BTNST_COLOR_BK_OUT = 2,
    BTNST_COLOR_FG_OUT = 3,
    BTNST_COLOR_BK_FOCUS = 4,
    BTNST_COLOR_FG_FOCUS = 5,
    BTNST_MAX_COLORS = 6,
};

// Where the image sits: left of the caption, above it, right of it, or at the top-left corner.
enum IconButtonAlign { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2, ST_ALIGN_OVERLAP = 3 };

// Second icon of SetIcon by resource number: none, or a grey copy of the first.
inline constexpr int kNoSecondIcon = 0;
inline constexpr int kGreySecondIcon = -2;

// Plays a named sound of a button (hover or click); without a player no sound is made.
using ButtonSoundPlayer = std::function<void(const QString &sound, bool asynchronous)>;

// A push button that paints itself with an icon or a bitmap beside (or above) its caption, in a
// raised or a flat look; a flat button highlights itself while the mouse is over it. It keeps
// six colours, can act as a check box, and on a click can also open a drop-down menu or a link;
// the owner receives the click in every case (clicked()).
//
// Image entry 0 is shown when hovered or pressed, entry 1 at rest (entry 0 when there is none).
class CIconButton : public QPushButton
{
public:
    explicit CIconButton(QWidget *parent = nullptr);
    explicit CIconButton(const QString &caption, QWidget *parent = nullptr);
    ~CIconButton() override;

    // The dialog template's button style: the check-box bit (2) turns on check-box mode, the
    // default-push-button type (1) makes it the default button.
    void SetButtonStyle(std::uint32_t style);

    // By resource number; second kNoSecondIcon, the same number, another, or kGreySecondIcon.
    int SetIcon(int firstId, int secondId);
    // A null first icon only clears the images.
    int SetIcon(const QPixmap &first, const QPixmap &second = QPixmap());
    int SetIconWithGreyCopy(const QPixmap &first);
    int SetBitmapImages(int firstId, COLORREF firstTransparent, int secondId = 0,
                        COLORREF secondTransparent = 0);
    int SetBitmapImages(const QImage &first, COLORREF firstTransparent,
                        const QImage &second = QImage(), COLORREF secondTransparent = 0);
    int SetFlat(bool flat, bool redraw = true);
    int SetColorSlot(int slot, COLORREF colour, bool redraw = true);
    int GetColorSlot(int slot, COLORREF *colour) const;
    int ResetColors(bool redraw = true);
    // Lightens (positive shade) or darkens the slot's colour evenly, as far as every channel can go.
    int OffsetColor(int slot, int shade, bool redraw = true);
    int SetImageAlignment(int alignment, bool redraw = true);
    int SetPushOffsetStyle(int style, bool redraw = true);
    int SetChecked(bool checked, bool redraw = true);
    bool IsChecked() const { return isChecked(); }
    bool IsCheckBoxMode() const { return isCheckable(); }
    bool IsDefaultButton() const { return isDefault(); }
    // Values 1 and 2 mean checked; check-box mode only.
    int SetCheck(int value);
    int GetCheck() const { return isChecked() ? 1 : 0; }
    // The button owns the menu; a chosen action's data() is the command posted to the owner.
    int SetDropMenu(QMenu *menu, MessageTarget *menuOwner, bool redraw = true);
    // Sent just before the menu opens, with the menu as wParam.
    int SetMenuNotify(MessageTarget *target, std::uint32_t message, LPARAM lParam);
    int SetLink(const QString &link);
    int UseParentBackground(bool redraw = true);
    // The parent's picture (as its client area looks without its children).
    int CaptureParentBackground(const QPixmap *parentPicture);

    // How the caption is laid out: word-wrapped and centred in the caption's area, which is the
    // button less its image and the image's margin.
    static constexpr int kCaptionFlags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::TextShowMnemonic;
    QRect CaptionArea() const;
    // With an image: the image and the caption in at most two lines, broken where that makes
    // the button narrowest (a caption padded with blanks does not make it long).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    bool IsHovered() const { return m_hovered; }

    // The grey copy: every pixel that is not black becomes its luminance, alpha kept.
    static QPixmap MakeGreyIcon(const QPixmap &icon);
    // The mask of the pixels drawn (all but the transparent colour's); turns those pixels black.
    static QBitmap BuildTransparencyMask(QImage &bitmap, COLORREF transparent);

protected:
    // The parts of the drawing that a derived button may change.
    virtual void FillFace(QPainter &painter, const QRect &rect);
    virtual void DrawFlatEdge(QPainter &painter, const QRect &rect);
    virtual void DrawIconImage(QPainter &painter, bool hasCaption, const QRect &item,
                               QRect &caption, bool pressed, bool disabled);
    virtual void DrawBitmapImage(QPainter &painter, bool hasCaption, const QRect &item,
                                 QRect &caption, bool pressed, bool disabled);
    virtual void DrawCaption(QPainter &painter, const QString &text, QRect caption, bool pressed,
                             bool disabled);

    bool IsPressedNow() const { return m_pressed; }

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Image
    {
        QPixmap pixmap;
        QBitmap mask;
    };

    void OnClicked();
    void EndHover();
    void Redraw(bool redraw);
    void ClearImages();
    void PaintParentBackground(QPainter &painter);
    const Image *ChooseImage(const Image images[2]) const;
    QRect PlaceImage(bool hasCaption, const QRect &item, QRect &caption, QSize image) const;
    QColor Slot(int slot) const { return ColorFromRef(m_colors[slot]); }
    std::pair<COLORREF, COLORREF> SystemColors() const;

    int m_marginX = 3;
    int m_marginY = 3;
    int m_pushOffsetX = 1;
    int m_pushOffsetY = 1;
    bool m_flat = true;
    bool m_hovered = false;
    bool m_parentBackground = false;
    bool m_pressed = false;
    bool m_focused = false;
    int m_align = ST_ALIGN_HORIZ;
    bool m_flatEdge = true;
    bool m_flatFocusFrame = false;
    COLORREF m_colors[BTNST_MAX_COLORS] = {};
    std::pair<COLORREF, COLORREF> m_systemColors; // face and text the slots were reset to
    MessageTarget *m_menuOwner = nullptr;
    bool m_menuShowing = false;
    std::unique_ptr<QMenu> m_menu;
    std::optional<QCursor> m_hoverCursor;
    bool m_toolTipActive = false;
    QString m_toolTipText;
    QPixmap m_backgroundCache;
    bool m_hoverWhenInactive = true;
    QString m_link;
    Image m_icons[2];
    Image m_bitmaps[2];
    MessageTarget *m_menuNotifyTarget = nullptr;
    std::uint32_t m_menuNotifyMessage = 0;
    LPARAM m_menuNotifyParam = 0;
    struct Sound
    {
        QString name;
        bool asynchronous = false;
    } m_sounds[2];
};
