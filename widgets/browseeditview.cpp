/*
 * Places and paints the control's parts and turns clicks and keys into browses. LayoutParts works
 * out the button, content and edit rectangles from the size, style, caption and font; painting,
 * hit tests and the tooltip only read them, so it must run again when one of those inputs changes.
 * The mouse and the space bar sink the button on press and browse on release, while Enter browses
 * at once, also from inside the edit child by way of the event filter. The pressed, hovered and
 * capturing flags carry the state between these events.
 */
#include "widgets/browseedit.h"

#include "widgets/browseglyphs.h"
#include "widgets/drawedge.h"
#include "widgets/glyphpen.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

// The browse edit on the screen: its layout, its painting, and the mouse and keys on its button.

namespace {

constexpr int kGlyphSize = 16;
constexpr int kButtonPadding = 11;
// The button's two edges above and below its glyph or caption, and a pixel of room each side.
constexpr int kButtonEdges = 6;

} // namespace

bool CBrowseEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The tip belongs to the button alone; passing its rectangle lets Qt hide the tip once the
        // pointer leaves the button.
        if (m_buttonRect.contains(help->pos()) && !m_toolTipText.isEmpty())
            QToolTip::showText(help->globalPos(), m_toolTipText, this, m_buttonRect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Sees the edit child's events before the child does, as the constructor installed this object as
// its filter.
bool CBrowseEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OnBrowseButton();
                // Returning true keeps the key from the line edit, so one Enter does one thing.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // After the click that brought the focus has placed the caret.
            QTimer::singleShot(0, m_edit, [edit = m_edit] {
                // The call runs from the event loop, when the focus may already have moved on;
                // selecting then would leave a selection in a field without focus. With m_edit as
                // the timer's context, the call is dropped if the edit is destroyed first.
                if (edit->hasFocus())
                    edit->selectAll();
            });
            break;
        case QEvent::FocusOut:
            m_edit->deselect();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBrowseEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawButtonFrame(painter);
    // A pressed button moves its glyph or caption one pixel right and down, so it seems to sink
    // with the edges.
    const QRect content = m_pressed ? m_contentRect.translated(1, 1) : m_contentRect;
    if (m_style & BES_GLYPH)
        DrawGlyph(painter, content);
    else
        DrawButtonCaption(painter, content);
}

void CBrowseEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

void CBrowseEdit::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_buttonRect.contains(event->position().toPoint()))
        return;
    m_edit->deselect();
    m_capturing = true;
    m_pressed = true;
    // Paints now rather than on the next pass of the event loop, so the press shows even if the
    // release follows at once.
    repaint();
    // The base handler marks the press as ignored; accepting it again keeps it from going on to
    // the parent.
    event->accept();
}

void CBrowseEdit::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const bool over = m_buttonRect.contains(event->position().toPoint());
    if (over && !m_hovered) {
        m_hovered = true;
        // Coming back over the button with the mouse still held sinks it again; merely hovering
        // leaves it raised.
        m_pressed = m_capturing;
        update(m_buttonRect);
    } else if (!over && m_hovered) {
        m_hovered = false;
        m_pressed = false;
        update(m_buttonRect);
    }
}

void CBrowseEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!m_capturing || event->button() != Qt::LeftButton)
        return;
    // The state is cleared before the browse starts, so the button is not left sunk while the
    // chooser is open. A release away from the button ends the press without a browse.
    m_capturing = false;
    m_pressed = false;
    update(m_buttonRect);
    if (m_buttonRect.contains(event->position().toPoint()))
        OnBrowseButton();
}

void CBrowseEdit::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // When the pointer goes straight from the button out of the control, no further move arrives
    // to clear the hover look.
    if (m_hovered) {
        m_hovered = false;
        m_pressed = false;
        update(m_buttonRect);
    }
}

void CBrowseEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys come here when the control itself has the focus or the edit child leaves them
    // unhandled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnBrowseButton();
        return;
    }
    // A held space bar repeats both press and release; skipping the repeats gives one browse for
    // one real release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spacePressed = true;
        m_pressed = true;
        update(m_buttonRect);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CBrowseEdit::keyReleaseEvent(QKeyEvent *event)
{
    // The release counts only if its press was seen here, so a space pressed in another window and
    // released over this focus opens nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_spacePressed) {
        m_spacePressed = false;
        m_pressed = false;
        update(m_buttonRect);
        OnBrowseButton();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CBrowseEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
        // A new font changes the caption's size and the field's height, so layout and size hints
        // follow; a change of the enabled state needs only the repaint.
        if (event->type() == QEvent::FontChange) {
            LayoutParts();
            updateGeometry();
        }
        update();
    }
}

QSize CBrowseEdit::ButtonContentSize() const
{
    if (m_style & BES_GLYPH)
        return QSize(kGlyphSize, kGlyphSize);
    return fontMetrics().size(Qt::TextSingleLine, m_caption);
}

int CBrowseEdit::ButtonWidth() const
{
    // A glyph button is 16 + 11 = 27 pixels wide, and a caption narrower than a glyph gets the
    // same width.
    return std::max(ButtonContentSize().width(), kGlyphSize) + kButtonPadding;
}

// A control in a layout is as tall as its path field, and never lower than its button's glyph
// or caption with the button's edges: without a size of its own a layout would squeeze it to
// nothing.
QSize CBrowseEdit::minimumSizeHint() const
{
    // With a glyph the height never falls below 16 + 6 = 22 pixels, however small the font.
    const int height = std::max(m_edit->sizeHint().height(), ButtonContentSize().height() + kButtonEdges);
    return QSize(ButtonWidth(), height);
}

