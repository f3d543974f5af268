#pragma once

// The journal of a patch (patchedfile.h): its text as the writer makes it and the reader takes
// it back, the patches a writer can make, and the states of the file it completes. Any bytes
// may stand at the journal's name; none of these functions trusts a number it reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FilePatch;

namespace patchjournal {

// A long write that a kill ends short stops at a page of the file: each page a patch writes
// over holds what it held before or what the patch puts there, never a part of each.
constexpr std::uint64_t kPage = 4096;

std::uint64_t Checksum(std::string_view bytes);

struct Patch
{
    std::uint64_t offset = 0;
    std::string_view bytes;
    // The check sums of what the range held before: one per page the file had (current form),
    // one of the whole range (second form), none (first form).
    std::string_view sumsBefore;
};

struct Journal
{
    enum class Form { First, WholeRanges, Pages };
    Form form = Form::Pages;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t sizeBefore = 0; // the first form does not say: the file's size stands in
    std::uint64_t size = 0;
    std::vector<Patch> patches;
};

// The part of a patch's range that the file held before it: the range cut to the old size.
struct HeldRange
{
    std::uint64_t from = 0;
    std::uint64_t length = 0;
};
HeldRange RangeBefore(std::uint64_t offset, std::uint64_t length, std::uint64_t sizeBefore);

// The check sums of the pages of `held`, the bytes the file holds from `from` on, in the form
// the journal keeps them.
std::string PageSums(std::string_view held, std::uint64_t from);

// The journal of the patches, with the page sums of what each range held before.
std::string JournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                        std::uint64_t device, std::uint64_t inode, std::uint64_t sizeBefore,
                        const std::vector<std::string> &pageSums);

// False when the text is not a whole journal (cut short or torn: the file was not touched yet).
// The patches point into the text.
bool ParseJournal(std::string_view text, Journal &journal);

// Whether the journal is one a writer makes: patches that write something, one after the other
// without overlapping, each starting inside the file as it is then, their ends within 64 bits,
// and a final size that keeps every patch and adds no byte the patches did not write.
bool MakesSense(const Journal &journal);

// Whether the journal, one that makes sense, completes the file as it was read: the file has a
// size it has on the way from the old state to the new one; and it is the file the journal was
// written for (`sameFile`: its pages a power cut may have left part old, part new), or a copy
// of it in a state the patch passes through, each page of each patched range holding what it
// held before or what the patch puts there.
bool Fits(const Journal &journal, std::string_view file, bool sameFile);

// The file in the journal's new state.
void ApplyInMemory(const Journal &journal, std::string &file);

} // namespace patchjournal
