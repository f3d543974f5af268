#pragma once

#include "platform/controlnotify.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

// The WM_NOTIFY code a splitter bar sends to its owner when the operator has dragged it.
inline constexpr std::int32_t SPLITTER_MOVED = 1025;

// What SPLITTER_MOVED points to: the distance moved, positive to the right or down.
struct SplitterNotify
{
    NotifyHeader header;
    std::int32_t delta = 0;
};

enum SplitterOrientation { SPLITTER_VERTICAL = 1, SPLITTER_HORIZONTAL = 2 };

// Window style bit of Create: the bar is shown at once.
inline constexpr std::uint32_t SPLITTER_VISIBLE = 0x10000000;

// A thin bar between two panes that the operator drags. While dragged, a double line follows the
// mouse, held between two limits (in the parent's coordinates); on release the bar moves there
// and tells its owner how far with SPLITTER_MOVED. The owner then resizes the panes with
// ResizeWindowWidth, ResizeWindowHeight and OffsetWindow.
class CSplitterBar : public QWidget
{
public:
    CSplitterBar();
    ~CSplitterBar() override;

    // Vertical when the rectangle is taller than wide, else horizontal; cut to 5 pixels thick.
    // Both limits start at the bar's centre, so the bar stays put until SetRange.
    CSplitterBar *Create(std::uint32_t style, const QRect &rect, QWidget *parent, int id);

    void SetRange(int lower, int upper);
    int GetRangeMin() const { return m_lower; }
    int GetRangeMax() const { return m_upper; }
    // centre -1: the bar's own centre in the parent's coordinates.
    CSplitterBar *SetRangeAround(int below, int above, int centre = -1);
    // Returns the previous orientation.
    int SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }
    bool IsDragging() const { return m_dragging; }

protected:
    // Shows the drag line at the current drag position.
    virtual void DrawDragLine();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class DragLine;

    int Centre() const;
    void MoveBarTo(const QPoint &point);
    void RemoveDragLine();

    bool m_dragging = false;
    int m_orientation = SPLITTER_VERTICAL;
    QPoint m_drag; // in the parent's coordinates
    int m_lower = -1;
    int m_upper = -1;
    int m_start = 0;
    QPointer<QWidget> m_line; // a child of the owner, which may go first
};

// Side of ResizeWindowWidth and ResizeWindowHeight: which edge moves.
enum ResizeSide { SIDE_RIGHT = 1, SIDE_LEFT = 2, SIDE_BOTTOM = 3, SIDE_TOP = 4 };

// A positive distance widens the window to the right (SIDE_RIGHT) or to the left (SIDE_LEFT).
void ResizeWindowWidth(QWidget *window, int distance, int side);
// A positive distance makes it taller downward (SIDE_BOTTOM) or upward (SIDE_TOP).
void ResizeWindowHeight(QWidget *window, int distance, int side);
// Moves the window left by dx and down by dy.
void OffsetWindow(QWidget *window, int dx, int dy);
