// A file patched in place through its journal: a patch is written whole, a file no longer in
// the state the patch was made for is left alone, a journal that a kill left behind is played
// at the next read when it fits the file, one that a power cut tore is dropped, and one that
// fits no state of the file is refused.

#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

TEST(PatchedFile, PatchesInPlaceOnlyTheFileInTheStateGiven)
{
    TempDir dir;
    const std::string path = dir.File("file.csv");
    ASSERT_EQ(WriteFileAtomically(path, "0123456789"), 0);
    FileStamp stamp;
    ASSERT_TRUE(GetFileStamp(path, stamp));
    ASSERT_EQ(PatchFileSafely(path, {{2, "ab"}, {8, "XYZ"}}, 11, stamp.device, stamp.inode, 10), 0);
    EXPECT_EQ(ReadFileBytes(path), "01ab4567XYZ");
    EXPECT_EQ(PatchFileSafely(path, {{0, "z"}}, 1, stamp.device, stamp.inode, 10), EAGAIN);
    ASSERT_EQ(PatchFileSafely(path, {{0, "z"}}, 3, stamp.device, stamp.inode, 11), 0);
    EXPECT_EQ(ReadFileBytes(path), "z1a");
    EXPECT_EQ(ReadFileBytes(PatchJournalPath(path)), "") << "the journal is spent";
}

// A journal of the first form, as it was written before it kept what the patches replace.
std::string FirstFormJournal(const std::string &patch, std::uint64_t offset, std::uint64_t size,
                             const FileStamp &stamp)
{
    std::string journal = "TAVPATCH";
    auto put = [&journal](std::uint64_t value) {
        journal.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    put(stamp.device);
    put(stamp.inode);
    put(size);
    put(1);
    put(offset);
    put(patch.size());
    journal += patch;
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : journal)
        hash = (hash ^ c) * 1099511628211ull;
    put(hash);
    return journal;
}

TEST(PatchedFile, AJournalLeftBehindIsPlayedWhenItFitsTheFile)
{
    const std::string before = "0123456789";
    const std::string after = "AB2345678CD";
    const std::vector<FilePatch> patches = {{0, "AB"}, {9, "CD"}};
    struct Case
    {
        const char *what;
        std::string file;      // the file as the stop left it
        bool copied;           // in a copy of the folder, of another identity
        int journal;           // 0 whole, 1 torn, 2 of the first form
        int read;              // what ReadPatchedFile gives
        std::string contents;  // what it reads
    };
    const Case cases[] = {
        {"cut before the file was touched", before, false, 0, 0, after},
        {"cut after its first write", "AB23456789", false, 0, 0, after},
        {"cut before the file had its size", "AB2345678CD", false, 0, 0, after},
        {"a copy cut before the file was touched", before, true, 0, 0, after},
        {"a copy cut after its first write", "AB23456789", true, 0, 0, after},
        {"a copy done but for the journal", after, true, 0, 0, after},
        {"a copy of a file changed since", "AX23456789", true, 0, kJournalDoesNotFit, ""},
        {"a copy of a file cut short", "AB234", true, 0, kJournalDoesNotFit, ""},
        {"the file cut to a size of no state on the way", "AB2345", false, 0, kJournalDoesNotFit, ""},
        {"a journal torn by a power cut", before, false, 1, 0, before},
        {"a journal of the first form", "AB23456789", false, 2, 0, "AB23456789C"},
        {"a copy with a journal of the first form", "AB23456789", true, 2, kJournalDoesNotFit, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("file.csv");
        ASSERT_EQ(WriteFileAtomically(path, c.file), 0);
        FileStamp stamp;
        ASSERT_TRUE(GetFileStamp(path, stamp));
        if (c.copied)
            ++stamp.inode;
        const std::string whole = PatchJournalText(patches, after.size(), stamp.device, stamp.inode, before);
        const std::string journal = c.journal == 0   ? whole
                                    : c.journal == 1 ? whole.substr(0, whole.size() - 3)
                                                     : FirstFormJournal("C", 10, 11, stamp);
        ASSERT_EQ(WriteFileAtomically(PatchJournalPath(path), journal), 0);

        std::string contents = "left over";
        EXPECT_EQ(ReadPatchedFile(path, contents), c.read);
        EXPECT_EQ(contents, c.contents);
        if (c.read == 0 && c.journal != 1) {
            // Completed on the disk, and the journal gone.
            EXPECT_EQ(ReadFileBytes(path), c.contents);
            EXPECT_FALSE(FileExists(PatchJournalPath(path)));
        } else {
            EXPECT_EQ(ReadFileBytes(path), c.file);
        }
    }

    TempDir dir;
    std::string contents;
    EXPECT_EQ(ReadPatchedFile(dir.File("none.csv"), contents), ENOENT);
    WriteFileBytes(dir.File("plain.csv"), "plain");
    EXPECT_EQ(ReadPatchedFile(dir.File("plain.csv"), contents), 0); // no journal: as it is
    EXPECT_EQ(contents, "plain");
}

} // namespace
