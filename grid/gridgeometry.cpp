// Where cells lie in the window, which are visible, and the scroll bars in pixels.

#include "grid/gridctrl.h"

#include <QScrollBar>

#include <climits>
#include <cstdlib>

GridRect CGridCtrl::GetClientRect() const
{
    // Worked out from the frame and the bars the grid shows rather than read from the
    // viewport, which a hidden window lays out only when it is shown.
    const QRect contents = contentsRect();
    int width = contents.width();
    int height = contents.height();
    if (IsVertScrollBarShown())
        width -= verticalScrollBar()->sizeHint().width();
    if (IsHorzScrollBarShown())
        height -= horizontalScrollBar()->sizeHint().height();
    // A window smaller than its bars gives an empty rectangle, not a negative size.
    return GridRect(0, 0, std::max(0, width), std::max(0, height));
}

// The result is kept in m_topLeftCell and reused until someone stores an invalid CellId there or
// forces a recount. Code that changes the scroll position has to drop it, or positions and hit
// tests go by the old cell.
CellId CGridCtrl::GetTopLeftScrolledCell(bool forceRecalculation) const
{
    if (!forceRecalculation && m_topLeftCell.IsValid())
        return m_topLeftCell;
    const int horzPosition = GetScrollPosition(SB_HORZ);
    const int vertPosition = GetScrollPosition(SB_VERT);

    m_topLeftCell.col = m_fixedColCount;
    int right = 0;
    // A partly scrolled column counts as gone. With scrolling widths 50, 80 and 60, position 50
    // gives the second scrolling column, while position 60 gives the third, since 50 is still
    // short of 60. The last column is never passed.
    while (right < horzPosition && m_topLeftCell.col < m_colCount - 1)
        right += GetColumnWidth(m_topLeftCell.col++);

    // The first row that the rows from the first scrolling one up to it fill the scroll position
    // with, but never past the last row; found from the heights' sums, without a walk.
    const std::size_t below = m_rowHeights.RowAfterHeight(size_t(m_fixedRowCount), vertPosition);
    // The index is capped at INT_MAX before narrowing to int. When all rows are fixed the outer
    // max wins and gives m_fixedRowCount, which is not a valid row, so callers must be ready for
    // that.
    m_topLeftCell.row = std::max(m_fixedRowCount, std::min(static_cast<int>(std::min<std::size_t>(below, INT_MAX)),
                                                           m_rowCount - 1));
    return m_topLeftCell;
}

// The range holds scrolling cells only, though the rectangle starts at 0, 0 and so covers the
// fixed ones too. A last row or column that is cut off by the window edge is included.
CellRange CGridCtrl::GetVisibleCellRange(GridRect *rect, bool forceRecalculation) const
{
    const GridRect client = GetClientRect();
    const CellId topLeft = GetTopLeftScrolledCell(forceRecalculation);

    int bottom = GetFixedRowsHeight();
    int row = topLeft.row;
    for (; row < m_rowCount; row++) {
        bottom += GetRowHeight(row);
        // With fixed rows 20 high, rows of 20 and a client bottom of 50, the sum runs 40, 60: the
        // second scrolling row is the last one and bottom is cut to 50. If the rows run out first,
        // bottom stays at the end of the last row.
        if (bottom >= client.bottom) {
            bottom = client.bottom;
            break;
        }
    }
    const int maxRow = std::min(row, m_rowCount - 1);

    int right = GetFixedColumnsWidth();
    int col = topLeft.col;
    for (; col < m_colCount; col++) {
        right += GetColumnWidth(col);
        if (right >= client.right) {
            right = client.right;
            break;
        }
    }
    const int maxCol = std::min(col, m_colCount - 1);

    if (rect)
        *rect = GridRect(0, 0, right, bottom);
    return CellRange(topLeft.row, topLeft.col, maxRow, maxCol);
}

