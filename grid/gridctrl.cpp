/*
 * Keeps the grid's storage: the counts, the row and column sizes and a table of cell pointers that
 * the grid owns. The count setters make cells through CreateCell, remove them through DestroyCell,
 * and keep the fixed flags, the focus and the selection in step. GetCell first asks IsValid, which
 * knows only the counts, so cells are taken down while the old count still stands. In virtual mode
 * the table is left alone and GetCell fills one shared cell instead.
 */
#include "grid/gridctrl.h"

#include "grid/gridcell.h"
#include "grid/gridtitletip.h"

#include <QApplication>
#include <QScrollBar>

#include <new>

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols, QWidget *parent)
    : QAbstractScrollArea(parent),
      m_defaultCellClass(CellClassOf<CGridCell>()),
      m_virtualCell(std::make_unique<CGridCell>())
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt does not clear the viewport before a paint, so the drawing has to cover it fully.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves are reported without a pressed button too.
    viewport()->setMouseTracking(true);

    m_windowTextColor = GetSystemColor(SystemColor::WindowText);
    m_windowColor = GetSystemColor(SystemColor::Window);
    m_faceColor = GetSystemColor(SystemColor::ButtonFace);
    m_shadowColor = GetSystemColor(SystemColor::ButtonShadow);
    m_gridBkColor = m_shadowColor;
    m_wheelScrollLines = qApp ? QApplication::wheelScrollLines() : 3;

    // The default cells come before the counts, because new rows and columns take their sizes from
    // them and new cells their format.
    SetupDefaultCells();
    SetGridBkColor(m_shadowColor);
    SetRowCount(nRows);
    SetColumnCount(nCols);
    // The totals are set first, so these calls mark cells that exist; a fixed count above the
    // total raises the total.
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
    SetTitleTipTextColor(CLR_DEFAULT);
    SetTitleTipBackColor(CLR_DEFAULT);
    m_selectedCells.clear();
    m_prevSelectedCells.clear();
    SetShadedPrinting(true);

    ConnectScrollBars();
}

CGridCtrl::~CGridCtrl()
{
    // Virtual calls made from a destructor stop at this class, so a derived DestroyCell does not
    // run from here.
    DeleteAllItems();
}

void CGridCtrl::SetupDefaultCells()
{
    for (CGridDefaultCell *cell :
         {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        cell->SetGrid(this);
        cell->SetTextColor(m_windowTextColor);
        cell->SetBackColor(cell == &m_cellDefault ? m_windowColor : m_faceColor);
    }
}

CGridDefaultCell *CGridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol) const
{
    // A const grid still hands out its default cells for change, which is how SetUpWhiteTable sets
    // a colour.
    auto *self = const_cast<CGridCtrl *>(this);
    if (fixedRow && fixedCol)
        return &self->m_cellFixedRowColDef;
    if (fixedRow)
        return &self->m_cellFixedRowDef;
    if (fixedCol)
        return &self->m_cellFixedColDef;
    return &self->m_cellDefault;
}

// Null comes back when there is no cell class or its create function gives nothing. The count
// setters store that null, so GetCell can answer null even for a valid index.
CGridCellBase *CGridCtrl::CreateCell(int row, int col)
{
    if (!m_defaultCellClass || !m_defaultCellClass->create)
        return nullptr;
    CGridCellBase *cell = m_defaultCellClass->create();
    if (!cell)
        return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(row, col);
    unsigned state = cell->GetState();
    // With one fixed row and one fixed column, cell (0, 0) gets all three flags, while (0, 3) gets
    // GIS_FIXED and GIS_FIXEDROW only.
    if (col < m_fixedColCount)
        state |= GIS_FIXED | GIS_FIXEDCOL;
    if (row < m_fixedRowCount)
        state |= GIS_FIXED | GIS_FIXEDROW;
    cell->SetState(state);
    cell->SetFormat(cell->GetDefaultCell()->GetFormat());
    return cell;
}

// Indexes m_rows without a check, so callers keep it out of virtual mode and within the stored
// rows. The slot is set to null, so GetCell cannot hand out the deleted cell.
void CGridCtrl::DestroyCell(int row, int col)
{
    SetItemState(row, col, 0);
    CGridCellBase *&cell = m_rows[row][col];
    delete cell;
    cell = nullptr;
}

