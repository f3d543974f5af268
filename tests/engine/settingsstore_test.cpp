/*
 * Checks the settings store from both sides: the exact bytes of its file, and the values that the
 * reading and writing functions give back. Those functions work on whichever store was installed
 * last, so a test opens one through the fixture before it calls them. A write changes the records
 * in memory and then saves the whole store, while a read that finds nothing only adds its default
 * in memory. To see what really reached the disk, the tests read the bytes or open a second store
 * on the same file.
 */
#include "engine/settingsstore.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

// A store on a file of the test's folder, installed as the one the accessors use.
class SettingsStoreTest : public ::testing::Test
{
protected:
    // By now the test's own store has been destroyed, so the pointer to it must not stay installed
    // for the next test.
    void TearDown() override { SetSettingsStore(nullptr); }

    // The caller owns the store and the accessors only borrow it: the result must be kept in a
    // variable for as long as they are used. Opening again installs the new store in place of the
    // earlier one.
    std::unique_ptr<CSettingsStore> Open()
    {
        auto store = std::make_unique<CSettingsStore>(path);
        SetSettingsStore(store.get());
        return store;
    }

    TempDir dir;
    // Read at the time of Open, so a test may set another path first. It stands below dir because
    // its initial value is made from it.
    std::string path = dir.File("tavrick.QSX");
};

// Takes ints because values such as 0xA5 do not fit a signed char, and a braced list would refuse
// to narrow them.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

} // namespace

TEST_F(SettingsStoreTest, FileIsHeaderThenRotatedEscapedFrames)
{
    auto store = Open();
    // The text comes before the name in this call, and the number before the name in SetDword.
    // Both calls meet in one record: root 1, key A, name B, number 2, text C.
    store->SetStringAt(1, "A", "C", "B");
    store->OpenKey(1, "A");
    store->SetDword(2, "B");
    // Its number is never set and is written as 0.
    store->SetStringAt(1, "K", "K\xB4\xEF", "x");
    ASSERT_EQ(store->Save(), 0);

    // "1,A,B,2,C" with every byte rotated right by one bit.
    const std::string first = Bytes({0xA5, 0x98, 0x16, 0xA0, 0x16, 0x21, 0x16, 0x19, 0x16, 0xA1, 0x5A});
    // "1,K,x,0,K\xB4\xEF": 'K' rotates to the frame start, 0xB4 to the frame end and 0xEF to
    // the escape byte, so all three are escaped.
    const std::string second = Bytes({0xA5, 0x98, 0x16, 0xF7, 0x25, 0x16, 0x3C, 0x16, 0x18, 0x16,
                                      0xF7, 0x25, 0xF7, 0x52, 0xF7, 0xF7, 0x5A});
    // The escaped pairs are F7 25, F7 52 and F7 F7. Neither frame byte occurs in them, so a reader
    // can take each bare A5 or 5A as the edge of a frame.
    EXPECT_EQ(ReadFileBytes(path), "QSXREG" + first + second);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, WrittenValuesReadBackWhole)
{
    {
        auto store = Open();
        EXPECT_EQ(WriteSettingString(kSettingsRoot, "Miscl", "OrgName", "Speedway, Inc., \"West\""), 0);
        // Above 2147483647, so it comes back right only if the number is kept and parsed as
        // unsigned.
        EXPECT_EQ(WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 4000000000u), 0);
        // The same name as the number above: one record has room for both, and writing one half
        // leaves the other alone.
        EXPECT_EQ(WriteSettingString(kSettingsRoot, "Miscl", "MinTime", "text half"), 0);
        std::string every;
        for (int b = 1; b < 256; ++b)
            every += static_cast<char>(b);
        EXPECT_EQ(WriteSettingString(kSettingsRoot, "Bytes", "All", every), 0);
    }
    auto store = Open();
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "OrgName", "-"), "Speedway, Inc., \"West\"");
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "MinTime", 0), 4000000000u);
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "MinTime", "-"), "text half");
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Bytes", "All", "").size(), 255u);
    // OrgName, MinTime and All: the number and the text of MinTime share a record.
    EXPECT_EQ(store->Records().size(), 3u);
}

TEST_F(SettingsStoreTest, TextIsCutToTheReadersCapacity)
{
    auto store = Open();
    WriteSettingString(kSettingsRoot, "Miscl", "Long", std::string(100, 'a'));
    char buffer[64];
    std::size_t length = 0;
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "Long", buffer, sizeof buffer, "", &length), 0);
    // 64 bytes of buffer hold 63 characters and the closing zero. The length tells what was
    // copied, not the 100 characters stored, and the cut is not an error.
    EXPECT_EQ(length, 63u);
    EXPECT_EQ(std::string(buffer), std::string(63, 'a'));
}

