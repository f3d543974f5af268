// Random and mutated journals beside a file, a fixed number of rounds: no bytes end the reader
// (the suite runs under AddressSanitizer too), and what it reads is the file as it is, or the
// file the journal's patches make of it, never more than the file and the journal hold.

#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/platform/handmadejournal.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

constexpr int kRounds = 1000;

class JournalFuzz : public ::testing::Test
{
protected:
    std::uint64_t Below(std::uint64_t bound) { return m_random() % bound; }

    std::string RandomBytes(std::size_t most)
    {
        std::string bytes(Below(most + 1), '\0');
        for (char &byte : bytes)
            byte = static_cast<char>('a' + Below(26));
        return bytes;
    }

    // A number a damaged or made-up journal might hold.
    std::uint64_t OddNumber(std::uint64_t near)
    {
        const std::uint64_t odd[] = {0, 1, near - 1, near, near + 1, 4096, 1ull << 30, 1ull << 40,
                                     1ull << 63, ~0ull, ~0ull - 1, ~0ull - near};
        return Below(4) == 0 ? m_random() : odd[Below(std::size(odd))];
    }

    // Patches a writer could make of the file: one after the other, each starting inside the
    // file as it is then; the size their end, or less when the file shrinks to keep its start.
    std::vector<handmade::Patch> RandomPatches(std::uint64_t sizeBefore, std::uint64_t &size)
    {
        std::vector<handmade::Patch> patches;
        std::uint64_t at = 0;
        std::uint64_t fileSize = sizeBefore;
        for (std::uint64_t n = 1 + Below(3); n > 0 && at <= fileSize; --n) {
            handmade::Patch patch{at + Below(fileSize - at + 1), RandomBytes(6000)};
            if (patch.bytes.empty())
                patch.bytes = "x";
            at = patch.offset + patch.bytes.size();
            fileSize = std::max(fileSize, at);
            patches.push_back(patch);
        }
        size = at + Below(fileSize - at + 1);
        return patches;
    }

    std::mt19937_64 m_random{20240611};
};

// The file the patches make of the one given.
std::string Patched(std::string file, const std::vector<handmade::Patch> &patches, std::uint64_t size)
{
    for (const handmade::Patch &patch : patches) {
        file.resize(std::max<std::size_t>(file.size(), patch.offset + patch.bytes.size()), '\0');
        file.replace(patch.offset, patch.bytes.size(), patch.bytes);
    }
    file.resize(size, '\0');
    return file;
}

} // namespace

TEST_F(JournalFuzz, NoBytesEndTheReaderNorMakeAFileItsPatchesDoNot)
{
    TempDir dir;
    const std::string path = dir.File("file.csv");
    int completed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string before = RandomBytes(3 * 4096 + 100);
        std::uint64_t size = 0;
        std::vector<handmade::Patch> patches = RandomPatches(before.size(), size);
        const std::string after = Patched(before, patches, size);
        // The file as a stop left it: untouched, done, its write cut at a page, or changed since.
        std::string file = Below(2) == 0 ? before : after;
        if (Below(3) == 0) {
            const std::size_t cut = std::min<std::size_t>(Below(after.size() / 4096 + 1) * 4096, after.size());
            file = after.substr(0, cut) + (cut < before.size() ? before.substr(cut) : "");
        }
        const bool changedSince = !file.empty() && Below(4) == 0;
        if (changedSince)
            file[Below(file.size())] ^= 1;
        WriteFileBytes(path, file);
        FileStamp stamp;
        ASSERT_TRUE(GetFileStamp(path, stamp));
        const bool copied = Below(2) == 0;
        const auto form = Below(4) == 0 ? handmade::Form::Second : handmade::Form::Pages;

        // Fields made up, each as its patches would have it (known to the round), or bytes
        // damaged anywhere and summed again, or a journal cut short.
        const int damage = static_cast<int>(Below(5));
        bool knownPatches = damage < 2;
        if (damage == 1) {
            switch (Below(3)) {
            case 0:
                size = OddNumber(size);
                break;
            case 1:
                patches[Below(patches.size())].offset = OddNumber(before.size());
                break;
            case 2:
                patches.push_back({OddNumber(size), RandomBytes(8)});
                break;
            }
        }
        std::string journal = handmade::Journal(form, stamp.device, stamp.inode + (copied ? 1 : 0),
                                                before, size, patches);
        if (damage >= 2) {
            for (std::uint64_t edits = 1 + Below(4); edits > 0; --edits) {
                const std::size_t at = 8 + Below(journal.size() - 8);
                if (Below(2) == 0) {
                    journal[at] = static_cast<char>(journal[at] ^ (1 + Below(255)));
                } else {
                    const std::uint64_t value = OddNumber(before.size());
                    std::memcpy(journal.data() + at, &value, std::min<std::size_t>(8, journal.size() - at));
                }
            }
            if (damage == 4)
                journal.resize(Below(journal.size()));
            else
                handmade::Resum(journal);
        }
        WriteFileBytes(PatchJournalPath(path), journal);

        std::string contents;
        const int result = ReadPatchedFile(path, contents);
        ASSERT_TRUE(result == 0 || result == kJournalDoesNotFit) << result;
        // Every state a patch passes through is completed: a copy too, cut at any page, unless
        // its journal is of the form that knows whole ranges only.
        const bool cutInARange = file != before && file != after;
        if (damage == 0 && !changedSince && !(copied && cutInARange && form == handmade::Form::Second)) {
            ASSERT_EQ(result, 0);
            EXPECT_TRUE(contents == after);
        }
        const std::string onDisk = ReadFileBytes(path);
        if (result == kJournalDoesNotFit) {
            EXPECT_TRUE(contents.empty());
            EXPECT_TRUE(onDisk == file) << "a file refused is left as it is";
            continue;
        }
        EXPECT_TRUE(onDisk == contents) << "completed on the disk as read";
        if (contents == file)
            continue;
        ++completed;
        ASSERT_FALSE(contents.empty());
        ASSERT_LE(contents.size(), file.size() + journal.size());
        if (knownPatches) {
            ASSERT_TRUE(contents == Patched(file, patches, size)) << "not the file the patches make";
        }
    }
    // The rounds reach the reader's completion, not only its refusals.
    EXPECT_GT(completed, kRounds / 10);
}