// False means a negative count or too little memory. In the second case the grid keeps the rows it
// could complete.
bool CGridCtrl::SetRowCount(int nRows)
{
    if (nRows == m_rowCount)
        return true;
    if (nRows < 0)
        return false;
    // The remembered corner may lie in a row that goes, so it is forgotten.
    m_topLeftCell = CellId();
    if (nRows < m_fixedRowCount)
        m_fixedRowCount = nRows;
    // The focus leaves its cell while that cell still exists.
    if (m_focusCell.row >= nRows)
        SetFocusCell(-1, -1);

    bool result = true;
    const int oldRows = m_rowCount;
    if (nRows < oldRows) {
        // Whatever was selected in the rows that go leaves the selection with them.
        if (!m_virtualMode) {
            // m_rowCount still has its old value here, so GetCell can reach the cells being
            // removed.
            for (int row = nRows; row < oldRows; row++) {
                for (int col = 0; col < m_colCount; col++)
                    DestroyCell(row, col);
            }
            m_rows.resize(size_t(nRows));
        }
        for (auto it = m_selectedCells.begin(); it != m_selectedCells.end();) {
            // erase returns the next entry, so the loop steps on by itself only when it keeps one.
            // Going from 10 to 6 rows drops the entries of rows 6 to 9.
            it = it->second.row >= nRows ? m_selectedCells.erase(it) : std::next(it);
        }
        for (auto it = m_prevSelectedCells.begin(); it != m_prevSelectedCells.end();) {
            it = it->second.row >= nRows ? m_prevSelectedCells.erase(it) : std::next(it);
        }
        m_rowCount = nRows;
    }
    try {
        m_rowHeights.Resize(size_t(nRows), m_cellDefault.GetHeight());
        if (m_virtualMode) {
            m_rowCount = nRows;
        } else {
            m_rows.reserve(size_t(nRows));
            for (int row = m_rowCount; row < nRows; row++) {
                m_rows.emplace_back(size_t(m_colCount), nullptr);
                for (int col = 0; col < m_colCount; col++)
                    m_rows.back()[size_t(col)] = CreateCell(row, col);
                // The count rises only after a row has all its cells. If memory runs out in row 7
                // while growing from 5 to 8, m_rowCount stays at 7 and the heights are cut back to
                // match.
                m_rowCount++;
            }
        }
    } catch (const std::bad_alloc &) {
        m_rowHeights.Resize(size_t(m_rowCount));
        result = false;
    }

    SetModified();
    UpdateScrollBars();
    Refresh();
    return result;
}

bool CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols == m_colCount)
        return true;
    if (nCols < 0)
        return false;
    m_topLeftCell = CellId();
    if (nCols < m_fixedColCount)
        m_fixedColCount = nCols;
    if (m_focusCell.col >= nCols)
        SetFocusCell(-1, -1);

    bool result = true;
    const int oldCols = m_colCount;
    if (nCols < oldCols) {
        if (!m_virtualMode) {
            // The rows hold plain pointers, so the cells must be deleted before the resize below
            // drops their slots.
            for (int row = 0; row < m_rowCount; row++) {
                for (int col = nCols; col < oldCols; col++)
                    DestroyCell(row, col);
            }
        }
        for (auto it = m_selectedCells.begin(); it != m_selectedCells.end();) {
            it = it->second.col >= nCols ? m_selectedCells.erase(it) : std::next(it);
        }
        for (auto it = m_prevSelectedCells.begin(); it != m_prevSelectedCells.end();) {
            it = it->second.col >= nCols ? m_prevSelectedCells.erase(it) : std::next(it);
        }
    }
    try {
        m_colWidths.resize(size_t(nCols));
        if (!m_virtualMode) {
            for (CellRow &cells : m_rows)
                cells.resize(size_t(nCols), nullptr);
        }
        for (int col = oldCols; col < nCols; col++) {
            // A new column takes its width from the default cell of the fixed columns, whether it
            // is fixed or not.
            m_colWidths[size_t(col)] = m_cellFixedColDef.GetWidth();
            if (!m_virtualMode) {
                for (int row = 0; row < m_rowCount; row++)
                    m_rows[size_t(row)][size_t(col)] = CreateCell(row, col);
            }
        }
    } catch (const std::bad_alloc &) {
        result = false;
    }
    m_colCount = nCols;

    SetModified();
    UpdateScrollBars();
    Refresh();
    return result;
}

