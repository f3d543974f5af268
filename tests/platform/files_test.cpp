/*
 * Runs the file helpers against real files in a temporary folder made anew by each test that
 * writes, and reads the results back from disk. The writing helpers answer 0 on success and an
 * error otherwise. Most tests build up state step by step, so a later check rests on the files
 * that earlier lines left behind.
 */
#include "platform/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>

TEST(Files, AtomicWriteReplacesWholeAndKeepsTheMode)
{
    TempDir dir;
    const std::string path = dir.File("store.QSX");
    ASSERT_EQ(WriteFileAtomically(path, "first", 0600), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file exists by now with mode 0600, so the 0644 passed here must not widen it.
    ASSERT_EQ(WriteFileAtomically(path, "second", 0644), 0);
    EXPECT_EQ(ReadFileBytes(path), "second");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(WriteFileAtomically(dir.File("missing/x"), "y"), 0);
}

TEST(Files, ReplaceWithoutFlushLeavesNoTemporaryBehind)
{
    TempDir dir;
    const std::string path = dir.File("racedata.xml");
    ASSERT_EQ(ReplaceFile(path, "first"), 0);
    ASSERT_EQ(ReplaceFile(path, "second"), 0);
    EXPECT_EQ(ReadFileBytes(path), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The error comes back as the errno value itself, here for a folder that does not exist.
    EXPECT_EQ(ReplaceFile(dir.File("missing/x"), "y"), ENOENT);
    // The iterator skips "." and "..", so a count of 1 means that racedata.xml stands alone, even
    // after the failed write.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST(Files, WholeFilesAreReadWhateverTheirSize)
{
    TempDir dir;
    for (const std::size_t size : {0, 1, 65535, 65536, 65537, 300001}) {
        std::string bytes(size, '\0');
        // 65536 is no multiple of 23 (the remainder is 9), so the second 64 KB start at 'j'
        // instead of 'a', and a block read twice or out of place shows up.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>('a' + i % 23);
        WriteFileBytes(dir.File("f"), bytes);
        // Old content must be replaced and not appended to; for size 0 the string has to end up
        // empty.
        std::string read = "left over";
        EXPECT_EQ(ReadWholeFile(dir.File("f"), read), 0);
        EXPECT_EQ(read, bytes) << size;
    }
    // A file of the system that tells no size is read to its end.
    std::string status;
    EXPECT_EQ(ReadWholeFile("/proc/self/status", status), 0);
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_EQ(status.back(), '\n');
}

TEST(Files, NamesAreFoundWithoutRegardToCase)
{
    TempDir dir;
    WriteFileBytes(dir.File("Recovery.CSV"), "x");
    EXPECT_EQ(FindFileNoCase(dir.Path(), "recovery.csv"), dir.File("Recovery.CSV"));
    EXPECT_EQ(ResolvePathNoCase(dir.File("RECOVERY.csv")), dir.File("Recovery.CSV"));
    // A name with no match comes back joined to the folder as it was asked for.
    EXPECT_EQ(FindFileNoCase(dir.Path(), "new.csv"), dir.File("new.csv"));
    // From here two spellings exist side by side, which needs a case-sensitive file system; the
    // exact one wins.
    WriteFileBytes(dir.File("recovery.csv"), "y");
    EXPECT_EQ(FindFileNoCase(dir.Path(), "recovery.csv"), dir.File("recovery.csv"));
}

TEST(Files, LinesAreSplitOnCrLfOrLf)
{
    const struct { const char *text; std::vector<std::string> lines; } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    CrLfText text;
    text.Line("Class,Pro");
    text.Line("");
    EXPECT_EQ(text.Text(), "Class,Pro\r\n\r\n");
}

TEST(Files, FoldersAndJoins)
{
    TempDir dir;
    EXPECT_EQ(MakeFolder(dir.File("AutoSave")), 0);
    // A folder already there counts as success, while a plain file of that name does not.
    EXPECT_EQ(MakeFolder(dir.File("AutoSave")), 0);
    WriteFileBytes(dir.File("plain"), "");
    EXPECT_NE(MakeFolder(dir.File("plain")), 0);
    EXPECT_EQ(JoinPath("/data/", "/Results"), "/data/Results");
    EXPECT_EQ(JoinPath("/data", "Results"), "/data/Results");
}
