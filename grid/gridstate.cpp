// Questions about a cell's state, the modified flags, invalidation and scrolling a cell into
// view.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include <QApplication>
#include <QPointer>

// Answers questions about single cells, keeps the modified flags, and repaints or scrolls so that
// a cell is seen. IsCellOnScreen walks the sizes from the window's edge and serves as the filter
// for InvalidateCell. Repainting and scrolling into view do nothing while m_allowDraw is false. In
// a virtual grid the selection is looked up in m_selectedCells and modified flags are not kept per
// cell.
bool CGridCtrl::IsCellFixed(int row, int col) const
{
    return row < m_fixedRowCount || col < m_fixedColCount;
}

// Both must agree: the grid as a whole is editable and the cell does not carry GIS_READONLY.
bool CGridCtrl::IsCellEditable(int row, int col) const
{
    return m_editable && !(GetItemState(row, col) & GIS_READONLY);
}

bool CGridCtrl::IsCellSelected(int row, int col) const
{
    if (!m_enableSelection)
        return false;
    // A virtual grid shares one cell object among its cells, so a flag in it could not tell them
    // apart; the map filled by SetCellSelected answers instead.
    if (m_virtualMode)
        return m_selectedCells.count(SelectionKey(row, col)) != 0;
    const CGridCellBase *cell = GetCell(row, col);
    return cell && (cell->GetState() & GIS_SELECTED);
}

// A cell that is only partly in the window counts as on screen, as only its left and top edges are
// compared with the client area.
bool CGridCtrl::IsCellOnScreen(int row, int col) const
{
    const GridRect client = GetClientRect();
    const CellId topLeft = GetTopLeftScrolledCell();
    if (row >= m_fixedRowCount && row < topLeft.row)
        return false;
    if (col >= m_fixedColCount && col < topLeft.col)
        return false;
    // Must come before the loops below, which use the row and column as indexes into the sizes.
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_colCount)
        return false;

    // x is the left edge of column i: first the fixed columns, then those from the scrolled top
    // left cell on. With a client width of 300, one fixed column of 50 and others of 100 scrolled
    // to column 1, column 3 starts at 250 and is on screen, while column 4 starts at 350 and is
    // not.
    int x = 0;
    for (int i = 0; i < m_fixedColCount && i <= col; i++) {
        if (x >= client.right)
            return false;
        x += m_colWidths[size_t(i)];
    }
    if (col >= m_fixedColCount) {
        for (int i = topLeft.col; i <= col; i++) {
            if (x >= client.right)
                return false;
            x += m_colWidths[size_t(i)];
        }
    }
    int y = 0;
    for (int i = 0; i < m_fixedRowCount && i <= row; i++) {
        if (y >= client.bottom)
            return false;
        y += m_rowHeights[size_t(i)];
    }
    if (row >= m_fixedRowCount) {
        for (int i = topLeft.row; i <= row; i++) {
            if (y >= client.bottom)
                return false;
            y += m_rowHeights[size_t(i)];
        }
    }
    return true;
}

bool CGridCtrl::InvalidateCell(int row, int col)
{
    if (!m_allowDraw || !IsValid(row, col) || !IsCellOnScreen(row, col))
        return false;
    GridRect rect;
    if (!GetCellRectangle(row, col, rect))
        return false;
    // One pixel more on the right and at the bottom, so that the strip along the cell's edge is
    // repainted with it.
    rect.right++;
    rect.bottom++;
    viewport()->update(rect.ToQRect());
    return true;
}

void CGridCtrl::Refresh()
{
    if (m_allowDraw)
        viewport()->update();
}

void CGridCtrl::SetGridLines(int whichLines)
{
    m_gridLines = whichLines;
    Refresh();
}

// Changing the mode also drops the selection, the focus cell, the sort column and the selecting of
// rows by their heading, so nothing of these carries over.
void CGridCtrl::SetListMode(bool listMode)
{
    ResetSelectedRange();
    SetSortColumn(-1);
    m_listMode = listMode;
    SetHeadingSelectsRow(false);
    Refresh();
}

