// Rows sorted by the texts (or another comparison) of one column.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include <cstdlib>
#include <utility>

// The direction of the sort that runs, for the empty-text rule of the text comparison; only the
// user-interface thread sorts.
static bool s_sortAscending = true;

int CGridCtrl::CompareTexts(const CGridCellBase *cell1, const CGridCellBase *cell2, LPARAM)
{
    if (!cell1 || !cell2)
        return 0;
    const QString text1 = cell1->GetText();
    const QString text2 = cell2->GetText();
    // Empty texts go last whichever way the column is sorted.
    if (text1.isEmpty() && text2.isEmpty())
        return 0;
    if (text1.isEmpty())
        return s_sortAscending ? 1 : -1;
    if (text2.isEmpty())
        return s_sortAscending ? -1 : 1;
    const int result = QString::compare(text1, text2, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CGridCtrl::CompareNumbers(const CGridCellBase *cell1, const CGridCellBase *cell2, LPARAM)
{
    if (!cell1 || !cell2)
        return 0;
    const long number1 = std::strtol(cell1->GetText().toLatin1().constData(), nullptr, 10);
    const long number2 = std::strtol(cell2->GetText().toLatin1().constData(), nullptr, 10);
    return number1 < number2 ? -1 : (number1 > number2 ? 1 : 0);
}

void CGridCtrl::SetSortColumn(int col)
{
    if (m_sortColumn >= 0)
        InvalidateCell(0, m_sortColumn);
    m_sortColumn = col;
    if (col >= 0)
        InvalidateCell(0, col);
}

bool CGridCtrl::SortByColumn(int col, bool ascending, LPARAM data)
{
    return SortByColumnWith(m_compareFunction ? m_compareFunction : CompareTexts, col, ascending,
                            data);
}

bool CGridCtrl::SortByColumnText(int col, bool ascending, LPARAM data)
{
    return SortByColumnWith(CompareTexts, col, ascending, data);
}

bool CGridCtrl::SortByColumnWith(GridCompareFunction compare, int col, bool ascending, LPARAM data)
{
    SetSortColumn(col);
    m_sortAscending = ascending;
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    s_sortAscending = ascending;
    return SortRowRange(compare, col, ascending, data, m_fixedRowCount, -1);
}

bool CGridCtrl::SortRowRange(GridCompareFunction compare, int col, bool ascending, LPARAM data,
                             int low, int high)
{
    // A virtual grid has one cell object for all its cells: two of them cannot be compared.
    if (m_virtualMode || !compare || col < 0 || col >= m_colCount)
        return false;
    if (high == -1)
        high = m_rowCount - 1;
    if (low < 0 || high >= m_rowCount || high - low < 1)
        return false;

    int lo = low;
    int hi = high;
    const CGridCellBase *pivot = GetCell((low + high) / 2, col);
    const int sign = ascending ? 1 : -1;
    while (lo <= hi) {
        while (lo < high && sign * compare(GetCell(lo, col), pivot, data) < 0)
            lo++;
        while (hi > low && sign * compare(GetCell(hi, col), pivot, data) > 0)
            hi--;
        if (lo <= hi) {
            if (compare(GetCell(lo, col), GetCell(hi, col), data) != 0) {
                // The whole row moves: its cells in every column and its height.
                std::swap(m_rows[size_t(lo)], m_rows[size_t(hi)]);
                m_rowHeights.Swap(size_t(lo), size_t(hi));
            }
            lo++;
            hi--;
        }
    }
    if (low < hi)
        SortRowRange(compare, col, ascending, data, low, hi);
    if (lo < high)
        SortRowRange(compare, col, ascending, data, lo, high);
    return true;
}
