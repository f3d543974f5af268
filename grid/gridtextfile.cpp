// A block of cells written to and read from a text file: one line per row, fields split by a
// separator, no quoting.

#include "grid/gridctrl.h"

#include "platform/fileerrors.h"
#include "platform/files.h"

// A cell text must not carry the characters that end its field or its line, or reading the
// file back would shift the columns or split the row.
static QByteArray FieldText(const QString &text, char separator)
{
    QByteArray bytes = text.toLatin1();
    for (char &byte : bytes) {
        if (byte == separator || byte == '\r' || byte == '\n')
            byte = ' ';
    }
    return bytes;
}

bool CGridCtrl::SaveText(const QString &fileName, char separator, int startRow, int startCol)
{
    std::string contents;
    const int colCount = m_colCount;
    for (int row = startRow; row < m_rowCount; row++) {
        if (startCol >= colCount)
            break;
        for (int col = startCol; col < colCount; col++) {
            contents += FieldText(GetItemText(row, col), separator).toStdString();
            contents += col == colCount - 1 ? std::string("\r\n") : std::string(1, separator);
        }
    }

    const std::string path = ResolvePathNoCase(fileName.toStdString());
    const int error = WriteFileAtomically(path, contents);
    if (error != 0) {
        ShowTextSaveError(error);
        return false;
    }
    return true;
}

bool CGridCtrl::LoadText(const QString &fileName, char separator, int startRow, int startCol)
{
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
        const int row = startRow + int(index);
        const QList<QByteArray> fields = QByteArray::fromStdString(lines[index]).split(separator);
        if (row >= m_rowCount)
            InsertRow(QString::asprintf("%i", row), -1);
        for (int field = 0; field < int(fields.size()); field++)
            SetItemText(row, startCol + field, QString::fromLatin1(fields[field]));
    }
    return true;
}
