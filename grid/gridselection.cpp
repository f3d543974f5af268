// The focus cell and the selection: cells, whole rows, whole columns or everything.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

// Tracks the focus cell and the selection, and redraws the cells whose look changes.
// ExtendSelection picks a method by m_mouseMode; SelectColumnsTo, SelectRowsTo and SelectBlockTo
// build a rectangle from m_selectionStartCell and the given cell, and SelectCells applies it.
// SetCellSelected hides where a selected cell is recorded: in m_selectedCells for a virtual grid,
// in the cell's GIS_SELECTED flag otherwise. Focus and selection stay out of the fixed rows and
// columns, and -1 stands for no row or column. While m_enableSelection is false SelectCells does
// nothing, so the selection must be cleared while it is still true.
CellId CGridCtrl::SetFocusCell(int row, int col)
{
    const CellId old = m_focusCell;
    if (CellId(row, col) == old)
        return old;
    // A target in the headings moves to the first row or column after them: with 2 fixed rows, row
    // 0 becomes row 2. -1 is let through, since it takes the focus away.
    if (row != -1 && row < m_fixedRowCount)
        row = m_fixedRowCount;
    if (col != -1 && col < m_fixedColCount)
        col = m_fixedColCount;
    m_focusCell = CellId(row, col);

    // The old cell is cleared before the new one is marked. After the shift above both can be the
    // same cell, and in the other order it would end up without GIS_FOCUSED.
    if (IsValid(old)) {
        if (!m_virtualMode)
            SetItemState(old.row, old.col, GetItemState(old.row, old.col) & ~GIS_FOCUSED);
        RedrawCell(old.row, old.col);
        // Only headings that change are redrawn: a move within one row leaves the row's heading
        // alone and redraws the two column headings.
        if (m_trackFocusCell) {
            if (old.col != col)
                RedrawHeadingsOf(-1, old.col);
            if (old.row != row)
                RedrawHeadingsOf(old.row, -1);
        }
    }
    if (IsValid(m_focusCell)) {
        if (!m_virtualMode)
            SetItemState(row, col, GetItemState(row, col) | GIS_FOCUSED);
        RedrawCell(row, col);
        if (m_trackFocusCell) {
            if (old.col != col)
                RedrawHeadingsOf(-1, col);
            if (old.row != row)
                RedrawHeadingsOf(row, -1);
        }
    }
    return old;
}

// Redraws the headings of a row (its fixed-column cells) and of a column (its fixed-row
// cells), so that those of the focus row and column show it; -1 leaves one out.
void CGridCtrl::RedrawHeadingsOf(int row, int col)
{
    if (col >= 0) {
        for (int fixedRow = 0; fixedRow < m_fixedRowCount; fixedRow++)
            RedrawCell(fixedRow, col);
    }
    if (row >= 0) {
        for (int fixedCol = 0; fixedCol < m_fixedColCount; fixedCol++)
            RedrawCell(row, fixedCol);
    }
}

// Records the state only; redrawing is left to the caller. A virtual grid has no flag per cell, so
// there the entry under SelectionKey is the selection itself and deselecting means erasing it.
void CGridCtrl::SetCellSelected(int row, int col, bool selected)
{
    if (m_virtualMode) {
        if (selected)
            m_selectedCells[SelectionKey(row, col)] = CellId(row, col);
        else
            m_selectedCells.erase(SelectionKey(row, col));
        return;
    }
    const unsigned state = GetItemState(row, col);
    SetItemState(row, col, selected ? state | GIS_SELECTED : state & ~GIS_SELECTED);
}

void CGridCtrl::SetSelectedRange(const CellRange &range, bool forceRepaint, bool selectCells)
{
    SelectCells(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(),
                forceRepaint, selectCells);
}

// Selecting replaces the current selection by the rectangle, plus m_prevSelectedCells if the grid
// allows it. With selectCells false nothing else is cleared: only the cells of the rectangle are
// deselected. All four bounds at -1 clear the selection and select nothing.
void CGridCtrl::SelectCells(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint,
                            bool selectCells)
{
    if (!m_enableSelection)
        return;
    const CellRange visible = GetVisibleCellRange();
    // Bounds inside the headings move to the first normal row or column, so with 1 fixed row the
    // rows 0 to 4 become 1 to 4. Negative bounds stay as they are, because they mean an empty
    // selection.
    if (minRow >= 0 && minRow < m_fixedRowCount)
        minRow = m_fixedRowCount;
    if (maxRow >= 0 && maxRow < m_fixedRowCount)
        maxRow = m_fixedRowCount;
    if (minCol >= 0 && minCol < m_fixedColCount)
        minCol = m_fixedColCount;
    if (maxCol >= 0 && maxCol < m_fixedColCount)
        maxCol = m_fixedColCount;
    const CellRange range(minRow, minCol, maxRow, maxCol);

    if (selectCells) {
        // The loop walks a copy, because both it and SetCellSelected erase from m_selectedCells,
        // which would invalidate the iterator in use.
        const auto previous = m_selectedCells;
        for (const auto &[key, cell] : previous) {
            // The grid may have shrunk since the cell was selected; then there is no cell left to
            // change and only the entry goes.
            if (!IsValid(cell)) {
                m_selectedCells.erase(key);
                continue;
            }
            SetCellSelected(cell.row, cell.col, false);
            m_selectedCells.erase(key);
            // Cells that are also in the new range are not redrawn here, since the loop over the
            // range selects and redraws them again.
            if (!range.InRange(cell) && visible.InRange(cell))
                RedrawCell(cell.row, cell.col);
        }
    }

    // Brings back the cells kept from an earlier selection, so that the new rectangle adds to
    // them. It is skipped when the selection is being cleared and in a list that allows one row
    // only.
    if (selectCells && minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0
        && !IsSingleRowListMode()) {
        for (const auto &[key, cell] : m_prevSelectedCells) {
            if (!IsValid(cell))
                continue;
            SetCellSelected(cell.row, cell.col, true);
            if (visible.InRange(cell))
                RedrawCell(cell.row, cell.col);
        }
    }

    if (range.IsValid() && IsValidRange(range)) {
        for (int row = minRow; row <= maxRow; row++) {
            for (int col = minCol; col <= maxCol; col++) {
                // Cells already in the wanted state are skipped, which saves redrawing those just
                // brought back from m_prevSelectedCells.
                if (IsCellSelected(row, col) == selectCells)
                    continue;
                SetCellSelected(row, col, selectCells);
                if (visible.InRange(row, col))
                    RedrawCell(row, col);
            }
        }
    }
    if (forceRepaint)
        viewport()->update();
}

