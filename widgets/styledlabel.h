#pragma once

#include "widgets/colorref.h"
#include "widgets/staticstyle.h"

#include <QFont>
#include <QFrame>
#include <QTimer>

#include <cstdint>

// The WM_NOTIFY code a label sends to its owner when it is clicked with notify on click set.
inline constexpr std::int32_t LABEL_CLICKED = 0x8200;

// A static text that paints itself: text colour, a solid or horizontal gradient background (or
// none), its own font, an embossed second pass, flashing, and a click that either notifies the
// owner or opens a link or a mail address. Every setter repaints and returns the label, so that
// calls can be chained.
//
// The label text is the label's own copy: SetText changes it and leaves the window text (the
// text the dialog gave the control) alone, while links and mail links use the window text.
class CStyledLabel : public QFrame
{
public:
    explicit CStyledLabel(QWidget *parent = nullptr);
    explicit CStyledLabel(const QString &windowText, QWidget *parent = nullptr);

    // The text the dialog gives the control, and its static style bits.
    void SetWindowText(const QString &text);
    QString GetWindowText() const { return m_windowText; }
    void SetStaticStyle(std::uint32_t style);

    // Colour, the gradient's end colour at the right edge, and whether it is a gradient.
    virtual CStyledLabel &SetBackground(COLORREF colour, COLORREF gradientEnd = 0,
                                        bool gradient = false);
    // The solid background.
    CStyledLabel &SetBkColor(COLORREF colour) { return SetBackground(colour, 0, false); }
    virtual CStyledLabel &SetTextColor(COLORREF colour);
    virtual CStyledLabel &SetText(const QString &text);
    virtual QString GetText() const { return m_labelText; }
    virtual CStyledLabel &SetFontBold(bool bold);
    virtual CStyledLabel &SetFontName(const QString &face, int charSet = 0);
    virtual CStyledLabel &SetFontUnderline(bool underline);
    virtual CStyledLabel &SetFontItalic(bool italic);
    virtual CStyledLabel &SetFontSize(int points);
    virtual CStyledLabel &SetSunkenEdge(bool sunken);
    virtual CStyledLabel &SetTransparentBack(bool transparent);
    virtual CStyledLabel &SetTextFlash(bool flash);
    virtual CStyledLabel &SetUrlLink(bool link, bool notifyOnClick);
    virtual CStyledLabel &SetMailLink(bool link, bool notifyOnClick);
    virtual CStyledLabel &SetLinkTarget(const QString &target);

    const QFont &GetLabelFont() const { return m_font; }
    int GetFlashPhase() const { return m_flashPhase; }
    bool IsFlashTimerRunning() const { return m_flashTimer.isActive(); }

    // One tick of the flash timer: flips the phase and repaints.
    void OnTimer();

    QSize sizeHint() const override;
    // How the label lays out a text in its contents rectangle: its alignment and wrapping.
    int TextFlags(const QString &text) const;
    int TextFlags() const { return TextFlags(GetText().isEmpty() ? m_windowText : GetText()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    enum LinkMode { NoLink = 0, Link = 1, MailLink = 2 };
    enum FlashMode { NoFlash = 0, TextFlash = 1, BackgroundFlash = 2 };

    void RedrawNow();
    void RebuildFont();
    void StartFlash(FlashMode mode);
    void SetLinkMode(LinkMode mode, bool notifyOnClick);
    void UpdateFrame();

    COLORREF m_textColor;
    COLORREF m_embossColor = 0xFFFFFF;
    bool m_hasBackgroundBrush = false;
    QFont m_logFont;
    QFont m_font;
    int m_flashPhase = 0;
    LinkMode m_linkMode = NoLink;
    bool m_transparent = false;
    bool m_embossed = false;
    bool m_notifyOnClick = false;
    bool m_rotated = false;
    FlashMode m_flashMode = NoFlash;
    int m_embossDirection = 0;
    bool m_gradient = false;
    COLORREF m_gradientEnd = 0;
    COLORREF m_backgroundColor = 0;
    QString m_linkTarget;
    QString m_labelText;
    QString m_windowText;
    std::uint32_t m_style = SS_LEFT;
    int m_angleTenths = 0;
    bool m_sunken = false;
    bool m_thinBorder = false;
    QTimer m_flashTimer;
};

// Fills the area with bands from the start colour at the left to the end colour at the right:
// at most one band per pixel column, the last band reaching the right edge.
void FillGradient(QPainter &painter, const QRect &area, COLORREF start, COLORREF end, int bands);
