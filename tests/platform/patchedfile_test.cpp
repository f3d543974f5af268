// A file patched in place through its journal: a patch is written whole, a file no longer in
// the state the patch was made for is left alone, a journal that a kill left behind is played
// at the next read, and one that a power cut tore, or one of another file, is dropped.

#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>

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

TEST(PatchedFile, AJournalLeftBehindIsPlayedWhenWholeAndDroppedOtherwise)
{
    TempDir dir;
    const std::string path = dir.File("file.csv");
    const std::string journal = PatchJournalPath(path);
    ASSERT_EQ(WriteFileAtomically(path, "0123456789"), 0);
    FileStamp stamp;
    ASSERT_TRUE(GetFileStamp(path, stamp));
    const std::string text = PatchJournalText({{0, "AB"}, {9, "CD"}}, 11, stamp.device, stamp.inode);

    // Torn: the file stays as it was.
    ASSERT_EQ(WriteFileAtomically(journal, text.substr(0, text.size() - 3)), 0);
    SettlePatchedFile(path);
    EXPECT_EQ(ReadFileBytes(path), "0123456789");
    EXPECT_FALSE(FileExists(journal));

    // Of another file (its identity): dropped.
    ASSERT_EQ(WriteFileAtomically(journal, PatchJournalText({{0, "AB"}}, 2, stamp.device, stamp.inode + 1)), 0);
    SettlePatchedFile(path);
    EXPECT_EQ(ReadFileBytes(path), "0123456789");

    // Whole, and whether or not the patch had begun: played.
    ASSERT_EQ(WriteFileAtomically(journal, text), 0);
    SettlePatchedFile(path);
    EXPECT_EQ(ReadFileBytes(path), "AB2345678CD");
    EXPECT_FALSE(FileExists(journal));
    ASSERT_EQ(WriteFileAtomically(journal, text), 0);
    SettlePatchedFile(path);
    EXPECT_EQ(ReadFileBytes(path), "AB2345678CD");

    SettlePatchedFile(path); // no journal: nothing
    EXPECT_EQ(ReadFileBytes(path), "AB2345678CD");
}

} // namespace
