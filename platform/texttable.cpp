#include "platform/texttable.h"

#include "platform/fileerrors.h"
#include "platform/files.h"

namespace {

std::string FieldText(std::string text, char separator)
{
    for (char &character : text) {
        if (character == separator || character == '\r' || character == '\n')
            character = ' ';
    }
    return text;
}

} // namespace

bool SaveTextTable(int rows, int columns, const std::function<std::string(int row, int column)> &text,
                   const std::string &path, char separator, int startRow, int startColumn)
{
    std::string contents;
    for (int row = startRow; row < rows && startColumn < columns; ++row) {
        for (int column = startColumn; column < columns; ++column) {
            contents += FieldText(text(row, column), separator);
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
