// Rows and columns added and removed, and a cell's attributes read and written.

#include "grid/gridctrl.h"

#include "grid/gridcell.h"

#include <cstdarg>
#include <new>

// A negative position appends; otherwise the new row must land among the existing scrolling rows.
// With 5 rows, 1 of them fixed, positions 1 to 4 insert, -1 appends as row 5, and 0 or 5 returns
// -1 with nothing changed.
int CGridCtrl::InsertRow(const QString &heading, int position)
{
    if (position >= 0 && (position < m_fixedRowCount || position >= m_rowCount))
        return -1;
    m_topLeftCell = CellId();
    ResetSelectedRange();
    // The heading goes into column 0, so a grid without columns gets one first.
    if (m_colCount < 1)
        SetColumnCount(1);

    try {
        if (position < 0) {
            position = m_rowCount;
            m_rowHeights.Resize(m_rowHeights.size() + 1);
            if (!m_virtualMode)
                m_rows.emplace_back(size_t(m_colCount), nullptr);
        } else {
            m_rowHeights.Insert(size_t(position), 0);
            if (!m_virtualMode)
                m_rows.insert(m_rows.begin() + position, CellRow(size_t(m_colCount), nullptr));
        }
    } catch (const std::bad_alloc &) {
        m_rowHeights.Resize(size_t(m_rowCount));
        return -1;
    }
    m_rowCount++;
    // The new row holds only null pointers until here. In virtual mode no cells are stored, so
    // m_rows is left alone and only the heights and the count grow.
    if (!m_virtualMode) {
        for (int col = 0; col < m_colCount; col++)
            m_rows[size_t(position)][size_t(col)] = CreateCell(position, col);
    }

    SetItemText(position, 0, heading);
    // The row is made as high as its heading needs; an empty heading gives nothing to measure, so
    // the default fixed-row cell supplies the height.
    if (!heading.isEmpty())
        m_rowHeights.Set(size_t(position), GetCellTextExtent(position, 0, heading).height());
    else
        m_rowHeights.Set(size_t(position), m_cellFixedRowDef.GetHeight());

    // Keeps the focus with its cell when a row goes in above it: with the focus on row 4, an
    // insert at 2 moves it to 5. A row of -1 means there is no focus cell to move.
    if (m_focusCell.row != -1 && position < m_focusCell.row)
        m_focusCell.row++;

    UpdateScrollBars();
    SetModified();
    return position;
}

int CGridCtrl::InsertColumn(const QString &heading, unsigned format, int position)
{
    // Here the position just past the end is also accepted and appends. With 4 columns, 1 of them
    // fixed, 1 to 4 are valid, -1 becomes 4, and 0 or 5 is refused.
    if (position >= 0 && (position < m_fixedColCount || position > m_colCount))
        return -1;
    m_topLeftCell = CellId();
    ResetSelectedRange();
    // The heading is written to row 0, so that row has to exist.
    if (m_rowCount < 1)
        SetRowCount(1);
    if (position < 0 || position == m_colCount)
        position = m_colCount;

    try {
        // The width starts at 0 and is measured from the heading further down, once the cell is
        // there.
        m_colWidths.insert(m_colWidths.begin() + position, 0);
        if (!m_virtualMode) {
            for (int row = 0; row < m_rowCount; row++) {
                CellRow &cells = m_rows[size_t(row)];
                cells.insert(cells.begin() + position, nullptr);
            }
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    m_colCount++;
    if (!m_virtualMode) {
        for (int row = 0; row < m_rowCount; row++)
            m_rows[size_t(row)][size_t(position)] = CreateCell(row, position);
    }

    SetItemText(0, position, heading);
    // The format goes to the whole column, heading cell included. In virtual mode SetItemFormat
    // returns false for each row and nothing is stored.
    for (int row = 0; row < m_rowCount; row++)
        SetItemFormat(row, position, format);
    m_colWidths[size_t(position)] = GetCellTextExtent(0, position, heading).width();

    if (m_focusCell.col != -1 && position < m_focusCell.col)
        m_focusCell.col++;

    UpdateScrollBars();
    SetModified();
    return position;
}

bool CGridCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return false;
    ResetSelectedRange();
    if (!m_virtualMode) {
        if (size_t(row) >= m_rows.size())
            return false;
        // DestroyCell finds a cell by its indexes, so it has to run before the erase; afterwards
        // the same row number names the row below.
        for (int col = 0; col < m_colCount; col++)
            DestroyCell(row, col);
        m_rows.erase(m_rows.begin() + row);
    }
    m_rowHeights.Erase(size_t(row));
    m_rowCount--;
    // Deleting a fixed row shrinks the fixed area; otherwise the first scrolling row would become
    // fixed in its place.
    if (row < m_fixedRowCount)
        m_fixedRowCount--;
    // A deleted focus cell leaves the grid without a focus. A focus further down follows its row
    // up: deleting row 2 turns focus row 5 into 4.
    if (row == m_focusCell.row)
        m_focusCell = CellId();
    else if (row < m_focusCell.row)
        m_focusCell.row--;
    m_topLeftCell = CellId();
    UpdateScrollBars();
    SetModified();
    return true;
}

bool CGridCtrl::DeleteScrollingRows()
{
    ResetSelectedRange();
    // Runs from the bottom so that a deletion does not shift the rows still to go. With 5 rows and
    // 2 fixed it deletes 4, 3 and 2, and m_fixedRowCount stays the same throughout.
    for (int row = m_rowCount - 1; row >= m_fixedRowCount; row--)
        DeleteRow(row);
    return true;
}

bool CGridCtrl::SetItem(const GridItem &item)
{
    // The writers in this group return false in virtual mode, where there is no stored cell to
    // change; the readers still ask GetCell.
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(item.row, item.col);
    if (!cell)
        return false;
    SetModified(true, item.row, item.col);
    if (item.mask & GIF_TEXT)
        cell->SetText(item.text);
    if (item.mask & GIF_PARAM)
        cell->SetData(item.param);
    if (item.mask & GIF_IMAGE)
        cell->SetImage(item.image);
    // The state goes through SetItemState instead of straight to the cell, because m_selectedCells
    // has to follow the GIS_SELECTED bit.
    if (item.mask & GIF_STATE)
        SetItemState(item.row, item.col, item.state);
    if (item.mask & GIF_FORMAT)
        cell->SetFormat(item.format);
    if (item.mask & GIF_BKCOLOR)
        cell->SetBackColor(item.backColor);
    if (item.mask & GIF_FGCOLOR)
        cell->SetTextColor(item.textColor);
    if (item.mask & GIF_FONT)
        cell->SetFont(&item.font);
    if (item.mask & GIF_MARGIN)
        cell->SetMargin(item.margin);
    return true;
}

bool CGridCtrl::GetItem(GridItem &item) const
{
    // The caller fills in row, col and mask beforehand. Fields the mask leaves out keep the values
    // they came with.
    CGridCellBase *cell = GetCell(item.row, item.col);
    if (!cell)
        return false;
    if (item.mask & GIF_TEXT)
        item.text = GetItemText(item.row, item.col);
    if (item.mask & GIF_PARAM)
        item.param = cell->GetData();
    if (item.mask & GIF_IMAGE)
        item.image = cell->GetImage();
    if (item.mask & GIF_STATE)
        item.state = cell->GetState();
    if (item.mask & GIF_FORMAT)
        item.format = cell->GetFormat();
    if (item.mask & GIF_BKCOLOR)
        item.backColor = cell->GetBackColor();
    if (item.mask & GIF_FGCOLOR)
        item.textColor = cell->GetTextColor();
    if (item.mask & GIF_FONT) {
        // A cell may return no font; item.font then stays as the caller set it.
        if (const GridLogFont *font = cell->GetFont())
            item.font = *font;
    }
    if (item.mask & GIF_MARGIN)
        item.margin = cell->GetMargin();
    return true;
}

bool CGridCtrl::SetItemText(int row, int col, const QString &text)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetText(text);
    SetModified(true, row, col);
    return true;
}

