#include "reports/exportfile.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of the word that is a line end, and no other bit.
std::uint64_t LineEnds(std::uint64_t word)
{
    const std::uint64_t others = word ^ (0x0101010101010101ull * '\n');
    return ~(((others & kLowBits) + kLowBits) | others | kLowBits);
}

std::uint64_t LoadWord(const char *at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// The line ends marked in a word of LineEnds: each high bit brought down to its byte's low bit,
// and the bytes summed into the top one by a multiplication (std::popcount is a library call
// on a processor the build may not assume has the instruction).
std::size_t LineEndCount(std::uint64_t ends)
{
    return static_cast<std::size_t>(((ends >> 7) * 0x0101010101010101ull) >> 56);
}

std::size_t CountLineEnds(std::string_view text)
{
    std::size_t count = 0, at = 0;
    for (; at + 8 <= text.size(); at += 8)
        count += LineEndCount(LineEnds(LoadWord(text.data() + at)));
    return count +
           static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '\n'));
}

// The bytes of a text written in text mode, written at out, which has room for the text and a
// CR for each of its line ends; the end of them. Eight bytes at a time: a word is stored whole,
// and at each line end in it the rest of the word is stored again one byte further on, after
// its CR. The stores reach up to 16 bytes past what a word gives, so the last words go a byte
// at a time.
char *WriteTextModeBytes(std::string_view text, char *out)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    for (; end - at >= 24; at += 8) {
        std::uint64_t word = LoadWord(at);
        std::uint64_t ends = LineEnds(word);
        if ((ends & (ends - 1)) == 0) {
            // No line end or one, the words of nearly every line: without a branch on which. With
            // none the CR lands past the word and the rest (nothing) after it, both overwritten
            // by the words after it (or the last bytes' copy).
            const int lineEnd = std::countr_zero(ends) / 8;
            std::memcpy(out, &word, 8);
            out[lineEnd] = '\r';
            const std::uint64_t rest = (word >> (4 * lineEnd)) >> (4 * lineEnd);
            std::memcpy(out + lineEnd + 1, &rest, 8);
            out += 8 + (ends != 0);
            continue;
        }
        int left = 8;
        while (ends != 0) {
            const int lineEnd = std::countr_zero(ends) / 8;
            std::memcpy(out, &word, 8);
            out += lineEnd;
            *out++ = '\r';
            *out++ = '\n';
            left -= lineEnd + 1;
            const int shift = 8 * (lineEnd + 1);
            word = shift < 64 ? word >> shift : 0;
            ends = shift < 64 ? ends >> shift : 0;
        }
        std::memcpy(out, &word, 8);
        out += left;
    }
    for (; at < end; ++at) {
        *out = '\r';
        out += *at == '\n';
        *out++ = *at;
    }
    return out;
}

} // namespace

std::string TextModeBytes(std::string_view text)
{
    std::string bytes(text.size() + CountLineEnds(text), '\0');
    WriteTextModeBytes(text, bytes.data());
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
    constexpr std::size_t kPiece = 32 * 1024;
    // Room for a piece of nothing but line ends, so that a piece's line ends need no count
    // first; not cleared, each piece's bytes are written before they are read.
    const auto room = std::make_unique_for_overwrite<char[]>(2 * kPiece);
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        const char *end = WriteTextModeBytes(text.substr(at, kPiece), room.get());
        if (!take(std::string_view(room.get(), static_cast<std::size_t>(end - room.get()))))
            return false;
    }
    return true;
}

// Whether the file holds the bytes the pieces give (size bytes in all) already. An export made
// again of the same session leaves such a file as it stands: a file replaced has its blocks
// freed, which costs the disk far more than a file written anew (a millisecond or more a file,
// 200 files a set), and a reader sees the same bytes either way.
template<class EachPiece>
bool HoldsBytes(const std::string &path, std::size_t size, EachPiece eachPiece)
{
    FileStamp stamp;
    if (!GetFileStamp(path, stamp))
        return false;
    std::string held;
    if (stamp.size != static_cast<long long>(size) || ReadWholeFile(path, held) != 0 || held.size() != size)
        return false;
    std::size_t at = 0;
    return eachPiece([&](std::string_view bytes) {
        const bool same = std::string_view(held).substr(at, bytes.size()) == bytes;
        at += bytes.size();
        return same;
    });
}

template<class EachPiece>
bool WriteExportPieces(const std::string &path, std::size_t size, EachPiece eachPiece, const std::string &errorPrefix)
{
    if (HoldsBytes(path, size, eachPiece))
        return true;
    FileReplacement file(path);
    // A set replaces a file for each racer: the old ones go on a thread of their own.
    file.RemoveOldFileLater();
    eachPiece([&file](std::string_view bytes) { return file.Write(bytes) == 0; });
    const int error = file.Commit();
    if (error != 0)
        ShowExportError(error, errorPrefix);
    return error == 0;
}

} // namespace

bool WriteTextModeExportFile(const std::string &path, std::string_view text, const std::string &errorPrefix)
{
    const std::size_t size = text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return WriteExportPieces(
        path, size, [text](auto take) { return EachTextModePiece(text, take); }, errorPrefix);
}

bool WriteTextModeExportBytes(const std::string &path, std::string_view bytes, const std::string &errorPrefix)
{
    return WriteExportPieces(
        path, bytes.size(), [bytes](auto take) { return take(bytes); }, errorPrefix);
}

bool WriteExportFile(const std::string &path, std::string_view bytes, const std::string &errorPrefix)
{
    const int error = WriteExportBytes(path, bytes);
    if (error != 0)
        ShowExportError(error, errorPrefix);
    return error == 0;
}
