#include "reports/exportfile.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Whether any of the eight bytes of the word is a line end.
bool HoldsLineEnd(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t ends = word ^ (kOnes * '\n');
    return ((ends - kOnes) & ~ends & (kOnes << 7)) != 0;
}

// The bytes of a text written in text mode into the string given, whose room is used again:
// sized once for its line ends, then filled eight bytes at a time, a byte at a time only in
// the words that hold a line end (a CR written before each byte, kept only before a LF).
void TextModeBytesInto(std::string_view text, std::string &bytes)
{
    bytes.resize(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    char *out = bytes.data();
    const char *at = text.data();
    const char *const end = at + text.size();
    const auto copyBytes = [&out](const char *from, const char *to) {
        for (; from < to; ++from) {
            *out = '\r';
            out += *from == '\n';
            *out++ = *from;
        }
    };
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (HoldsLineEnd(word)) {
            copyBytes(at, at + 8);
        } else {
            std::memcpy(out, at, 8);
            out += 8;
        }
    }
    copyBytes(at, end);
}

} // namespace

std::string TextModeBytes(std::string_view text)
{
    std::string bytes;
    TextModeBytesInto(text, bytes);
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
        TextModeBytesInto(text.substr(at, kPiece), bytes);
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
    if (!GetFileStamp(path, stamp))
        return false;
    const auto size = static_cast<long long>(text.size() + std::count(text.begin(), text.end(), '\n'));
    std::string held;
    if (stamp.size != size || ReadWholeFile(path, held) != 0 ||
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
    // A set replaces a file for each racer: the old ones go on a thread of their own.
    file.RemoveOldFileLater();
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
