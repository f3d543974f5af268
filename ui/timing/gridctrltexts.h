#pragma once

#include "reports/gridtexts.h"

class CGridCtrl;

// A grid of the Timing page as the grid exports read it: the texts it shows (in virtual mode
// those its cell callback supplies), as Latin-1.
class CGridCtrlTexts : public CGridTexts
{
public:
    explicit CGridCtrlTexts(const CGridCtrl &grid) : m_grid(grid) {}

    int RowCount() const override;
    int ColumnCount() const override;
    std::string Text(int row, int column) const override;

private:
    const CGridCtrl &m_grid;
};
