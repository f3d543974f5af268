#pragma once

#include <functional>
#include <string>

// A table of texts saved as a text file (a grid's text files, the grid exports): one line per
// row from the start row on, each ended by CR LF, the texts of the row's columns from the
// start column on separated by the separator, without quoting. A text holding the separator or
// a line break has them made blanks, so that reading the file back keeps its rows and columns.
// The file is found without regard to letter case and replaced whole. A file that cannot be
// made shows the file error text of its cause, a failed write "Unable to save grid list"; the
// result is then false.
bool SaveTextTable(int rows, int columns, const std::function<std::string(int row, int column)> &text,
                   const std::string &path, char separator, int startRow, int startColumn);