TEST_F(SettingsStoreTest, MissingValueTakesTheDefaultAndReachesTheFileWithTheNextWrite)
{
    auto store = Open();
    const std::string before = ReadFileBytes(path);
    std::uint32_t type = 0;
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DecoderType", &type, 1), 0);
    EXPECT_EQ(type, 1u);
    char buffer[16];
    std::size_t length = 0;
    ReadSettingString(kSettingsRoot, "ZARN", "IPAddress", buffer, sizeof buffer, "10.0.0.1", &length);
    EXPECT_EQ(std::string(buffer, length), "10.0.0.1");
    // Both defaults are now in the store's memory, but reading alone must not touch the file.
    EXPECT_EQ(ReadFileBytes(path), before);

    WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 5);
    // A second store that is not installed, so the query below sees what the file holds and not
    // the first store's memory.
    auto reread = std::make_unique<CSettingsStore>(path);
    reread->OpenKey(kSettingsRoot, "Miscl");
    std::uint32_t stored = 0;
    ASSERT_EQ(reread->QueryDword(stored, "DecoderType"), 0);
    EXPECT_EQ(stored, 1u);
}

TEST_F(SettingsStoreTest, FirstMatchWinsAndKeysAreCaseSensitive)
{
    {
        // ParseRecord adds a record without looking for one of the same name, which gives the
        // duplicate this test needs; a write through the accessors would change the first instead.
        CSettingsStore handMade(path);
        handMade.ParseRecord("2147483651,Miscl,MinTime,7,first");
        handMade.ParseRecord("2147483651,Miscl,MinTime,9,second");
        handMade.Save();
    }
    auto store = Open();
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "MinTime", 0), 7u);
    WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 8);
    // The write goes to the same record that a read finds. The second stays at 9, hidden behind
    // the first.
    EXPECT_EQ(store->Records()[0].number, 8u);
    EXPECT_EQ(store->Records()[1].number, 9u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "miscl", "MinTime", 3), 3u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "mintime", 4), 4u);
}

TEST_F(SettingsStoreTest, DamagedFramesAndTrailingBytesAreSkipped)
{
    std::string body = "2147483651,Miscl,MinTime,5,";
    CSettingsStore::ScrambleOut(body);
    std::string noCommas = "garbage";
    CSettingsStore::ScrambleOut(noCommas);
    // In order: loose bytes after the header, a closed frame without the commas of a record, more
    // loose bytes, one good frame, and a frame that never ends. Only the good one becomes a
    // record.
    WriteFileBytes(path, "QSXREG" "junk\xA5" + noCommas + "\x5A" "junk\xA5" + body + "\x5A" "\xA5" "unfinished");
    auto store = Open();
    ASSERT_EQ(store->Records().size(), 1u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "MinTime", 0), 5u);
}

TEST_F(SettingsStoreTest, FileThatIsNotAStoreIsKeptAsideBeforeTheFirstWrite)
{
    WriteFileBytes(path, "this was someone's file");
    auto store = Open();
    EXPECT_TRUE(store->Records().empty());
    // Opening leaves the file as it was; the write below is what replaces it.
    EXPECT_EQ(ReadFileBytes(path), "this was someone's file");
    EXPECT_EQ(WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1), 0);
    EXPECT_EQ(ReadFileBytes(path + ".bad"), "this was someone's file");
    EXPECT_EQ(ReadFileBytes(path).substr(0, 6), "QSXREG");
}

TEST_F(SettingsStoreTest, UnwritableFileIsReportedAndSavesFail)
{
    MessageBoxRecorder boxes;
    // Set before Open. The folder does not exist, so no file can be made there.
    path = dir.File("missing-folder/tavrick.QSX");
    auto store = Open();
    EXPECT_TRUE(store->Records().empty());
    EXPECT_FALSE(store->ChangesAreKept());
    EXPECT_NE(WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1), 0);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0), 1u);
    // TellIfChangesAreNotKept is not called here: the failed write raises the box by itself.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The settings file \"" + path +
                                    "\" cannot be written: The file could not be located.\nThe "
                                    "program runs on the settings it holds; changes made now are "
                                    "not kept when it ends.");
}

TEST(SettingsStoreName, ProgramExtensionIsReplacedInTheFileNameOnly)
{
    const std::string name = CSettingsStore::DefaultFileName();
    // Asserted because size() - 4 would wrap round for a shorter name and substr would throw.
    ASSERT_GE(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".QSX");
    // Holds only while the test program is named engine_tests; find is used since a folder may
    // stand before the name.
    EXPECT_NE(name.find("engine_tests.QSX"), std::string::npos);
}

// Written through a symbolic link, the store replaces the file the link names and keeps the
// link (a settings file kept on another disk, or shared by two program folders).
TEST_F(SettingsStoreTest, AStoreThroughALinkWritesTheFileItNamesAndKeepsTheLink)
{
    const std::string real = dir.File("settings/real.QSX");
    std::filesystem::create_directories(dir.File("settings"));
    // A relative target is taken from the folder the link is in, so it names the same file as
    // real. That file does not exist yet, and the first write has to make it through the link.
    std::filesystem::create_symlink("settings/real.QSX", path);
    {
        auto store = Open();
        WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 5);
    }
    // A save that put its new file at the link's own path would leave a regular file here and the
    // named one unwritten.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    ASSERT_TRUE(std::filesystem::is_regular_file(real));
    CSettingsStore reread(real);
    reread.OpenKey(kSettingsRoot, "Miscl");
    std::uint32_t stored = 0;
    ASSERT_EQ(reread.QueryDword(stored, "MinTime"), 0);
    EXPECT_EQ(stored, 5u);

    // The second round writes with the named file already there, so it is replaced and not made;
    // the link must outlast that too.
    auto again = Open();
    WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 6);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}
