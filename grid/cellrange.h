/*
 * Holds a rectangle of grid cells as four inclusive bounds and tells whether it is usable, what it
 * contains and how large it is. The setters store what they are given, neither ordering nor
 * checking the bounds, so IsValid is the test to make before relying on the spans or the corner.
 */
#pragma once

#include "grid/cellid.h"

#include <algorithm>

// A rectangle of cells with inclusive bounds; all -1 is no range.
class CellRange
{
public:
    explicit CellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
    {
        Set(minRow, minCol, maxRow, maxCol);
    }

    void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1)
    {
        m_minRow = minRow;
        m_minCol = minCol;
        m_maxRow = maxRow;
        m_maxCol = maxCol;
    }

    int GetMinRow() const { return m_minRow; }
    int GetMinCol() const { return m_minCol; }
    int GetMaxRow() const { return m_maxRow; }
    int GetMaxCol() const { return m_maxCol; }
    void SetMinRow(int row) { m_minRow = row; }
    void SetMinCol(int col) { m_minCol = col; }
    void SetMaxRow(int row) { m_maxRow = row; }
    void SetMaxCol(int col) { m_maxCol = col; }

    bool IsValid() const
    {
        return m_minRow >= 0 && m_minCol >= 0 && m_maxRow >= 0 && m_maxCol >= 0
            && m_minRow <= m_maxRow && m_minCol <= m_maxCol;
    }
    // Does not ask IsValid: the all -1 range contains the cell (-1, -1).
    bool InRange(int row, int col) const
    {
        return row >= m_minRow && row <= m_maxRow && col >= m_minCol && col <= m_maxCol;
    }
    bool InRange(const CellId &cell) const { return InRange(cell.row, cell.col); }

    CellId GetTopLeft() const { return CellId(m_minRow, m_minCol); }
    // Both ends count, so rows 2 to 4 span 3; the all -1 range gives 1, not 0.
    int GetRowSpan() const { return m_maxRow - m_minRow + 1; }
    int GetColSpan() const { return m_maxCol - m_minCol + 1; }

    bool operator==(const CellRange &other) const
    {
        return m_minRow == other.m_minRow && m_minCol == other.m_minCol
            && m_maxRow == other.m_maxRow && m_maxCol == other.m_maxCol;
    }
    bool operator!=(const CellRange &other) const { return !(*this == other); }

private:
    int m_minRow;
    int m_minCol;
    int m_maxRow;
    int m_maxCol;
};
