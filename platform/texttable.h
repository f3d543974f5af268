#pragma once

#include <functional>
#include <string>
#include <string_view>

// A table of texts saved as a text file (a grid's text files, the grid exports): one line per
// row from the start row on, each ended by CR LF, the texts of the row's columns from the
// start column on separated by the separator, without quoting, each as PlainFieldText makes it,
// so that reading the file back keeps its rows and columns.
// The file is found without regard to letter case and replaced whole. A file that cannot be
// made shows the file error text of its cause, a failed write "Unable to save grid list"; the
// result is then false.
// A text as one field of a line that is not quoted: the separator, the line breaks and every
// other control character become blanks, so that the field stays one field of its line and a
// file never carries a control character inside a field.
std::string PlainFieldText(std::string_view text, char separator);

bool SaveTextTable(int rows, int columns, const std::function<std::string(int row, int column)> &text,
                   const std::string &path, char separator, int startRow, int startColumn);
