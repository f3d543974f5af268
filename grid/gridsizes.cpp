// Row heights and column widths: set, fitted to the cells, stretched to the window.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include <cstdlib>
#include <numeric>

// Stores the row heights and column widths in pixels and changes them on request, by measuring
// cells or by sharing out the window's width. A size of 0 means a hidden row or column, which
// autosizing and stretching leave hidden. After a change the scroll bars have to be brought up to
// date; the methods that change many sizes do this once at the end. Heights set through
// SetRowHeight during painting wait in m_deferredRowHeights until ApplyDeferredSizes runs.
int CGridCtrl::GetRowHeight(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    return m_rowHeights[size_t(row)];
}

int CGridCtrl::GetColumnWidth(int col) const
{
    if (col < 0 || col >= m_colCount)
        return -1;
    return m_colWidths[size_t(col)];
}

bool CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= m_rowCount || height < 0)
        return false;
    // True here means accepted, not applied: GetRowHeight still gives the old height until
    // ApplyDeferredSizes has run.
    if (m_painting) {
        // A cell callback hides rows while the rows are being drawn: the pass in progress keeps
        // the heights it started with, the change follows right after it.
        m_deferredRowHeights.emplace_back(row, height);
        return true;
    }
    m_rowHeights.Set(size_t(row), height);
    UpdateScrollBars();
    return true;
}

// A width of 0 is accepted and hides the column; only negative widths are refused. Unlike a row
// height, the width takes effect at once, even while painting.
bool CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= m_colCount || width < 0)
        return false;
    m_colWidths[size_t(col)] = width;
    UpdateScrollBars();
    return true;
}

// Has to run once the painting pass is over, since it writes the heights without looking at
// m_painting. A row queued twice ends with the height queued last, because the list is applied in
// order.
void CGridCtrl::ApplyDeferredSizes()
{
    if (m_deferredRowHeights.empty())
        return;
    // The list is moved out and the member cleared, as a moved-from vector is not guaranteed to be
    // empty. Heights queued from here on start a new list.
    const auto pending = std::move(m_deferredRowHeights);
    m_deferredRowHeights.clear();
    for (const auto &[row, height] : pending) {
        // Rows may have been removed since the height was queued, so the upper bound is checked
        // again; SetRowHeight has already refused negative rows.
        if (row < m_rowCount)
            m_rowHeights.Set(size_t(row), height);
    }
    UpdateScrollBars();
    viewport()->update();
}

int CGridCtrl::GetFixedRowsHeight() const
{
    // Sum takes a half-open range: with 2 fixed rows it adds rows 0 and 1.
    return static_cast<int>(m_rowHeights.Sum(0, size_t(m_fixedRowCount)));
}

int CGridCtrl::GetFixedColumnsWidth() const
{
    // Relies on m_fixedColCount not being larger than the number of widths, or the end iterator
    // would lie past the vector.
    return std::accumulate(m_colWidths.begin(), m_colWidths.begin() + m_fixedColCount, 0);
}

int CGridCtrl::GetTotalWidth() const
{
    return std::accumulate(m_colWidths.begin(), m_colWidths.end(), 0);
}

int CGridCtrl::GetTotalHeight() const
{
    return static_cast<int>(m_rowHeights.Total());
}

QSize CGridCtrl::GetCellTextExtent(int row, int col, const QString &text)
{
    CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->GetTextExtent(text, nullptr) : QSize(0, 0);
}

// The rows that autosizing measures with a style: bit 1 the fixed rows, bit 2 the others.
static void MeasuredRows(int style, int fixedRows, int rows, int &first, int &last)
{
    // With 2 fixed rows out of 10, style 1 gives rows 0 to 1, style 2 gives 2 to 9 and style 3
    // gives 0 to 9. With neither bit set the result is 2 to 1, an empty range that the caller's
    // loop skips.
    first = (style & 1) ? 0 : fixedRows;
    last = (style & 2) ? rows - 1 : fixedRows - 1;
}

