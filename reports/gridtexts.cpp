#include "reports/gridtexts.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <cerrno>

namespace {

std::string FieldText(std::string text, char separator)
{
    for (char &character : text) {
        if (character == separator || character == '\r' || character == '\n')
            character = ' ';
    }
    return text;
}

// Failures while the data goes to the disk, as against the file not opening at all.
bool IsWriteFailure(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

} // namespace

bool SaveGridTexts(const CGridTexts &grid, const std::string &path, char separator, int startRow,
                   int startColumn)
{
    std::string contents;
    const int columns = grid.ColumnCount();
    for (int row = startRow; row < grid.RowCount() && startColumn < columns; ++row) {
        for (int column = startColumn; column < columns; ++column) {
            contents += FieldText(grid.Text(row, column), separator);
            contents += column == columns - 1 ? std::string("\r\n") : std::string(1, separator);
        }
    }
    const int error = ReplaceFile(path, contents);
    if (error != 0) {
        ShowMessageBox(IsWriteFailure(error) ? "Unable to save grid list" : FileErrorText(error),
                       "Tavrick", MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}