// Fails for an invalid cell and for one scrolled off above or to the left. A cell beyond the right
// or bottom edge still gets a position, so success does not mean that it is visible.
bool CGridCtrl::GetCellTopLeft(int row, int col, QPoint &point) const
{
    if (!IsValid(row, col))
        return false;
    const CellId topLeft = GetTopLeftScrolledCell();
    if ((row >= m_fixedRowCount && row < topLeft.row) || (col >= m_fixedColCount && col < topLeft.col))
        return false;

    int x = 0;
    if (col < m_fixedColCount) {
        for (int i = 0; i < col; i++)
            x += m_colWidths[size_t(i)];
    } else {
        x = GetFixedColumnsWidth();
        for (int i = topLeft.col; i < col; i++)
            x += m_colWidths[size_t(i)];
    }
    // From the heights' sums: a row far below the view is not reached by a walk.
    const int y = row < m_fixedRowCount
                      ? static_cast<int>(m_rowHeights.Sum(0, size_t(row)))
                      : GetFixedRowsHeight() + static_cast<int>(m_rowHeights.Sum(size_t(topLeft.row), size_t(row)));
    point = QPoint(x, y);
    return true;
}

// The right and bottom edges are inclusive: a cell at x 50 with width 80 ends at 129. A column of
// width 0 therefore gets a right edge one less than its left.
bool CGridCtrl::GetCellRectangle(int row, int col, GridRect &rect) const
{
    QPoint topLeft;
    if (!GetCellTopLeft(row, col, topLeft))
        return false;
    rect.left = topLeft.x();
    rect.top = topLeft.y();
    rect.right = rect.left + GetColumnWidth(col) - 1;
    rect.bottom = rect.top + GetRowHeight(row) - 1;
    return true;
}

// Column and row are found separately, and each is -1 when the point misses on that axis. The
// result can thus be half valid, and callers should test it with IsValid.
CellId CGridCtrl::CellFromPoint(QPoint point, bool allowFixedCells) const
{
    const CellId topLeft = GetTopLeftScrolledCell();
    if (!allowFixedCells && !IsValid(topLeft))
        return CellId();

    int col = -1;
    const int fixedWidth = GetFixedColumnsWidth();
    if (point.x() < 0 || (!allowFixedCells && point.x() < fixedWidth)) {
        col = -1;
    } else if (point.x() < fixedWidth) {
        int x = 0;
        for (col = 0; col < m_fixedColCount; col++) {
            x += m_colWidths[size_t(col)];
            // The strict comparison gives a boundary pixel to the next column and passes over
            // hidden ones. With widths 30, 0 and 20, x = 30 lands in the third column.
            if (x > point.x())
                break;
        }
    } else {
        int x = fixedWidth;
        for (col = topLeft.col; col < m_colCount; col++) {
            x += m_colWidths[size_t(col)];
            if (x > point.x())
                break;
        }
        // To the right of the last column there is no cell, as opposed to the nearest one.
        if (col >= m_colCount)
            col = -1;
    }

    int row = -1;
    const int fixedHeight = GetFixedRowsHeight();
    if (point.y() < 0 || (!allowFixedCells && point.y() < fixedHeight)) {
        row = -1;
    } else if (point.y() < fixedHeight) {
        int y = 0;
        for (row = 0; row < m_fixedRowCount; row++) {
            y += m_rowHeights[size_t(row)];
            if (y > point.y())
                break;
        }
    } else {
        int y = fixedHeight;
        // The walk starts at the top scrolled row, drawn directly below the fixed rows, so its
        // length depends on what is on screen and not on the row number.
        for (row = topLeft.row; row < m_rowCount; row++) {
            y += m_rowHeights[size_t(row)];
            if (y > point.y())
                break;
        }
        if (row >= m_rowCount)
            row = -1;
    }
    return CellId(row, col);
}

// Only the fixed columns offer row dividers. Both sides of a border count, except above row 0:
// with a capture range of 3, a row spanning y 20 to 40 matches at 20 to 22 and at 38 to 39.
bool CGridCtrl::IsOverRowDivider(QPoint point) const
{
    const CellId cell = CellFromPoint(point);
    if (!IsValid(cell) || point.x() >= GetFixedColumnsWidth())
        return false;
    QPoint start;
    if (!GetCellTopLeft(cell.row, cell.col, start))
        return false;
    const int end = start.y() + GetRowHeight(cell.row);
    return (point.y() - start.y() < m_resizeCaptureRange && cell.row != 0)
        || end - point.y() < m_resizeCaptureRange;
}