// With both a row and a column it concerns one cell, otherwise the whole grid. In a virtual grid a
// call for one cell leaves the flags untouched.
void CGridCtrl::SetModified(bool modified, int row, int col)
{
    // A change in the sort column, or one with no column given, can upset the order of the rows,
    // so the grid no longer counts as sorted.
    if (col < 0 || col == m_sortColumn)
        SetSortColumn(-1);
    if (row >= 0 && col >= 0) {
        if (CGridCellBase *cell = m_virtualMode ? nullptr : GetCell(row, col)) {
            if (modified) {
                cell->SetState(cell->GetState() | GIS_MODIFIED);
                m_modified = true;
            } else {
                // Clearing one cell leaves m_modified set, since other cells may still be
                // modified.
                cell->SetState(cell->GetState() & ~GIS_MODIFIED);
            }
        }
        return;
    }
    m_modified = modified;
    // Clearing the whole grid also clears each cell's flag; setting it marks only the grid, not
    // its cells.
    if (!m_modified && !m_virtualMode) {
        for (const CellRow &cells : m_rows) {
            for (CGridCellBase *cell : cells) {
                if (cell)
                    cell->SetState(cell->GetState() & ~GIS_MODIFIED);
            }
        }
    }
}

bool CGridCtrl::GetModified(int row, int col) const
{
    if (row < 0 || col < 0)
        return m_modified;
    return (GetItemState(row, col) & GIS_MODIFIED) != 0;
}

QPoint CGridCtrl::PointInCell(int row, int col, QPoint point) const
{
    QPoint origin;
    if (!GetCellTopLeft(row, col, origin))
        return QPoint(0, 0);
    return point - origin;
}

void CGridCtrl::EnsureVisible(int row, int col, bool byLines)
{
    if (!m_allowDraw)
        return;
    // Scrolling can take the focus from its widget, so it is given back at the end. The QPointer
    // turns null if the widget is destroyed meanwhile.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const CellRange visible = GetVisibleCellRange();

    if (byLines) {
        // One step for each shown column past the visible ones: with columns 3 to 7 visible,
        // column 9 takes two steps. Hidden columns have no width to scroll over and are not
        // counted.
        for (int i = visible.GetMaxCol() + 1; i <= col; i++) {
            if (GetColumnWidth(i) > 0)
                OnHScroll(SB_LINERIGHT);
        }
        for (int i = visible.GetMinCol() - 1; i >= col && i >= m_fixedColCount; i--) {
            if (GetColumnWidth(i) > 0)
                OnHScroll(SB_LINELEFT);
        }
        for (int i = visible.GetMaxRow() + 1; i <= row; i++) {
            if (GetRowHeight(i) > 0)
                OnVScroll(SB_LINEDOWN);
        }
        for (int i = visible.GetMinRow() - 1; i >= row && i >= m_fixedRowCount; i--) {
            if (GetRowHeight(i) > 0)
                OnVScroll(SB_LINEUP);
        }
    } else if (row >= m_fixedRowCount && (row > visible.GetMaxRow() || row < visible.GetMinRow())) {
        // Jumps to the row in one move. With rows 5 to 14 visible, heights of 20 and a position of
        // 80, row 17 adds rows 15 to 17 and gives 140, while row 2 takes off rows 2 to 4 and gives
        // 20.
        int position = GetScrollPosition(SB_VERT);
        if (row > visible.GetMaxRow())
            position += static_cast<int>(m_rowHeights.Sum(size_t(visible.GetMaxRow() + 1), size_t(row + 1)));
        else
            position -= static_cast<int>(m_rowHeights.Sum(size_t(row), size_t(visible.GetMinRow())));
        // Read before the position changes, because ShowRowsScrolledFrom needs the row that was on
        // top until now.
        const int topBefore = GetTopLeftScrolledCell().row;
        SetScrollPosition(SB_VERT, std::max(0, position));
        ShowRowsScrolledFrom(topBefore);
    }

    const GridRect client = GetClientRect();
    GridRect rect;
    // Brings a cell cut off at the right fully into view. It stops when the cell reaches the fixed
    // columns, as a cell wider than the window would never fit, and when a step no longer moves
    // the scroll bar, without which the loop might not end.
    while (GetCellRectangle(row, col, rect) && rect.right > client.right
           && rect.left > GetFixedColumnsWidth()) {
        const int before = GetScrollPosition(SB_HORZ);
        OnHScroll(SB_LINERIGHT);
        if (GetScrollPosition(SB_HORZ) == before)
            break;
    }
    while (GetCellRectangle(row, col, rect) && rect.bottom > client.bottom
           && rect.top > GetFixedRowsHeight()) {
        const int before = GetScrollPosition(SB_VERT);
        OnVScroll(SB_LINEDOWN);
        if (GetScrollPosition(SB_VERT) == before)
            break;
    }
    if (focus)
        focus->setFocus();
}
