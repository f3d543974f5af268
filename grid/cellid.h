#pragma once

// The address of one cell; (-1, -1) is no cell.
class CellId
{
public:
    int row;
    int col;

    explicit CellId(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}

    // Says nothing of any grid: only that both indexes are set.
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CellId &other) const { return row == other.row && col == other.col; }
    bool operator!=(const CellId &other) const { return !(*this == other); }
};
