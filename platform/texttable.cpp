/*
 * Builds the whole table in memory and hands it over in a single write, so the cell function runs
 * to its end before the file is touched.
 */
#include "platform/texttable.h"

#include "platform/fileerrors.h"
#include "platform/files.h"

std::string PlainFieldText(std::string_view text, char separator)
{
    std::string field(text);
    for (char &character : field) {
        // As a signed char, a byte of 0x80 or more would be below 0x20 and turn into a blank.
        const auto byte = static_cast<unsigned char>(character);
        if (character == separator || byte < 0x20 || byte == 0x7F)
            character = ' ';
    }
    return field;
}

bool SaveTextTable(int rows, int columns, const std::function<std::string(int row, int column)> &text,
                   const std::string &path, char separator, int startRow, int startColumn)
{
    std::string contents;
    // With 3 rows, 4 columns and both starts at 1, this gives two lines of three fields.
    for (int row = startRow; row < rows && startColumn < columns; ++row) {
        for (int column = startColumn; column < columns; ++column) {
            contents += PlainFieldText(text(row, column), separator);
            contents += column == columns - 1 ? std::string("\r\n") : std::string(1, separator);
        }
    }
    const int error = WriteFileAtomically(ResolvePathNoCase(path), contents);
    if (error != 0) {
        ShowTextSaveError(error);
        return false;
    }
    return true;
}
