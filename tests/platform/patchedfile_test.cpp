// A file patched in place through its journal: a patch is written whole, a file no longer in
// the state the patch was made for is left alone, a journal that a kill left behind is played
// at the next read when it fits the file, one that a power cut tore is dropped, and one that
// fits no state of the file is refused.

#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/platform/handmadejournal.h"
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

// The file as a stop left it, and the identity a journal of it names: its own, or that of the
// file it was copied from when it is in a copy of the folder.
FileStamp PlaceFile(const std::string &path, const std::string &bytes, bool copied)
{
    EXPECT_EQ(WriteFileAtomically(path, bytes), 0);
    FileStamp stamp;
    EXPECT_TRUE(GetFileStamp(path, stamp));
    if (copied)
        ++stamp.inode;
    return stamp;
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
        int journal;           // 0 whole, 1 torn, 2 of the first form, 3 of the second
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
        {"a copy with a journal of the second form", "AB23456789", true, 3, 0, after},
        {"a copy changed since, with a journal of the second form", "AX23456789", true, 3,
         kJournalDoesNotFit, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("file.csv");
        const FileStamp stamp = PlaceFile(path, c.file, c.copied);
        const std::string whole = PatchJournalText(patches, after.size(), stamp.device, stamp.inode, before);
        const std::string journal =
            c.journal == 0   ? whole
            : c.journal == 1 ? whole.substr(0, whole.size() - 3)
            : c.journal == 2 ? handmade::Journal(handmade::Form::First, stamp.device, stamp.inode,
                                                 "", 11, {{10, "C"}})
                             : handmade::Journal(handmade::Form::Second, stamp.device, stamp.inode,
                                                 before, after.size(), {{0, "AB"}, {9, "CD"}});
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

// A patch of a file of several pages whose long write a kill ended short: the kernel stops it
// at a page of the file, in the bytes the file had or in those it grows by. Where the file is,
// and in a copy of its folder, the patch is completed; a copy changed since is refused.
TEST(PatchedFile, APatchWhoseWriteAKillCutShortIsCompletedInTheFolderAndInACopy)
{
    constexpr std::size_t kPage = 4096;
    std::string before;
    for (int line = 0; before.size() < 10000; ++line)
        before += "old row " + std::to_string(line) + "\r\n";
    before.resize(10000);
    std::string rows;
    for (int line = 0; rows.size() < 9000; ++line)
        rows += "new row " + std::to_string(line) + "\r\n";
    rows.resize(9000);
    const std::size_t rowsAt = 5000;
    const std::vector<FilePatch> patches = {{0, "HEAD"}, {rowsAt, rows}};
    const std::string after = "HEAD" + before.substr(4, rowsAt - 4) + rows;
    // The file when the write of the rows stopped at the offset given.
    const auto cutAt = [&](std::size_t at) {
        const std::string written = after.substr(0, at);
        return at < before.size() ? written + before.substr(at) : written;
    };
    struct Case
    {
        const char *what;
        std::string file;
        bool copied;
        bool read; // completed; else refused
    };
    std::string changed = cutAt(2 * kPage);
    changed[9000] ^= 1;
    const Case cases[] = {
        {"cut in the bytes the file had", cutAt(2 * kPage), false, true},
        {"cut in the bytes the file grows by", cutAt(3 * kPage), false, true},
        {"a copy cut in the bytes the file had", cutAt(2 * kPage), true, true},
        {"a copy cut in the bytes the file grows by", cutAt(3 * kPage), true, true},
        {"a copy changed since where the rows were not written yet", changed, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("file.csv");
        const FileStamp stamp = PlaceFile(path, c.file, c.copied);
        const std::string journal =
            PatchJournalText(patches, after.size(), stamp.device, stamp.inode, before);
        ASSERT_EQ(WriteFileAtomically(PatchJournalPath(path), journal), 0);
        std::string contents;
        EXPECT_EQ(ReadPatchedFile(path, contents), c.read ? 0 : kJournalDoesNotFit);
        EXPECT_TRUE(contents == (c.read ? after : std::string()));
        EXPECT_TRUE(ReadFileBytes(path) == (c.read ? after : c.file));
        EXPECT_EQ(FileExists(PatchJournalPath(path)), !c.read);
    }
}

// The check sum of a journal is no secret: a journal made by hand, or damaged and summed again,
// whose patches overflow, pass the end of the file, overlap, or give the file a size it never
// had on the way, is refused, and the file stays as it is.
TEST(PatchedFile, AJournalOfRangesOrSizesNoPatchMakesIsRefused)
{
    struct Case
    {
        const char *what;
        std::uint64_t size;
        std::vector<handmade::Patch> patches;
    };
    const std::uint64_t kFar = 1ull << 40;
    const Case cases[] = {
        {"a patch whose end overflows", 10, {{~0ull - 1, "abcd"}}},
        {"a patch far past the end", kFar + 2, {{kFar, "ab"}}},
        {"a patch past the end", 14, {{12, "ab"}}},
        {"a size far past the patches", 1ull << 30, {{8, "abc"}}},
        {"a size that cuts the patches off", 0, {{0, "ab"}}},
        {"patches out of order", 10, {{6, "ab"}, {2, "cd"}}},
        {"patches over each other", 10, {{2, "abcd"}, {4, "ef"}}},
        {"a patch that writes nothing", 10, {{4, ""}}},
        {"no patch", 0, {}},
    };
    for (const auto form : {handmade::Form::Pages, handmade::Form::Second}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            TempDir dir;
            const std::string path = dir.File("file.csv");
            const FileStamp stamp = PlaceFile(path, "0123456789", false);
            // The journal of the file where it is, its sums right.
            const std::string journal =
                handmade::Journal(form, stamp.device, stamp.inode, "0123456789", c.size, c.patches);
            ASSERT_EQ(WriteFileAtomically(PatchJournalPath(path), journal), 0);

            std::string contents = "left over";
            EXPECT_EQ(ReadPatchedFile(path, contents), kJournalDoesNotFit);
            EXPECT_EQ(contents, "");
            EXPECT_EQ(ReadFileBytes(path), "0123456789");
            EXPECT_TRUE(ReadFileBytes(PatchJournalPath(path)) == journal);

            // Nor does the writer ever write such a journal.
            std::vector<FilePatch> patches;
            for (const handmade::Patch &patch : c.patches)
                patches.push_back({patch.offset, patch.bytes});
            EXPECT_EQ(PatchFileSafely(path, patches, c.size, stamp.device, stamp.inode, 10), EINVAL);
            EXPECT_EQ(ReadFileBytes(path), "0123456789");
        }
    }
}

} // namespace
