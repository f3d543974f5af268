/*
 * Passes each question about size or text straight to the grid, keeping no copy that could go
 * stale.
 */
#include "ui/timing/gridctrltexts.h"

#include "grid/gridctrl.h"

int CGridCtrlTexts::RowCount() const
{
    return m_grid.GetRowCount();
}

int CGridCtrlTexts::ColumnCount() const
{
    return m_grid.GetColumnCount();
}

std::string CGridCtrlTexts::Text(int row, int column) const
{
    return m_grid.GetItemText(row, column).toLatin1().toStdString();
}