// Moves the border between headings and scrolling rows by changing flags on existing cells; no
// cell is replaced.
bool CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows == m_fixedRowCount)
        return true;
    if (nFixedRows < 0)
        return false;
    ResetSelectedRange();
    m_topLeftCell = CellId();
    // Asking for 3 fixed rows in a grid of 1 row first makes it 3 rows long. If that fails, the
    // fixed count stays as it was.
    if (nFixedRows > m_rowCount && !SetRowCount(nFixedRows))
        return false;
    // The focus may not stay in a row that becomes a heading.
    if (m_focusCell.row < nFixedRows)
        SetFocusCell(-1, -1);

    if (!m_virtualMode) {
        if (nFixedRows > m_fixedRowCount) {
            for (int row = m_fixedRowCount; row < nFixedRows; row++) {
                for (int col = 0; col < m_colCount; col++) {
                    SetItemState(row, col, GetItemState(row, col) | GIS_FIXED | GIS_FIXEDROW);
                    // The cell's own colours are dropped, so that as a heading it shows the
                    // default ones.
                    SetItemBackColor(row, col, CLR_DEFAULT);
                    SetItemTextColor(row, col, CLR_DEFAULT);
                }
            }
        } else {
            for (int row = nFixedRows; row < m_fixedRowCount; row++) {
                for (int col = 0; col < m_colCount; col++) {
                    // A cell that also lies in a fixed column stays a heading. Going from 2 fixed
                    // rows to 1 with one fixed column, (1, 0) loses only GIS_FIXEDROW, while (1,
                    // 1) loses both flags and its colours.
                    if (col < m_fixedColCount) {
                        SetItemState(row, col, GetItemState(row, col) & ~GIS_FIXEDROW);
                    } else {
                        SetItemState(row, col, GetItemState(row, col) & ~(GIS_FIXED | GIS_FIXEDROW));
                        SetItemBackColor(row, col, CLR_DEFAULT);
                        SetItemTextColor(row, col, CLR_DEFAULT);
                    }
                }
            }
        }
    }
    // Set only after the loops, which need the old count as their border.
    m_fixedRowCount = nFixedRows;
    Refresh();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols == m_fixedColCount)
        return true;
    if (nFixedCols < 0)
        return false;
    // As with the rows, a fixed count above the total first adds the columns.
    if (nFixedCols > m_colCount && !SetColumnCount(nFixedCols))
        return false;
    if (m_focusCell.col < nFixedCols)
        SetFocusCell(-1, -1);
    ResetSelectedRange();
    m_topLeftCell = CellId();

    if (!m_virtualMode) {
        if (nFixedCols > m_fixedColCount) {
            for (int row = 0; row < m_rowCount; row++) {
                for (int col = m_fixedColCount; col < nFixedCols; col++) {
                    SetItemState(row, col, GetItemState(row, col) | GIS_FIXED | GIS_FIXEDCOL);
                    SetItemBackColor(row, col, CLR_DEFAULT);
                    SetItemTextColor(row, col, CLR_DEFAULT);
                }
            }
        } else {
            for (int row = 0; row < m_rowCount; row++) {
                for (int col = nFixedCols; col < m_fixedColCount; col++) {
                    // Cells in the fixed rows remain headings and keep GIS_FIXED and their
                    // colours.
                    if (row < m_fixedRowCount) {
                        SetItemState(row, col, GetItemState(row, col) & ~GIS_FIXEDCOL);
                    } else {
                        SetItemState(row, col, GetItemState(row, col) & ~(GIS_FIXED | GIS_FIXEDCOL));
                        SetItemBackColor(row, col, CLR_DEFAULT);
                        SetItemTextColor(row, col, CLR_DEFAULT);
                    }
                }
            }
        }
    }
    m_fixedColCount = nFixedCols;
    Refresh();
    return true;
}

