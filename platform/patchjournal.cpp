#include "platform/patchjournal.h"

#include "platform/patchedfile.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The journal: a header, the patches one after the other, and a check sum of all that went
// before it. Numbers are 64-bit, little-endian as the machine has them (a journal is only ever
// read back on the machine that wrote it, or on a copy of its folder there).
//
//   magic "TAVPATC3", device, inode, size before, size after, patch count,
//   patches (offset, length, a check sum per page of what the range held before, bytes)...,
//   checksum
//
// The pages are those of the file (offsets that are multiples of kPage), cut to the range and
// to the size before. Journals of the earlier forms are still played: the second ("TAVPATC2",
// one check sum of the whole range held before in place of the pages') and the first
// ("TAVPATCH", without the size before and without check sums).

namespace patchjournal {

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', '3'};
constexpr char kSecondMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', '2'};
constexpr char kFirstMagic[8] = {'T', 'A', 'V', 'P', 'A', 'T', 'C', 'H'};
constexpr std::uint64_t kNoMore = std::numeric_limits<std::uint64_t>::max();

void Put(std::string &out, std::uint64_t value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

bool Take(std::string_view &in, std::uint64_t &value)
{
    if (in.size() < sizeof value)
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

std::uint64_t SumAt(std::string_view sums, std::size_t index)
{
    std::uint64_t sum = 0;
    std::memcpy(&sum, sums.data() + index * sizeof sum, sizeof sum);
    return sum;
}

// The pages of the held range; its end may not pass 64 bits (a range read from a journal is
// cut at the largest offset until MakesSense refuses it).
std::uint64_t PageCount(HeldRange held)
{
    return held.length == 0 ? 0 : (held.from + held.length - 1) / kPage - held.from / kPage + 1;
}

std::uint64_t EndOf(const Patch &patch)
{
    return patch.offset + patch.bytes.size();
}

// Whether each page of the range the file held before holds what it held or what the patch
// puts there, and what the file grew by holds what the patch put there, as far as the file goes.
bool PagesOnTheWay(const Patch &patch, std::uint64_t sizeBefore, std::string_view file)
{
    const HeldRange held = RangeBefore(patch.offset, patch.bytes.size(), sizeBefore);
    std::uint64_t at = held.from;
    for (std::size_t page = 0; at < held.from + held.length; ++page) {
        const std::uint64_t end = std::min((at / kPage + 1) * kPage, held.from + held.length);
        if (end > file.size())
            return false;
        const std::string_view holds = file.substr(at, end - at);
        if (holds != patch.bytes.substr(at - patch.offset, end - at) &&
            Checksum(holds) != SumAt(patch.sumsBefore, page))
            return false;
        at = end;
    }
    const std::uint64_t grown = std::max(patch.offset, sizeBefore);
    if (grown >= EndOf(patch) || grown >= file.size())
        return true;
    const std::uint64_t length = std::min(EndOf(patch), file.size()) - grown;
    return file.substr(grown, length) == patch.bytes.substr(grown - patch.offset, length);
}

// The second form: the range holds what the patch puts there, or what it held before.
bool RangeOnTheWay(const Patch &patch, std::uint64_t sizeBefore, std::string_view file)
{
    if (EndOf(patch) <= file.size() && file.substr(patch.offset, patch.bytes.size()) == patch.bytes)
        return true;
    const HeldRange held = RangeBefore(patch.offset, patch.bytes.size(), sizeBefore);
    return held.from + held.length <= file.size() &&
           Checksum(file.substr(held.from, held.length)) == SumAt(patch.sumsBefore, 0);
}

} // namespace

std::uint64_t Checksum(std::string_view bytes)
{
    // FNV-1a, 64 bits: a journal cut short or torn by a power cut does not pass.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

HeldRange RangeBefore(std::uint64_t offset, std::uint64_t length, std::uint64_t sizeBefore)
{
    const std::uint64_t from = std::min(offset, sizeBefore);
    const std::uint64_t end = length > kNoMore - offset ? kNoMore : offset + length;
    return {from, std::min(end, sizeBefore) - from};
}

std::string PageSums(std::string_view held, std::uint64_t from)
{
    std::string sums;
    std::uint64_t at = from;
    while (!held.empty()) {
        const std::size_t length = static_cast<std::size_t>(
            std::min<std::uint64_t>((at / kPage + 1) * kPage - at, held.size()));
        Put(sums, Checksum(held.substr(0, length)));
        held.remove_prefix(length);
        at += length;
    }
    return sums;
}

std::string JournalText(const std::vector<FilePatch> &patches, std::uint64_t size,
                        std::uint64_t device, std::uint64_t inode, std::uint64_t sizeBefore,
                        const std::vector<std::string> &pageSums)
{
    std::string journal(kMagic, sizeof kMagic);
    Put(journal, device);
    Put(journal, inode);
    Put(journal, sizeBefore);
    Put(journal, size);
    Put(journal, patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        Put(journal, patches[i].offset);
        Put(journal, patches[i].bytes.size());
        journal.append(pageSums[i]);
        journal.append(patches[i].bytes);
    }
    Put(journal, Checksum(journal));
    return journal;
}

bool ParseJournal(std::string_view text, Journal &journal)
{
    if (text.size() < sizeof kMagic + 5 * 8)
        return false;
    const std::string_view magic = text.substr(0, sizeof kMagic);
    if (magic == std::string_view(kMagic, sizeof kMagic))
        journal.form = Journal::Form::Pages;
    else if (magic == std::string_view(kSecondMagic, sizeof kSecondMagic))
        journal.form = Journal::Form::WholeRanges;
    else if (magic == std::string_view(kFirstMagic, sizeof kFirstMagic))
        journal.form = Journal::Form::First;
    else
        return false;
    std::string_view sum = text.substr(text.size() - 8);
    std::uint64_t expected = 0;
    if (!Take(sum, expected) || Checksum(text.substr(0, text.size() - 8)) != expected)
        return false;
    std::string_view in = text.substr(sizeof kMagic, text.size() - sizeof kMagic - 8);
    const bool first = journal.form == Journal::Form::First;
    std::uint64_t count = 0;
    if (!Take(in, journal.device) || !Take(in, journal.inode) ||
        (!first && !Take(in, journal.sizeBefore)) || !Take(in, journal.size) || !Take(in, count))
        return false;
    journal.patches.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        Patch patch;
        std::uint64_t length = 0;
        if (!Take(in, patch.offset) || !Take(in, length))
            return false;
        std::uint64_t sums = 0;
        if (journal.form == Journal::Form::WholeRanges)
            sums = 1;
        else if (journal.form == Journal::Form::Pages)
            sums = PageCount(RangeBefore(patch.offset, length, journal.sizeBefore));
        // Whatever the numbers say, what they count must be there.
        if (sums > in.size() / 8 || length > in.size() - sums * 8)
            return false;
        patch.sumsBefore = in.substr(0, sums * 8);
        in.remove_prefix(sums * 8);
        patch.bytes = in.substr(0, length);
        in.remove_prefix(length);
        journal.patches.push_back(patch);
    }
    return in.empty();
}

bool MakesSense(const Journal &journal)
{
    if (journal.patches.empty())
        return false;
    std::uint64_t fileSize = journal.sizeBefore; // as each patch finds the file
    std::uint64_t end = 0;
    for (const Patch &patch : journal.patches) {
        if (patch.bytes.empty() || patch.offset < end || patch.offset > fileSize ||
            patch.bytes.size() > kNoMore - patch.offset)
            return false;
        end = EndOf(patch);
        fileSize = std::max(fileSize, end);
    }
    return journal.size >= end && journal.size <= fileSize;
}

bool Fits(const Journal &journal, std::string_view file, bool sameFile)
{
    if (journal.form == Journal::Form::First)
        return sameFile;
    // The file grows while the patches are written, page by page, and takes its final size
    // at the end.
    const std::uint64_t size = file.size();
    const std::uint64_t largest = std::max(journal.sizeBefore, EndOf(journal.patches.back()));
    if ((size < journal.sizeBefore || size > largest) && size != journal.size)
        return false;
    if (sameFile)
        return true;
    const auto onTheWay = journal.form == Journal::Form::Pages ? PagesOnTheWay : RangeOnTheWay;
    return std::all_of(journal.patches.begin(), journal.patches.end(), [&](const Patch &patch) {
        return onTheWay(patch, journal.sizeBefore, file);
    });
}

void ApplyInMemory(const Journal &journal, std::string &file)
{
    for (const Patch &patch : journal.patches) {
        if (file.size() < EndOf(patch))
            file.resize(EndOf(patch), '\0');
        file.replace(patch.offset, patch.bytes.size(), patch.bytes);
    }
    file.resize(journal.size, '\0');
}

} // namespace patchjournal
