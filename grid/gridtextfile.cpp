// A block of cells written to and read from a text file: one line per row, fields split by a
// separator, no quoting.

#include "grid/gridctrl.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/texttable.h"

#include <cerrno>

bool CGridCtrl::SaveText(const QString &fileName, char separator, int startRow, int startCol)
{
    // Text outside Latin-1 does not survive the conversion, so a saved file may differ from what
    // the cells show.
    const auto text = [this](int row, int col) { return GetItemText(row, col).toLatin1().toStdString(); };
    return SaveTextTable(m_rowCount, m_colCount, text, fileName.toStdString(), separator, startRow,
                         startCol);
}

bool CGridCtrl::LoadText(const QString &fileName, char separator, int startRow, int startCol)
{
    // In virtual mode the cell contents come from the callback or the owner, so there is nothing
    // to load into.
    if (m_virtualMode)
        return false;
    const std::string path = ResolvePathNoCase(fileName.toStdString());
    std::string contents;
    const int error = ReadWholeFile(path, contents);
    if (error != 0) {
        ShowTextLoadError(error);
        return false;
    }

    const std::vector<std::string> lines = SplitLines(contents);
    for (size_t index = 0; index < lines.size(); index++) {
        // With startRow 1 and startCol 1, the third line goes to row 3 and its second field to
        // column 2.
        const int row = startRow + int(index);
        const QList<QByteArray> fields = QByteArray::fromStdString(lines[index]).split(separator);
        if (row >= m_rowCount)
            InsertRow(QString::asprintf("%i", row), -1);
        // Missing rows are added above, but nothing here adds columns. An empty line still splits
        // into one empty field, so it writes an empty text at startCol.
        for (int field = 0; field < int(fields.size()); field++)
            SetItemText(row, startCol + field, QString::fromLatin1(fields[field]));
    }
    return true;
}