QSize CBrowseEdit::sizeHint() const
{
    const QSize least = minimumSizeHint();
    return QSize(least.width() + m_edit->sizeHint().width(), least.height());
}

// Divides the client area between button and edit child. If the button would fill or exceed the
// width it takes everything, and the edit child is hidden.
void CBrowseEdit::LayoutParts()
{
    const QRect client = rect();
    const QSize content = ButtonContentSize();
    const int buttonWidth = ButtonWidth();

    m_buttonRect = client;
    if (buttonWidth < client.width()) {
        if (m_style & BES_BUTTON_LEFT)
            m_buttonRect.setWidth(buttonWidth);
        else
            m_buttonRect.setLeft(client.right() + 1 - buttonWidth);
    }

    // Two pixels on each side are kept for the edges DrawButtonFrame paints.
    const QRect reduced = m_buttonRect.adjusted(2, 2, -2, -2);
    m_contentRect = reduced;
    if (content.width() < reduced.width()) {
        // Centred: 16 in a reduced width of 23 starts (23 - 16) / 2 = 3 pixels in. setLeft keeps
        // the right edge and so alters the width, which is why setWidth must follow it. Content
        // that does not fit gets the whole reduced area.
        m_contentRect.setLeft(reduced.left() + (reduced.width() - content.width()) / 2);
        m_contentRect.setWidth(content.width());
    }
    if (content.height() < reduced.height()) {
        m_contentRect.setTop(reduced.top() + (reduced.height() - content.height()) / 2);
        m_contentRect.setHeight(content.height());
    }

    if (m_buttonRect == client)
        m_editRect = QRect();
    else if (m_style & BES_BUTTON_LEFT)
        m_editRect = QRect(QPoint(m_buttonRect.right() + 1, client.top()), client.bottomRight());
    else
        m_editRect = QRect(client.topLeft(), QPoint(m_buttonRect.left() - 1, client.bottom()));
    m_edit->setGeometry(m_editRect);
    m_edit->setVisible(!m_editRect.isEmpty());
    // The focus goes on to the path; a control that is all button keeps it for its keys.
    setFocusProxy(m_editRect.isEmpty() ? nullptr : m_edit);
}

void CBrowseEdit::DrawButtonFrame(QPainter &painter)
{
    const QPalette &colours = palette();
    painter.fillRect(m_buttonRect, colours.color(QPalette::Button));
    const QColor highlight = colours.color(QPalette::Light);
    const QColor light = colours.color(QPalette::Midlight);
    const QColor shadow = colours.color(QPalette::Dark);
    const QColor darkShadow = colours.color(QPalette::Shadow);
    const QRect outer = m_buttonRect;
    // A flat button at rest has no edges, only its face; hovering and pressing each give it a
    // single one.
    if (m_style & BES_FLAT) {
        if (m_pressed)
            Draw3dRect(painter, outer, darkShadow, highlight);
        else if (m_hovered)
            Draw3dRect(painter, outer, highlight, shadow);
        return;
    }
    // Two nested edges. Pressing changes only the first colour of each, to the dark tone.
    Draw3dRect(painter, outer, m_pressed ? darkShadow : highlight, darkShadow);
    Draw3dRect(painter, outer.adjusted(1, 1, -1, -1), m_pressed ? shadow : light, shadow);
}

void CBrowseEdit::DrawButtonCaption(QPainter &painter, const QRect &content)
{
    if (m_caption.isEmpty() || content.isEmpty())
        return;
    // The text is drawn on a canvas as large as the content, so a caption too long for the button
    // is cut off there and cannot run over the edges.
    QPixmap canvas(content.size());
    canvas.fill(palette().color(QPalette::Button));
    QPainter text(&canvas);
    text.setFont(font());
    const QRect area(QPoint(0, 0), content.size());
    if (!isEnabled()) {
        // Disabled text looks engraved: a light copy one pixel right and down, then the dark text
        // over it.
        text.setPen(palette().color(QPalette::Light));
        text.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, m_caption);
        text.setPen(palette().color(QPalette::Dark));
    } else {
        text.setPen(palette().color(QPalette::ButtonText));
    }
    text.drawText(area, Qt::AlignLeft | Qt::AlignTop, m_caption);
    // Painting on the pixmap has to end before the pixmap is drawn with the other painter.
    text.end();
    painter.drawPixmap(content.topLeft(), canvas);
}

void CBrowseEdit::DrawGlyph(QPainter &painter, const QRect &content)
{
    if (content.isEmpty())
        return;
    QPixmap canvas(content.size());
    canvas.fill(palette().color(QPalette::Button));
    QPainter glyph(&canvas);
    CGlyphPen pen;
    pen.Begin(&glyph, QPoint(0, 0));
    const bool enabled = isEnabled();
    // The first matching bit wins, in the order arrow, folder, search. The arrow is set by
    // default, so its bit must be removed before another glyph shows; with none of the three, the
    // button face stays blank.
    if (m_style & BES_GLYPH_ARROW)
        DrawOpenFolderGlyph(pen, enabled);
    else if (m_style & BES_GLYPH_FOLDER)
        DrawClosedFolderGlyph(pen, enabled);
    else if (m_style & BES_GLYPH_SEARCH)
        DrawSearchFolderGlyph(pen, enabled);
    glyph.end();
    painter.drawPixmap(content.topLeft(), canvas);
}
