#include "reports/exportfile.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

std::string TextModeBytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (const char character : text) {
        if (character == '\n')
            bytes += '\r';
        bytes += character;
    }
    return bytes;
}

int WriteExportBytes(const std::string &path, std::string_view bytes)
{
    return ReplaceFile(path, bytes);
}

void ShowExportError(int error, const std::string &prefix)
{
    ShowMessageBox(prefix + FileErrorText(error));
}

bool WriteTextModeExportFile(const std::string &path, std::string_view text, const std::string &errorPrefix)
{
    constexpr std::size_t kPiece = 64 * 1024;
    FileReplacement file(path);
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        bytes = TextModeBytes(text.substr(at, kPiece));
        file.Write(bytes);
    }
    const int error = file.Commit();
    if (error != 0)
        ShowExportError(error, errorPrefix);
    return error == 0;
}

bool WriteExportFile(const std::string &path, std::string_view bytes, const std::string &errorPrefix)
{
    const int error = WriteExportBytes(path, bytes);
    if (error != 0)
        ShowExportError(error, errorPrefix);
    return error == 0;
}
