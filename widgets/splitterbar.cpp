/*
 * Lets the user drag a thin bar within its parent. A press starts from the bar's centre, moves
 * shift a separate line widget held between m_lower and m_upper, and the release moves the bar
 * itself and reports the distance to the owner as SPLITTER_MOVED. Positions and limits are in the
 * parent's coordinates and refer to the bar's centre. The bar resizes no other window; the free
 * functions at the end move window edges and windows by a given distance.
 */
#include "widgets/splitterbar.h"

#include "widgets/colorref.h"
#include "widgets/drawedge.h"
#include "widgets/ownernotify.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kThickness = 5;
constexpr COLORREF kLineColour = 0xC8C8C8;
constexpr COLORREF kFillColour = 0xDCDCC8;

// Moves one edge of the window, in its parent's coordinates, with repainting.
void MoveWindowEdge(QWidget *window, int distance, int side)
{
    if (!window || !window->parentWidget())
        return;
    // A positive distance enlarges the window on whichever side is named: SIDE_LEFT with left 100
    // and distance 10 gives 90, while the right edge stays.
    QRect rect = window->geometry();
    switch (side) {
    case SIDE_RIGHT: rect.setRight(rect.right() + distance); break;
    case SIDE_LEFT: rect.setLeft(rect.left() - distance); break;
    case SIDE_BOTTOM: rect.setBottom(rect.bottom() + distance); break;
    case SIDE_TOP: rect.setTop(rect.top() - distance); break;
    default: break;
    }
    window->setGeometry(rect);
}

} // namespace

// The double line that follows the mouse: two one-pixel lines, one pixel either side of the
// drag position, over the bar's extent, on top of the owner's other children.
class CSplitterBar::DragLine : public QWidget
{
public:
    DragLine(QWidget *parent, bool vertical) : QWidget(parent), m_vertical(vertical)
    {
        // The line lies on top of the other children, so mouse events must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ColorFromRef(kLineColour));
        if (m_vertical) {
            painter.drawLine(0, 0, 0, height() - 1);
            painter.drawLine(2, 0, 2, height() - 1);
        } else {
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 2, width() - 1, 2);
        }
    }

private:
    bool m_vertical;
};

CSplitterBar::CSplitterBar() = default;

CSplitterBar::~CSplitterBar()
{
    // The line is a child of the owner, not of the bar, so Qt would not delete it along with the
    // bar.
    delete m_line;
}

CSplitterBar *CSplitterBar::Create(std::uint32_t style, const QRect &rect, QWidget *parent, int id)
{
    // The longer side decides, and a square counts as horizontal. The shorter side is then
    // replaced by kThickness.
    m_orientation = rect.height() > rect.width() ? SPLITTER_VERTICAL : SPLITTER_HORIZONTAL;
    QRect bar = rect;
    if (m_orientation == SPLITTER_VERTICAL)
        bar.setWidth(kThickness);
    else
        bar.setHeight(kThickness);
    setParent(parent);
    setObjectName(QStringLiteral("id%1").arg(id));
    setGeometry(bar);
    setCursor(m_orientation == SPLITTER_VERTICAL ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    // Both limits start at the bar's centre, so it cannot be dragged away until a range is set.
    // The geometry must already be in place.
    SetRangeAround(0, 0, -1);
    // setParent hides a widget, so visibility is settled after it.
    setVisible(style & SPLITTER_VISIBLE);
    return this;
}

void CSplitterBar::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

// A centre of -1 stands for the bar's present centre. Centre 200 with 50 below and 80 above allows
// 150 to 280.
CSplitterBar *CSplitterBar::SetRangeAround(int below, int above, int centre)
{
    if (centre == -1)
        centre = Centre();
    m_lower = centre - below;
    m_upper = centre + above;
    return this;
}

int CSplitterBar::SetOrientation(int orientation)
{
    const int previous = m_orientation;
    m_orientation = orientation;
    return previous;
}

void CSplitterBar::DrawDragLine()
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    const bool vertical = m_orientation == SPLITTER_VERTICAL;
    // Made at the first drag, then hidden and shown again for later ones.
    if (!m_line)
        m_line = new DragLine(owner, vertical);
    const QRect bar = geometry();
    if (vertical)
        m_line->setGeometry(m_drag.x() - 1, bar.top(), 3, bar.height());
    else
        m_line->setGeometry(bar.left(), m_drag.y() - 1, bar.width(), 3);
    m_line->raise();
    m_line->show();
}

void CSplitterBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    Draw3dRect(painter, area, palette().color(QPalette::Light), palette().color(QPalette::Dark));
    const QRect inner = area.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    painter.fillRect(inner, ColorFromRef(kFillColour));
    painter.setPen(ColorFromRef(kLineColour));
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSplitterBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const QRect bar = geometry();
    // Starting from the centre rather than the mouse makes a click without movement report 0.
    m_drag = QPoint(bar.left() + bar.width() / 2, bar.top() + bar.height() / 2);
    m_start = m_orientation == SPLITTER_VERTICAL ? m_drag.x() : m_drag.y();
    DrawDragLine();
    event->accept();
}

void CSplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint point = mapToParent(event->position().toPoint());
        // Both coordinates are held, though only the one across the bar is used. If the limits are
        // crossed, the upper one wins.
        const auto hold = [this](int value) { return std::min(std::max(value, m_lower), m_upper); };
        m_drag = QPoint(hold(point.x()), hold(point.y()));
        DrawDragLine();
    }
    QWidget::mouseMoveEvent(event);
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        RemoveDragLine();
        m_dragging = false;
        if (parentWidget()) {
            // The bar moves before the notice goes out, so the owner finds it in its new place.
            // From 200 to 280 the delta is 80; leftward or upward it is negative.
            MoveBarTo(m_drag);
            SplitterNotify notify;
            notify.delta = (m_orientation == SPLITTER_VERTICAL ? m_drag.x() : m_drag.y()) - m_start;
            NotifyOwner(this, notify.header, SPLITTER_MOVED);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

int CSplitterBar::Centre() const
{
    const QRect bar = geometry();
    return m_orientation == SPLITTER_VERTICAL ? bar.left() + bar.width() / 2
                                              : bar.top() + bar.height() / 2;
}

// The reverse of Centre: it takes off the same half width or height, so the bar's centre lands on
// the point.
void CSplitterBar::MoveBarTo(const QPoint &point)
{
    if (m_orientation == SPLITTER_VERTICAL)
        move(point.x() - width() / 2, y());
    else
        move(x(), point.y() - height() / 2);
}

void CSplitterBar::RemoveDragLine()
{
    if (m_line)
        m_line->hide();
}

void ResizeWindowWidth(QWidget *window, int distance, int side)
{
    MoveWindowEdge(window, distance, side == SIDE_RIGHT || side == SIDE_LEFT ? side : 0);
}

void ResizeWindowHeight(QWidget *window, int distance, int side)
{
    MoveWindowEdge(window, distance, side == SIDE_BOTTOM || side == SIDE_TOP ? side : 0);
}

// dx counts to the left and dy downward: from (100, 50), dx 10 and dy 5 lead to (90, 55). Windows
// without a parent are left alone.
void OffsetWindow(QWidget *window, int dx, int dy)
{
    if (!window || !window->parentWidget())
        return;
    window->move(window->x() - dx, window->y() + dy);
}
