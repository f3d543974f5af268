#include "reports/exportfile.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <algorithm>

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

namespace {

// Hands the bytes of a text written in text mode to the function a piece at a time, until it
// returns false; false then.
template<class Take>
bool EachTextModePiece(std::string_view text, Take take)
{
    constexpr std::size_t kPiece = 64 * 1024;
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        bytes = TextModeBytes(text.substr(at, kPiece));
        if (!take(std::string_view(bytes)))
            return false;
    }
    return true;
}

// Whether the file holds those bytes already. An export made again of the same session leaves
// such a file as it stands: a file replaced has its blocks freed, which costs the disk far more
// than a file written anew (a millisecond or more a file, 200 files a set), and a reader sees
// the same bytes either way.
bool HoldsTextModeBytes(const std::string &path, std::string_view text)
{
    FileStamp stamp;
    const auto size = static_cast<long long>(text.size() + std::count(text.begin(), text.end(), '\n'));
    std::string held;
    if (!GetFileStamp(path, stamp) || stamp.size != size || ReadWholeFile(path, held) != 0 ||
        static_cast<long long>(held.size()) != size)
        return false;
    std::size_t at = 0;
    return EachTextModePiece(text, [&](std::string_view bytes) {
        const bool same = std::string_view(held).substr(at, bytes.size()) == bytes;
        at += bytes.size();
        return same;
    });
}

} // namespace

bool WriteTextModeExportFile(const std::string &path, std::string_view text, const std::string &errorPrefix)
{
    if (HoldsTextModeBytes(path, text))
        return true;
    FileReplacement file(path);
    EachTextModePiece(text, [&file](std::string_view bytes) { return file.Write(bytes) == 0; });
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
