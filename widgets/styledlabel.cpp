/*
 * Paints a static text from settings that chained setters store, and answers clicks on it. The
 * setters of colour, text, font and flashing change their fields and end in RedrawNow; paintEvent
 * then reads the fields and draws from them. Font setters edit m_logFont, and RebuildFont copies
 * it to m_font, the font used for painting and for sizeHint. The flash timer only flips
 * m_flashPhase, which paintEvent turns into colours. Clicks count only while m_style holds
 * SS_NOTIFY, a bit the link setters switch, so SetStaticStyle, which replaces the whole style,
 * belongs before them.
 */
#include "widgets/styledlabel.h"

#include "widgets/ownernotify.h"
#include "widgets/shellopen.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kGradientBands = 100;
// A tick flips the phase, so one full cycle of off and on takes two ticks, 1000 ms.
constexpr int kFlashPeriodMs = 500;
constexpr int kMaxFaceNameLength = 31;

} // namespace

CStyledLabel::CStyledLabel(QWidget *parent) : CStyledLabel(QString(), parent)
{
}

// Text colour and font are taken once, as the label is built; later changes to the widget's own
// palette text colour or font do not reach them. The timer is only set up here and runs from
// StartFlash on.
CStyledLabel::CStyledLabel(const QString &windowText, QWidget *parent)
    : QFrame(parent),
      m_textColor(RefFromColor(palette().color(QPalette::WindowText))),
      m_logFont(font()),
      m_windowText(windowText)
{
    RebuildFont();
    m_flashTimer.setInterval(kFlashPeriodMs);
    connect(&m_flashTimer, &QTimer::timeout, this, &CStyledLabel::OnTimer);
}

void CStyledLabel::SetWindowText(const QString &text)
{
    if (text == m_windowText)
        return;
    m_windowText = text;
    update();
}

void CStyledLabel::SetStaticStyle(std::uint32_t style)
{
    m_style = style;
    update();
}

