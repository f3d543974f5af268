/*
 * Writes a grid's cells through the general text-table writer, which reads them by a callback and
 * needs no grid class.
 */
#include "reports/gridtexts.h"

#include "platform/texttable.h"

bool SaveGridTexts(const CGridTexts &grid, const std::string &path, char separator, int startRow,
                   int startColumn)
{
    const auto text = [&grid](int row, int column) { return grid.Text(row, column); };
    return SaveTextTable(grid.RowCount(), grid.ColumnCount(), text, path, separator, startRow,
                         startColumn);
}