// The grid keeps ownership of the cell. In virtual mode the pointer is good only until the next
// call, which fills the same cell for another place.
CGridCellBase *CGridCtrl::GetCell(int row, int col) const
{
    if (!IsValid(row, col))
        return nullptr;
    if (m_virtualMode)
        return GetVirtualCell(row, col);
    if (size_t(row) >= m_rows.size())
        return nullptr;
    return m_rows[size_t(row)][size_t(col)];
}

// The grid owns the new cell from here on, as DestroyCell will delete it. The cell it replaces is
// not deleted here; the caller must fetch it first, as SetCellType does.
bool CGridCtrl::SetCell(int row, int col, CGridCellBase *cell)
{
    if (m_virtualMode || !IsValid(row, col) || size_t(row) >= m_rows.size())
        return false;
    if (cell)
        cell->SetCoords(row, col);
    m_rows[size_t(row)][size_t(col)] = cell;
    return true;
}

bool CGridCtrl::SetCellType(int row, int col, const GridCellClass *cellClass)
{
    if (m_virtualMode || !IsValid(row, col) || !cellClass || !cellClass->create)
        return false;
    CGridCellBase *newCell = cellClass->create();
    if (!newCell)
        return false;
    // The new cell takes over the old one's contents, and the old one is deleted only when the
    // slot already points to the new cell. An empty slot has nothing to copy, so only the grid is
    // set.
    CGridCellBase *oldCell = GetCell(row, col);
    if (oldCell)
        newCell->CopyFrom(*oldCell);
    else
        newCell->SetGrid(this);
    SetCell(row, col, newCell);
    delete oldCell;
    return true;
}

bool CGridCtrl::SetDefaultCellType(const GridCellClass *cellClass)
{
    if (!cellClass || !cellClass->create)
        return false;
    // This counts for cells made from now on; existing cells keep their class.
    m_defaultCellClass = cellClass;
    return true;
}

// Leaves a grid of no rows and no columns. The fixed counts go to 0 as well, so a caller that
// fills the grid again has to set them anew.
bool CGridCtrl::DeleteAllItems()
{
    ResetSelectedRange();
    m_colWidths.clear();
    m_rowHeights.Resize(0);
    if (!m_virtualMode) {
        // The loops follow the stored vectors, not the counts, so each stored cell is reached.
        for (int row = 0; row < int(m_rows.size()); row++) {
            for (int col = 0; col < int(m_rows[size_t(row)].size()); col++)
                DestroyCell(row, col);
        }
    }
    m_rows.clear();
    m_focusCell = CellId();
    m_selectionStartCell = CellId();
    m_topLeftCell = CellId();
    m_rowCount = m_colCount = m_fixedRowCount = m_fixedColCount = 0;
    UpdateScrollBars();
    SetModified();
    return true;
}

bool CGridCtrl::IsValid(int row, int col) const
{
    return row >= 0 && row < m_rowCount && col >= 0 && col < m_colCount;
}

// The corners must lie inside the grid and in order; a range of -1, which stands for no cells, is
// refused.
bool CGridCtrl::IsValidRange(const CellRange &range) const
{
    return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0
        && range.GetMaxCol() >= 0 && range.GetMaxRow() < m_rowCount
        && range.GetMaxCol() < m_colCount && range.GetMinRow() <= range.GetMaxRow()
        && range.GetMinCol() <= range.GetMaxCol();
}

// Changes the three heading defaults only; the default for ordinary cells keeps its colour.
void CGridCtrl::SetFixedBackColor(COLORREF color)
{
    m_cellFixedRowDef.SetBackColor(color);
    m_cellFixedColDef.SetBackColor(color);
    m_cellFixedRowColDef.SetBackColor(color);
}

void SetUpWhiteTable(CGridCtrl &grid, int rows, int columns)
{
    constexpr COLORREF white = RGB(255, 255, 255);
    grid.GetDefaultCell(false, false)->SetBackColor(white);
    grid.SetGridBkColor(white);
    // On an empty grid this already makes the first row. SetRowCount below then brings the total
    // to the wanted size, and with 0 rows it lowers the fixed count to 0 too.
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetRowCount(rows);
    grid.SetColumnCount(columns);
}