// The brush flag has to be part of the comparison: a new label already holds colour 0, end colour
// 0 and no gradient, so a first SetBkColor(0) differs from it only in the flag, and without that
// test black would never be filled in.
CStyledLabel &CStyledLabel::SetBackground(COLORREF colour, COLORREF gradientEnd, bool gradient)
{
    // The decoder's status colours are given every second, most often the ones shown: the
    // label is drawn again only when they change.
    if (colour == m_backgroundColor && gradientEnd == m_gradientEnd && gradient == m_gradient &&
        m_hasBackgroundBrush == !gradient)
        return *this;
    m_backgroundColor = colour;
    m_gradientEnd = gradientEnd;
    m_gradient = gradient;
    m_hasBackgroundBrush = !gradient;
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetTextColor(COLORREF colour)
{
    if (colour == m_textColor)
        return *this;
    m_textColor = colour;
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetText(const QString &text)
{
    // The clocks are given their texts every second, most often the ones they show.
    if (text == m_labelText)
        return *this;
    // Layouts are asked to measure again only when the number of characters changes, so a clock
    // going from 12:59 to 13:00 is just repainted.
    const bool resized = text.size() != m_labelText.size();
    m_labelText = text;
    if (resized)
        updateGeometry();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetFontBold(bool bold)
{
    m_logFont.setWeight(bold ? QFont::Bold : QFont::Normal);
    RebuildFont();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetFontName(const QString &face, int)
{
    // Character sets are the platform's business here: Qt picks glyphs by the text itself.
    m_logFont.setFamily(face.left(kMaxFaceNameLength));
    RebuildFont();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetFontUnderline(bool underline)
{
    m_logFont.setUnderline(underline);
    RebuildFont();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetFontItalic(bool italic)
{
    m_logFont.setItalic(italic);
    RebuildFont();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetFontSize(int points)
{
    // Qt takes only positive point sizes; zero or less keeps the present size.
    if (points > 0)
        m_logFont.setPointSize(points);
    RebuildFont();
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetSunkenEdge(bool sunken)
{
    m_sunken = sunken;
    UpdateFrame();
    return *this;
}

CStyledLabel &CStyledLabel::SetTransparentBack(bool transparent)
{
    m_transparent = transparent;
    RedrawNow();
    return *this;
}

CStyledLabel &CStyledLabel::SetTextFlash(bool flash)
{
    if (flash) {
        StartFlash(TextFlash);
    } else {
        // The phase may stay as it is, since paintEvent ignores it under NoFlash.
        m_flashTimer.stop();
        m_flashMode = NoFlash;
        RedrawNow(); // a label stopped in its off phase shows its text again
    }
    return *this;
}

CStyledLabel &CStyledLabel::SetUrlLink(bool link, bool notifyOnClick)
{
    SetLinkMode(link ? Link : NoLink, notifyOnClick);
    return *this;
}

CStyledLabel &CStyledLabel::SetMailLink(bool link, bool notifyOnClick)
{
    SetLinkMode(link ? MailLink : NoLink, notifyOnClick);
    return *this;
}

CStyledLabel &CStyledLabel::SetLinkTarget(const QString &target)
{
    m_linkTarget = target;
    return *this;
}

void CStyledLabel::OnTimer()
{
    m_flashPhase = m_flashPhase ? 0 : 1;
    RedrawNow();
}

void CStyledLabel::paintEvent(QPaintEvent *)
{
    // An empty label text adopts the window text at the first paint and keeps it, so GetText
    // returns it from then on.
    if (m_labelText.isEmpty())
        m_labelText = m_windowText;
    QPainter painter(this);
    const QRect area = contentsRect();
    const QColor face = palette().color(QPalette::Button);

    if (!m_transparent) {
        if (m_gradient)
            FillGradient(painter, area, m_backgroundColor, m_gradientEnd, kGradientBands);
        else if (m_flashMode == BackgroundFlash && m_flashPhase == 0)
            painter.fillRect(area, face); // the background's off phase: the plain face
        else
            painter.fillRect(area, m_hasBackgroundBrush ? ColorFromRef(m_backgroundColor) : face);
    }

    QColor textColour = ColorFromRef(m_textColor);
    // In phase 0 the text is drawn in the solid background's colour, which hides it without any
    // change of layout; with no solid background it is drawn black.
    if (m_flashMode == TextFlash && m_flashPhase == 0)
        textColour = m_hasBackgroundBrush ? ColorFromRef(m_backgroundColor) : QColor(Qt::black);

    QString text = m_labelText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    painter.setFont(m_font);
    painter.setPen(textColour);
    if (m_rotated) {
        painter.save();
        painter.translate(area.center());
        painter.rotate(-m_angleTenths / 10.0); // the angle runs counter-clockwise
        painter.drawText(QPoint(0, 0), text);
        painter.restore();
        return;
    }
    // The flags come from the stored text, not from the copy to be drawn, because TextFlags looks
    // for the \r\n that the replacement has just taken out.
    const int flags = TextFlags(m_labelText);
    painter.drawText(area, flags, text);
    if (m_embossed) {
        const int shift = m_embossDirection == 0 ? -1 : 1;
        painter.setPen(ColorFromRef(m_embossColor));
        painter.drawText(area.translated(shift, shift), flags, text);
    }
}

void CStyledLabel::mousePressEvent(QMouseEvent *event)
{
    // A static control without the notify style receives no clicks at all.
    if (!(m_style & SS_NOTIFY) || event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Notifying goes before opening: with notify on click set, the owner decides what a click does
    // and nothing is opened here.
    if (m_notifyOnClick) {
        NotifyHeader header;
        NotifyOwner(this, header, LABEL_CLICKED);
    } else if (m_linkMode == Link) {
        // The window text serves when no target is set. A mail link uses the window text alone.
        OpenDocument(m_linkTarget.isEmpty() ? m_windowText : m_linkTarget, QStringLiteral("open"));
    } else if (m_linkMode == MailLink) {
        OpenDocument(QStringLiteral("mailto:") + m_windowText, QString());
    }
    event->accept();
}

// repaint draws before it returns, so a change shows even if the caller stays busy. For the same
// reason this must not be called from paintEvent, which would then enter itself again.
void CStyledLabel::RedrawNow()
{
    if (isVisible())
        repaint();
    else
        update();
}

// Has to follow each change of m_logFont, or painting and sizeHint go on with the old font.
void CStyledLabel::RebuildFont()
{
    m_font = m_logFont;
    updateGeometry();
}

QSize CStyledLabel::sizeHint() const
{
    // The text in the label's own font, with the frame and a character's room around it, so
    // that a layout never squeezes a label below what it shows.
    const QFontMetrics metrics(m_font);
    const QString text = m_labelText.isEmpty() ? QStringLiteral(" ") : m_labelText;
    const QSize textSize = metrics.size(Qt::TextSingleLine, text);
    const int frame = 2 * frameWidth();
    return {textSize.width() + metrics.averageCharWidth() + frame, textSize.height() + frame};
}

void CStyledLabel::StartFlash(FlashMode mode)
{
    m_flashTimer.stop();
    // Flashing begins in the off phase, and a restart gives that phase its full length.
    m_flashPhase = 0;
    m_flashMode = mode;
    m_flashTimer.start();
    RedrawNow();
}

// There is one mode for both kinds of link, so SetMailLink replaces what SetUrlLink set, and
// either of them called with false turns off both.
void CStyledLabel::SetLinkMode(LinkMode mode, bool notifyOnClick)
{
    m_linkMode = mode;
    m_notifyOnClick = notifyOnClick;
    if (mode != NoLink)
        m_style |= SS_NOTIFY;
    else
        m_style &= ~std::uint32_t(SS_NOTIFY);
}

void CStyledLabel::UpdateFrame()
{
    if (m_sunken)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else if (m_thinBorder)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        setFrameStyle(QFrame::NoFrame);
    setLineWidth(1);
    RedrawNow();
}

int CStyledLabel::TextFlags(const QString &text) const
{
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // The type bits hold one number, not separate flags, so they are masked and compared whole.
    // Types not listed are laid out like SS_LEFT.
    switch (m_style & SS_TYPEMASK) {
    case SS_CENTER: flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap; break;
    case SS_RIGHT: flags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap; break;
    case SS_LEFTNOWORDWRAP: flags = Qt::AlignLeft | Qt::AlignTop; break;
    default: break;
    }
    if (text.contains(u'\t'))
        flags |= Qt::TextExpandTabs;
    // Replaces the alignment chosen above: a right-aligned type with this bit is centred too.
    if (m_style & SS_CENTERIMAGE) {
        flags = text.contains(QLatin1String("\r\n")) ? (Qt::AlignHCenter | Qt::AlignTop)
                                                     : (Qt::AlignCenter | Qt::TextSingleLine);
    }
    return flags;
}

void FillGradient(QPainter &painter, const QRect &area, COLORREF start, COLORREF end, int bands)
{
    const int width = area.width();
    // No more bands than columns, so a band is at least one pixel wide; an area without width is
    // left alone.
    const int count = std::min(bands, width);
    if (count < 1)
        return;
    const int divisor = count < 2 ? 1 : count;
    const int startChannels[3] = {RedOf(start), GreenOf(start), BlueOf(start)};
    const int endChannels[3] = {RedOf(end), GreenOf(end), BlueOf(end)};
    int value[3];
    int step[3];
    for (int c = 0; c < 3; ++c) {
        // Channels are counted in 256ths so that whole-number steps can carry fractions. From 0 to
        // 255 in 100 bands the step is 255 * 256 / 100 = 652, about 2.5 levels: the second band
        // gets 652 / 256 = 2, the last 99 * 652 / 256 = 252.
        step[c] = (endChannels[c] - startChannels[c]) * 256 / divisor;
        value[c] = startChannels[c] * 256;
    }
    const int bandWidth = width / divisor;
    const int rightEdge = area.x() + width; // one past the last column
    int left = area.x();
    for (int band = 0; band < count; ++band) {
        // The last band takes the remainder of the division: at 205 pixels, 99 bands are 2 wide
        // and the last covers the 7 that are left.
        const int right = band == count - 1 ? rightEdge : left + bandWidth;
        painter.fillRect(QRect(left, area.y(), right - left, area.height()),
                         QColor(value[0] / 256, value[1] / 256, value[2] / 256));
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
        left = right;
    }
}
