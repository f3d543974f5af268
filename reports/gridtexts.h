#pragma once

#include <string>

// The texts of a table of the Timing page as it shows them, row by row and column by column,
// the heading row first: how the grid exports reach a grid without knowing the window.
class CGridTexts
{
public:
    virtual ~CGridTexts() = default;

    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    // The cell's Latin-1 text.
    virtual std::string Text(int row, int column) const = 0;
};

// Writes the cells from the start cell on, one line per row (CR LF), the texts of a row
// separated by the separator, replacing the file. A text holding the separator or a line
// break has them made blanks, so that its row and columns stay as they are. A file that cannot
// be made shows the file error text of its cause, a failed write "Unable to save grid list";
// false then.
bool SaveGridTexts(const CGridTexts &grid, const std::string &path, char separator = ',',
                   int startRow = 0, int startColumn = 0);