void CGridCtrl::SelectAll()
{
    if (!m_enableSelection)
        return;
    SelectCells(m_fixedRowCount, m_fixedColCount, m_rowCount - 1, m_colCount - 1);
}

// Selects whole columns between the start cell's column and this one, in either direction: from
// column 5 to column 2 gives 2 to 5. With m_singleColSelection the start cell is ignored and only
// this column is taken.
void CGridCtrl::SelectColumnsTo(const CellId &cell, bool forceRepaint, bool selectCells)
{
    if (!m_enableSelection || !IsValid(cell) || cell.col < m_fixedColCount)
        return;
    if (m_singleColSelection)
        SelectCells(m_fixedRowCount, cell.col, m_rowCount - 1, cell.col, forceRepaint, selectCells);
    else
        SelectCells(m_fixedRowCount, std::min(m_selectionStartCell.col, cell.col), m_rowCount - 1,
                    std::max(m_selectionStartCell.col, cell.col), forceRepaint, selectCells);
}

void CGridCtrl::SelectRowsTo(const CellId &cell, bool forceRepaint, bool selectCells)
{
    if (!m_enableSelection || !IsValid(cell) || cell.row < m_fixedRowCount)
        return;
    // The limit to one row holds in list mode only; outside it m_singleRowSelection does not stop
    // a range of rows.
    if (m_singleRowSelection && m_listMode)
        SelectCells(cell.row, m_fixedColCount, cell.row, m_colCount - 1, forceRepaint, selectCells);
    else
        SelectCells(std::min(m_selectionStartCell.row, cell.row), m_fixedColCount,
                    std::max(m_selectionStartCell.row, cell.row), m_colCount - 1, forceRepaint,
                    selectCells);
}

void CGridCtrl::SelectBlockTo(const CellId &cell, bool forceRepaint, bool selectCells)
{
    if (!m_enableSelection || !IsValid(cell) || cell.row < m_fixedRowCount
        || cell.col < m_fixedColCount)
        return;
    SelectCells(std::min(m_selectionStartCell.row, cell.row),
                std::min(m_selectionStartCell.col, cell.col),
                std::max(m_selectionStartCell.row, cell.row),
                std::max(m_selectionStartCell.col, cell.col), forceRepaint, selectCells);
}

void CGridCtrl::ExtendSelection(const CellId &cell)
{
    if (!m_enableSelection)
        return;
    switch (m_mouseMode) {
    case GMM_SELECT_ALL:
        SelectAll();
        break;
    case GMM_SELECT_COLUMNS:
        SelectColumnsTo(cell);
        break;
    case GMM_SELECT_ROWS:
        SelectRowsTo(cell);
        break;
    case GMM_SELECT_CELLS:
        SelectBlockTo(cell);
        break;
    default:
        break;
    }
}

void CGridCtrl::ResetSelectedRange()
{
    // Forgets the kept cells too, or a later SelectCells would select them again.
    m_prevSelectedCells.clear();
    SelectCells(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

void CGridCtrl::EnableSelection(bool enable)
{
    // Resets on both sides of the switch because SelectCells returns at once while selection is
    // off. The first call clears the selection when it is being turned off, the second when it is
    // being turned on.
    ResetSelectedRange();
    m_enableSelection = enable;
    ResetSelectedRange();
}

CellRange CGridCtrl::GetSelectedCellRange() const
{
    // Starts inside out, with the minimum past the last cell and the maximum at -1, so the first
    // cell sets all four bounds. Cells (2,5) and (4,1) give rows 2 to 4 and columns 1 to 5, though
    // cells between them may not be selected. With no entries the inverted range is returned as it
    // is.
    CellRange range(m_rowCount, m_colCount, -1, -1);
    for (const auto &[key, cell] : m_selectedCells) {
        range.SetMinRow(std::min(range.GetMinRow(), cell.row));
        range.SetMinCol(std::min(range.GetMinCol(), cell.col));
        range.SetMaxRow(std::max(range.GetMaxRow(), cell.row));
        range.SetMaxCol(std::max(range.GetMaxCol(), cell.col));
    }
    return range;
}

// The state flags of the search, and its directions.
enum : unsigned {
    FIND_ABOVE = 0x100,
    FIND_BELOW = 0x200,
    FIND_TOLEFT = 0x400,
    FIND_TORIGHT = 0x800
};