// Sets the width to that of the widest measured cell, so the column can shrink as well as grow. A
// style of 0 falls back to m_autoSizeStyle. Callers passing resetScroll as false must call
// UpdateScrollBars themselves. A hidden column is refused, or measuring would show it again.
bool CGridCtrl::AutoSizeColumn(int col, int autoSizeStyle, bool resetScroll)
{
    if (col < 0 || col >= m_colCount || m_colWidths[size_t(col)] <= 0)
        return false;
    const int style = autoSizeStyle ? autoSizeStyle : m_autoSizeStyle;
    int first = 0, last = 0;
    MeasuredRows(style, m_fixedRowCount, m_rowCount, first, last);
    // A virtual grid announces the range it is about to ask for, so that the parent can prepare
    // the data; the range of -1 after the loop ends the hint.
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(first, col, last, col));
    int width = 0;
    for (int row = first; row <= last; row++) {
        if (CGridCellBase *cell = GetCell(row, col))
            width = std::max(width, cell->GetCellExtent(nullptr).width());
    }
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
    m_colWidths[size_t(col)] = width;
    if (resetScroll)
        UpdateScrollBars();
    return true;
}

// Takes the tallest cell of the row, headings included; there is no style here to leave out the
// fixed columns.
bool CGridCtrl::AutoSizeRow(int row, bool resetScroll)
{
    if (row < 0 || row >= m_rowCount || m_rowHeights[size_t(row)] <= 0)
        return false;
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(row, 0, row, m_colCount - 1));
    int height = 0;
    for (int col = 0; col < m_colCount; col++) {
        if (CGridCellBase *cell = GetCell(row, col))
            height = std::max(height, cell->GetCellExtent(nullptr).height());
    }
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
    m_rowHeights.Set(size_t(row), height);
    if (resetScroll)
        UpdateScrollBars();
    return true;
}

void CGridCtrl::AutoSizeColumns(int autoSizeStyle)
{
    for (int col = 0; col < m_colCount; col++) {
        if (m_colWidths[size_t(col)] > 0)
            AutoSizeColumn(col, autoSizeStyle, false);
    }
    UpdateScrollBars();
}

void CGridCtrl::AutoSizeRows()
{
    for (int row = 0; row < m_rowCount; row++) {
        if (m_rowHeights[size_t(row)] > 0)
            AutoSizeRow(row, false);
    }
    UpdateScrollBars();
}

// Spreads the difference between the window and the sizes over the shown entries from the
// first on: each changes by difference / n, the first (|difference| mod n) by one more. No
// entry shrinks below 1 pixel; what cannot be taken off stays for the scroll bar.
static void SpreadDifference(std::vector<int> &sizes, int first, int windowSize)
{
    int shown = 0;
    for (size_t i = size_t(first); i < sizes.size(); i++) {
        if (sizes[i] > 0)
            shown++;
    }
    if (shown == 0)
        return;
    // The sum covers all entries, also those before first, so the fixed columns keep their width
    // and the others take up the whole difference.
    const int difference = windowSize - std::accumulate(sizes.begin(), sizes.end(), 0);
    // Integer division rounds toward zero, so the remainder is taken from the absolute value and
    // its sign added later. Three widths of 100 in a window of 310 give 3 each and 1 left over:
    // 104, 103, 103. In a window of 290 they become 96, 97, 97.
    const int each = difference / shown;
    int remainder = std::abs(difference) % shown;
    for (size_t i = size_t(first); i < sizes.size(); i++) {
        if (sizes[i] <= 0) {
            if (remainder > 0)
                remainder--;
            continue;
        }
        int size = sizes[i] + each;
        if (remainder > 0) {
            size += difference > 0 ? 1 : -1;
            remainder--;
        }
        // The floor is 1 and not 0, because a size of 0 would turn a shown column into a hidden
        // one.
        sizes[i] = std::max(size, 1);
    }
}

void CGridCtrl::ExpandColumnsToFit(bool expandFixed)
{
    // Needs at least one column that may be stretched: any column when the fixed ones take part,
    // otherwise one after them.
    if (expandFixed ? m_colCount <= 0 : m_colCount <= m_fixedColCount)
        return;
    ShowScrollBars(SB_HORZ, false);
    SpreadDifference(m_colWidths, expandFixed ? 0 : m_fixedColCount, GetClientRect().Width());
    Refresh();
    UpdateScrollBars();
}

void CGridCtrl::ExpandLastColumn()
{
    int last = m_colCount - 1;
    // Hidden columns at the end are passed over, so that the spare width goes to a column that is
    // seen.
    while (last >= 0 && m_colWidths[size_t(last)] == 0)
        last--;
    if (last <= 0)
        return;
    ShowScrollBars(SB_HORZ, false);
    const int clientWidth = GetClientRect().Width();
    const int total = GetTotalWidth();
    // Only grows the column: a client width of 500 and a total of 420 add 80 pixels, while columns
    // wider than the window are left to the scroll bar.
    if (clientWidth > total) {
        m_colWidths[size_t(last)] += clientWidth - total;
        Refresh();
    }
    UpdateScrollBars();
}