// The same test turned sideways: only fixed rows offer column dividers, and the left edge of
// column 0 is not one.
bool CGridCtrl::IsOverColumnDivider(QPoint point) const
{
    const CellId cell = CellFromPoint(point);
    if (!IsValid(cell) || point.y() >= GetFixedRowsHeight())
        return false;
    QPoint start;
    if (!GetCellTopLeft(cell.row, cell.col, start))
        return false;
    const int end = start.x() + GetColumnWidth(cell.col);
    return (point.x() - start.x() < m_resizeCaptureRange && cell.col != 0)
        || end - point.x() < m_resizeCaptureRange;
}

int CGridCtrl::GetScrollPosition(int bar, bool track) const
{
    const QScrollBar *scrollBar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    // During a drag the slider position is already the new one while value() can still be the old
    // one.
    return track ? scrollBar->sliderPosition() : scrollBar->value();
}

void CGridCtrl::SetScrollPosition(int bar, int position, bool redraw)
{
    m_topLeftCell = CellId();
    QScrollBar *scrollBar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    // setValue clamps to the bar's range, so callers may pass a position beyond the last page and
    // must read it back to learn where the bar ended up.
    scrollBar->setValue(position);
    if (redraw)
        scrollBar->update();
}

void CGridCtrl::ShowScrollBars(int bar, bool show)
{
    if ((bar == SB_HORZ || bar == SB_BOTH) && IsHorzScrollBarShown() != show) {
        // Bit 1 stands for the horizontal bar and bit 2 for the vertical. Flipping is correct only
        // because the condition has just found the bar in the opposite state.
        m_scrollBarsShown ^= 1;
        setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    if ((bar == SB_VERT || bar == SB_BOTH) && IsVertScrollBarShown() != show) {
        m_scrollBarsShown ^= 2;
        setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

void CGridCtrl::UpdateScrollBars()
{
    m_topLeftCell = CellId();
    if (!m_allowDraw)
        return;
    GridRect rect = GetClientRect();
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    // GetClientRect has already taken off the bars now shown. Their sizes are added back so that
    // the decision starts from the full area, whatever was shown before.
    if (IsVertScrollBarShown())
        rect.right += barWidth;
    if (IsHorzScrollBarShown())
        rect.bottom += barHeight;
    rect.left += GetFixedColumnsWidth();
    rect.top += GetFixedRowsHeight();
    // The fixed cells fill the whole window, which leaves no room to scroll in.
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        ShowScrollBars(SB_BOTH, false);
        m_hScrollMax = m_vScrollMax = 0;
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }

    int visibleWidth = rect.Width();
    int visibleHeight = rect.Height();
    const int virtualWidth = GetTotalWidth() - GetFixedColumnsWidth();
    const int virtualHeight = GetTotalHeight() - GetFixedRowsHeight();
    // A bar takes room from the other direction and can make the second bar necessary. With an
    // area of 200 by 100, bars 16 thick and content of 190 by 150, the vertical bar cuts the width
    // to 184, which is less than 190, so the horizontal bar appears too and cuts the height to 84.
    if (visibleHeight < virtualHeight)
        visibleWidth -= barWidth;
    if (visibleWidth < virtualWidth)
        visibleHeight -= barHeight;

    if (visibleHeight < virtualHeight) {
        ShowScrollBars(SB_VERT, true);
        m_vScrollMax = virtualHeight - 1;
    } else {
        ShowScrollBars(SB_VERT, false);
        m_vScrollMax = 0;
    }
    if (visibleWidth < virtualWidth) {
        ShowScrollBars(SB_HORZ, true);
        m_hScrollMax = virtualWidth - 1;
    } else {
        ShowScrollBars(SB_HORZ, false);
        m_hScrollMax = 0;
    }

    // A bar's last position shows its last page: the range ends one page before the maximum.
    QScrollBar *horizontal = horizontalScrollBar();
    // With content 190 wide and 184 visible, m_hScrollMax is 189 and the range ends at 189 - 184 +
    // 1 = 6, exactly the hidden part. A maximum of 0 means that there is nothing to scroll.
    horizontal->setRange(0, m_hScrollMax ? std::max(0, m_hScrollMax - visibleWidth + 1) : 0);
    horizontal->setPageStep(std::max(1, m_hScrollMax ? visibleWidth : 0));
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, m_vScrollMax ? std::max(0, m_vScrollMax - visibleHeight + 1) : 0);
    vertical->setPageStep(std::max(1, m_vScrollMax ? visibleHeight : 0));
    // Changing bars and ranges can move the position or lead to a call that counts the top-left
    // cell midway, so it is dropped once more.
    m_topLeftCell = CellId();
}

void CGridCtrl::ConnectScrollBars()
{
    // Qt emits actionTriggered after moving the slider position but before changing the value,
    // which is what lets OnScrollBarAction replace the step.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_VERT, action); });
}

// The bars step by whole rows and columns: the step the bar proposes is taken back and the
// grid's own scroll request runs instead.
void CGridCtrl::OnScrollBarAction(int bar, int action)
{
    QScrollBar *scrollBar = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    int code = SB_ENDSCROLL;
    switch (action) {
    // The vertical names serve both bars: in the Win32 numbering SB_LINEDOWN equals SB_LINERIGHT,
    // SB_TOP equals SB_LEFT and so on, so the cases in OnHScroll match them.
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    // Once the signal returns, Qt sets the value from the slider position, so a proposed step left
    // there would still take effect. A drag keeps its position because the scroll handlers read
    // it.
    if (code != SB_THUMBTRACK)
        scrollBar->setSliderPosition(scrollBar->value());
    if (bar == SB_HORZ)
        OnHScroll(code);
    else
        OnVScroll(code);
}

void CGridCtrl::OnHScroll(int code)
{
    // The editor was placed for the old scroll position and would otherwise stay over a different
    // cell.
    EndEditing();
    HideTitleTip();
    const int position = GetScrollPosition(SB_HORZ);
    const CellId topLeft = GetTopLeftScrolledCell();
    const GridRect client = GetClientRect();
    const int fixedWidth = GetFixedColumnsWidth();
    // Fixed columns stay put in a horizontal scroll and are left out, while the fixed rows are
    // included because their cells move along with the columns.
    const QRect repaintArea(fixedWidth, 0, client.Width() - fixedWidth, client.Height());

    switch (code) {
    case SB_LINERIGHT:
        if (position < m_hScrollMax) {
            int col = topLeft.col;
            // Hidden columns would give a step of 0. With widths 0, 0 and 70 from the top-left
            // column on, the step is 70.
            while (col < m_colCount - 1 && GetColumnWidth(col) == 0)
                col++;
            SetScrollPosition(SB_HORZ, position + std::max(0, GetColumnWidth(col)));
            // The bar's range ends before m_hScrollMax, so the check above still passes on the
            // last page. The clamped position then has not moved and nothing needs repainting.
            if (GetScrollPosition(SB_HORZ) == position)
                return;
            viewport()->update(repaintArea);
        }
        break;
    case SB_LINELEFT:
        if (position > 0 && topLeft.col > m_fixedColCount) {
            // The step back is the width of the nearest shown column left of the view: with
            // scrolling widths 50 and 80 and position 130, it goes to 50.
            int col = topLeft.col - 1;
            while (col > m_fixedColCount && GetColumnWidth(col) == 0)
                col--;
            SetScrollPosition(SB_HORZ, std::max(0, position - GetColumnWidth(col)));
            viewport()->update(repaintArea);
        }
        break;
    case SB_PAGERIGHT:
        if (position < m_hScrollMax) {
            const int offset = client.Width() - fixedWidth;
            // A page is measured in pixels and may end inside a column. GetTopLeftScrolledCell
            // then starts the view at the next whole one.
            SetScrollPosition(SB_HORZ, std::min(m_hScrollMax, position + offset));
            viewport()->update(repaintArea);
        }
        break;
    case SB_PAGELEFT:
        if (position > 0) {
            const int offset = client.Width() - fixedWidth;
            SetScrollPosition(SB_HORZ, std::max(0, position - offset));
            viewport()->update(repaintArea);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetScrollPosition(SB_HORZ, GetScrollPosition(SB_HORZ, true));
        // Cells are placed from the top-left cell and not from the pixel position, so a drag
        // within one column changes nothing on screen.
        if (GetTopLeftScrolledCell() != topLeft)
            viewport()->update(repaintArea);
        break;
    case SB_LEFT:
        if (position > 0) {
            SetScrollPosition(SB_HORZ, 0);
            Refresh();
        }
        break;
    case SB_RIGHT:
        if (position < m_hScrollMax) {
            // This lies beyond the end of the range, and setValue brings it back to the last page.
            SetScrollPosition(SB_HORZ, m_hScrollMax);
            Refresh();
        }
        break;
    default:
        break;
    }
}

void CGridCtrl::OnVScroll(int code)
{
    EndEditing();
    HideTitleTip();
    const int position = GetScrollPosition(SB_VERT);
    const CellId topLeft = GetTopLeftScrolledCell();
    const GridRect client = GetClientRect();
    const int fixedHeight = GetFixedRowsHeight();
    // Here the fixed rows stay put, and the fixed columns move with the rows.
    const QRect repaintArea(0, fixedHeight, client.Width(), client.Height() - fixedHeight);

    switch (code) {
    case SB_LINEDOWN:
        if (position < m_vScrollMax) {
            int row = topLeft.row;
            while (row < m_rowCount - 1 && GetRowHeight(row) == 0)
                row++;
            SetScrollPosition(SB_VERT, position + std::max(0, GetRowHeight(row)));
            if (GetScrollPosition(SB_VERT) == position)
                return;
            // topLeft is a copy taken before the move, so it still names the old top row after
            // SetScrollPosition has dropped the kept cell.
            ShowRowsScrolledFrom(topLeft.row);
        }
        break;
    case SB_LINEUP:
        if (position > 0 && topLeft.row > m_fixedRowCount) {
            int row = topLeft.row - 1;
            while (row > m_fixedRowCount && GetRowHeight(row) == 0)
                row--;
            SetScrollPosition(SB_VERT, std::max(0, position - GetRowHeight(row)));
            ShowRowsScrolledFrom(topLeft.row);
        }
        break;
    case SB_PAGEDOWN:
        // As with lines, the bar may already be at the end of its range here; the clamped move
        // then only costs a repaint.
        if (position < m_vScrollMax) {
            const int offset = client.Height() - fixedHeight;
            SetScrollPosition(SB_VERT, std::min(m_vScrollMax, position + offset));
            viewport()->update(repaintArea);
        }
        break;
    case SB_PAGEUP:
        if (position > 0) {
            const int offset = client.Height() - fixedHeight;
            SetScrollPosition(SB_VERT, std::max(0, position - offset));
            viewport()->update(repaintArea);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetScrollPosition(SB_VERT, GetScrollPosition(SB_VERT, true));
        if (GetTopLeftScrolledCell() != topLeft)
            ShowRowsScrolledFrom(topLeft.row);
        break;
    case SB_TOP:
        if (position > 0) {
            SetScrollPosition(SB_VERT, 0);
            Refresh();
        }
        break;
    case SB_BOTTOM:
        if (position < m_vScrollMax) {
            SetScrollPosition(SB_VERT, m_vScrollMax);
            Refresh();
        }
        break;
    default:
        break;
    }
}

// Call this after the scroll position has changed, with the top row from before. It moves the
// pixels already drawn where it can, so that only the uncovered strip has to be painted.
void CGridCtrl::ShowRowsScrolledFrom(int topBefore)
{
    const int topNow = GetTopLeftScrolledCell().row;
    const GridRect client = GetClientRect();
    const int fixedHeight = GetFixedRowsHeight();
    const QRect area(0, fixedHeight, client.Width(), client.Height() - fixedHeight);
    // A row below the top moves up by the heights of the rows that left the top (or down by
    // those that came in).
    const long long shift = topNow >= topBefore ? -m_rowHeights.Sum(size_t(topBefore), size_t(topNow))
                                                : m_rowHeights.Sum(size_t(topNow), size_t(topBefore));
    if (shift == 0 || area.isEmpty())
        return;
    // A shift of the full height or more leaves no drawn row to reuse. With drawing switched off,
    // the area is likewise queued for a repaint instead of being moved.
    if (std::llabs(shift) >= area.height() || !m_allowDraw) {
        viewport()->update(area);
        return;
    }
    viewport()->scroll(0, static_cast<int>(shift), area);
}

// The base class would update the whole viewport here each time a bar moves. Leaving its call out
// keeps the pixel move in ShowRowsScrolledFrom worthwhile.
void CGridCtrl::scrollContentsBy(int, int)
{
    // The grid repaints what a scroll uncovers itself; a bar moved by its range alone only
    // makes the top-left cell count again.
    m_topLeftCell = CellId();
}