QString CGridCtrl::GetItemText(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetText() : QString();
}

bool CGridCtrl::SetItemTextFormatted(int row, int col, const char *format, ...)
{
    if (m_virtualMode)
        return false;
    va_list arguments;
    va_start(arguments, format);
    // Formats as printf does, so the arguments must match the format string; QString takes both
    // the format and %s text as UTF-8.
    const QString text = QString::vasprintf(format, arguments);
    va_end(arguments);
    return SetItemText(row, col, text);
}

bool CGridCtrl::SetItemData(int row, int col, LPARAM data)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetData(data);
    SetModified(true, row, col);
    return true;
}

LPARAM CGridCtrl::GetItemData(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetData() : 0;
}

bool CGridCtrl::SetItemImage(int row, int col, int image)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetImage(image);
    SetModified(true, row, col);
    return true;
}

int CGridCtrl::GetItemImage(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    // -1 is also the image a fresh GridItem starts with, so a missing cell reads like one without
    // an image.
    return cell ? cell->GetImage() : -1;
}

bool CGridCtrl::SetItemState(int row, int col, unsigned state)
{
    // Keeps the selection map in step with the state. On an unselected cell 0x03 (selected and
    // focused) adds an entry; on a selected cell 0x01 removes it. To change one bit, start from
    // the current state, or a selected cell drops out of the selection.
    const bool selected = IsCellSelected(row, col);
    if (!selected && (state & GIS_SELECTED))
        m_selectedCells[SelectionKey(row, col)] = CellId(row, col);
    else if (selected && !(state & GIS_SELECTED))
        m_selectedCells.erase(SelectionKey(row, col));
    // The selection has already been updated by now, so in virtual mode a cell can be selected
    // even though the result is false.
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetState(state);
    return true;
}

unsigned CGridCtrl::GetItemState(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetState() : 0;
}

bool CGridCtrl::SetItemFormat(int row, int col, unsigned format)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    // Format, colours and font set one at a time do not call SetModified, unlike text, data and
    // image. SetItem calls it whatever the mask holds.
    cell->SetFormat(format);
    return true;
}

bool CGridCtrl::SetItemBackColor(int row, int col, COLORREF color)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetBackColor(color);
    return true;
}

COLORREF CGridCtrl::GetItemBackColor(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetBackColor() : 0;
}

bool CGridCtrl::SetItemTextColor(int row, int col, COLORREF color)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetTextColor(color);
    return true;
}

COLORREF CGridCtrl::GetItemTextColor(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetTextColor() : 0;
}

bool CGridCtrl::SetItemFont(int row, int col, const GridLogFont &font)
{
    if (m_virtualMode)
        return false;
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetFont(&font);
    return true;
}

const GridLogFont *CGridCtrl::GetItemFont(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    // Without a cell, the default for that part of the grid answers: with one fixed row and one
    // fixed column, (0, 3) asks for the fixed-row default and (3, 3) for the scrolling one.
    if (!cell)
        return GetDefaultCell(row < m_fixedRowCount, col < m_fixedColCount)->GetFont();
    return cell->GetFont();
}
