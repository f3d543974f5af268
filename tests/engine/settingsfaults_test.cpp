// The settings store on damaged files and on a read-only disk, and held against other writers
// while the program runs; the files a crash left behind removed at start.

#include "engine/settingsstore.h"
#include "engine/startupfiles.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "tests/support/childprocess.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <tuple>
#include <unistd.h>

namespace {

using RecordKey = std::tuple<std::string, std::string, std::uint32_t, std::string>;

// The number and text are part of each entry, so two sets agree on a record only when its value is
// the same too, not just its name. The order of the records plays no part.
std::set<RecordKey> Keys(const CSettingsStore &store)
{
    std::set<RecordKey> keys;
    for (const SettingsRecord &record : store.Records())
        keys.emplace(record.keyPath, record.name, record.number, record.text);
    return keys;
}

// A store of 40 records as the program writes it.
std::string GoodStore(const std::string &path)
{
    {
        // Each write below saves through this store, so the file is complete once the loop ends.
        // The comma in the text checks that the last field of a record may hold the character that
        // separates the fields.
        CSettingsStore store(path);
        SetSettingsStore(&store);
        for (int i = 0; i < 40; ++i)
            WriteSettingString(kSettingsRoot, "Miscl", "Value" + std::to_string(i),
                               "text, with a comma " + std::to_string(i));
        // The store is taken out of use before the block ends it, so the accessors are not left
        // pointing at an object that has gone.
        SetSettingsStore(nullptr);
    }
    return ReadFileBytes(path);
}

// The position of the n-th byte of the value in the text.
std::size_t Nth(const std::string &text, char byte, int n)
{
    // n counts from 0: in "abab", the byte 'b' with n = 1 is found at 3. The text must hold at
    // least n + 1 of the byte, because a failed find gives npos, and npos + 1 wraps to 0 and
    // starts the search again from the front.
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i)
        at = text.find(byte, i == 0 ? 0 : at + 1);
    return at;
}

class SettingsFaults : public ::testing::Test
{
protected:
    // The stores are locals of the tests and have gone by the time this runs, also when an ASSERT
    // ended the test early. Clearing the installed pointer keeps it from reaching the next test.
    void TearDown() override { SetSettingsStore(nullptr); }

    TempDir dir;
    // Must stay below dir: members are built in the order they are declared, and this one calls
    // dir.File.
    std::string path = dir.File("tavrick.QSX");
};

} // namespace

// Each damage must cost no more than the records it touches: the rest are read, the damaged bytes
// are copied to the ".bad" file, and one box tells of it. The first write then makes a sound file
// out of what was read, so opening it again finds nothing to tell.
TEST_F(SettingsFaults, DamagedStoreKeepsWhatItReadIsCopiedAsideAndTellsOnce)
{
    const std::string good = GoodStore(dir.File("good.QSX"));
    // The bytes that open and close a frame. A record's own bytes are escaped when they would
    // equal one of these, so Nth with n = 9 finds the end of the tenth frame and not a byte inside
    // a record.
    const char start = static_cast<char>(0xA5), end = static_cast<char>(0x5A);
    const struct
    {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"a frame end removed", std::string(good).erase(Nth(good, end, 9), 1)},
        {"a frame start removed", std::string(good).erase(Nth(good, start, 20), 1)},
        {"a frame end changed", std::string(good).replace(Nth(good, end, 30), 1, "x")},
        {"junk appended", good + "\x01\x02junk"},
        {"a root tag that is no number", [&] {
             // A complete frame with its commas in place, so only the x after the root number can
             // make it damage.
             std::string body = "2147483651x,Miscl,Broken,1,";
             // Done before the frame bytes go on, because those stand in the file as they are
             // while the body is rotated and escaped.
             CSettingsStore::ScrambleOut(body);
             return good + start + body + end;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the copy is named ".bad" each time; a second damaged
        // store in one folder would get ".2.bad".
        TempDir folder;
        const std::string file = folder.File("tavrick.QSX");
        WriteFileBytes(file, c.bytes);
        // Made before the store, since opening the damaged file is what raises the box.
        MessageBoxRecorder boxes;
        std::set<RecordKey> read;
        {
            CSettingsStore store(file);
            SetSettingsStore(&store);
            read = Keys(store);
            EXPECT_GT(read.size(), 5u);
            ASSERT_EQ(boxes.Texts().size(), 1u);
            EXPECT_NE(boxes.Texts()[0].find("is damaged"), std::string::npos);
            EXPECT_NE(boxes.Texts()[0].find(file + ".bad"), std::string::npos);
            // Compared before the first write, so the copy is shown to be made on opening, with
            // all the damaged bytes in it.
            EXPECT_EQ(ReadFileBytes(file + ".bad"), c.bytes);
            EXPECT_EQ(WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1), 0);
            SetSettingsStore(nullptr);
        }
        CSettingsStore again(file);
        const std::set<RecordKey> kept = Keys(again);
        // Checked one way only: the file also holds DemoMode, which was not among the records
        // read.
        for (const RecordKey &key : read)
            EXPECT_TRUE(kept.count(key)) << std::get<1>(key);
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
}

TEST_F(SettingsFaults, StoreOnAReadOnlyDiskIsReadAndTellsOnceThatChangesAreNotKept)
{
    SmallFileSystem disk(1 << 20);
    // Unavailable gives the reason as text when the disk cannot be made here; the test is then
    // skipped, not failed.
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << disk.Unavailable();
    // The store is written while the disk still takes writes, so that there is a value of 30 to
    // tell apart from the default of 5.
    const std::string stored = disk.File("tavrick.QSX");
    {
        CSettingsStore store(stored);
        SetSettingsStore(&store);
        ASSERT_EQ(WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 30), 0);
        SetSettingsStore(nullptr);
    }
    ASSERT_TRUE(disk.MakeReadOnly());
    const std::string before = ReadFileBytes(stored);

    MessageBoxRecorder boxes;
    CSettingsStore store(stored);
    SetSettingsStore(&store);
    // The stored values, not the defaults; nothing shown until the program can show a box.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "MinTime", 5), 30u);
    EXPECT_FALSE(store.ChangesAreKept());
    EXPECT_TRUE(boxes.Texts().empty());
    store.TellIfChangesAreNotKept();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The settings file \"" + stored +
                                    "\" cannot be written: The file could not be accessed.\nThe "
                                    "program runs on the settings it holds; changes made now are "
                                    "not kept when it ends.");
    // A change is the store's for this run, and told of no more.
    EXPECT_NE(WriteSettingDword(kSettingsRoot, "Miscl", "MinTime", 20), 0);
    // The write failed only in reaching the disk: the value was changed in memory first, so it
    // reads back as 20 and not as the stored 30.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "MinTime", 5), 20u);
    store.TellIfChangesAreNotKept();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(ReadFileBytes(stored), before);

    // A store not yet made on that disk is an empty one, told of the same way.
    CSettingsStore missing(disk.File("other.QSX"));
    EXPECT_TRUE(missing.Records().empty());
    EXPECT_FALSE(missing.ChangesAreKept());
    EXPECT_EQ(boxes.Texts().size(), 1u);
    // Each store keeps its own account of having told: the first one stays silent by now, and this
    // one still raises its box.
    missing.TellIfChangesAreNotKept();
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

// A failed save silences the ones after it, and a successful save ends that silence. A and B fail
// with one box between them, C is saved, and D's failure raises the second box.
TEST_F(SettingsFaults, SaveThatFailsIsToldOnceUntilOneSucceeds)
{
    MessageBoxRecorder boxes;
    const std::string folder = dir.File("settings");
    ASSERT_EQ(MakeFolder(folder), 0);
    CSettingsStore store(folder + "/tavrick.QSX");
    SetSettingsStore(&store);
    ASSERT_TRUE(store.ChangesAreKept());
    store.TellIfChangesAreNotKept();
    EXPECT_TRUE(boxes.Texts().empty());
    // The folder goes away under the running program, and comes back.
    std::remove((folder + "/tavrick.QSX").c_str());
    // rmdir takes only an empty folder, so a store file has to go first. The result of that
    // removal is not checked, as nothing has been written yet and there may be no file.
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    EXPECT_NE(WriteSettingDword(kSettingsRoot, "Miscl", "A", 1), 0);
    EXPECT_NE(WriteSettingDword(kSettingsRoot, "Miscl", "B", 2), 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("The file could not be located."), std::string::npos);
    ASSERT_EQ(MakeFolder(folder), 0);
    EXPECT_EQ(WriteSettingDword(kSettingsRoot, "Miscl", "C", 3), 0);
    // Asserted, unlike the removal above: the save of C must have made the file.
    ASSERT_EQ(unlink((folder + "/tavrick.QSX").c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    EXPECT_NE(WriteSettingDword(kSettingsRoot, "Miscl", "D", 4), 0);
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST_F(SettingsFaults, EachDamagedStoreGetsACopyOfItsOwn)
{
    MessageBoxRecorder boxes;
    // The header is right but no frame follows it, which counts as damage. The store is opened and
    // dropped at once: opening alone makes the copy.
    WriteFileBytes(path, "QSXREG first damage");
    { CSettingsStore store(path); }
    WriteFileBytes(path, "QSXREG second damage");
    { CSettingsStore store(path); }
    // Without the header the file is no store at all, and the third box has a wording of its own.
    WriteFileBytes(path, "not a store at all");
    { CSettingsStore store(path); }
    EXPECT_EQ(ReadFileBytes(path + ".bad"), "QSXREG first damage");
    EXPECT_EQ(ReadFileBytes(path + ".2.bad"), "QSXREG second damage");
    EXPECT_EQ(ReadFileBytes(path + ".3.bad"), "not a store at all");
    ASSERT_EQ(boxes.Texts().size(), 3u);
    EXPECT_NE(boxes.Texts()[2].find("is not a settings file"), std::string::npos);
}

TEST_F(SettingsFaults, StoreWrittenByTheProgramIsNoDamage)
{
    // Before the recorder is made, so that only the boxes raised by opening the finished file are
    // counted.
    GoodStore(path);
    MessageBoxRecorder boxes;
    CSettingsStore store(path);
    EXPECT_EQ(store.Records().size(), 40u);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(FileExists(path + ".bad"));
}

// HeldBy gives the process id of the holder, or 0 when there is none. The lock belongs to the one
// open of it and not to the process, so this process is refused a second hold as well. It ends
// with the store.
TEST_F(SettingsFaults, RunningProgramHoldsItsStore)
{
    EXPECT_EQ(CSettingsStore::HeldBy(path), 0);
    {
        CSettingsStore store(path);
        ASSERT_TRUE(store.HoldAgainstOtherWriters());
        EXPECT_EQ(CSettingsStore::HeldBy(path), getpid());
        // Another holder (another open of the lock) is refused.
        EXPECT_EQ(FileLock::TryHold(path), nullptr);
    }
    EXPECT_EQ(CSettingsStore::HeldBy(path), 0);
    EXPECT_NE(FileLock::TryHold(path), nullptr);
}

TEST_F(SettingsFaults, TemporaryFilesACrashLeftAreRemovedAtStart)
{
    // The id of a process that has ended, against the parent's id below, which is in use while the
    // test runs. A temporary file that carries a living process's id may still be in use and must
    // stay.
    const int dead = ExitedProcessId();
    const std::string data = dir.Path();
    ASSERT_EQ(MakeFolder(data + "/AutoSave"), 0);
    ASSERT_EQ(MakeFolder(data + "/settings"), 0);
    const std::string living = std::to_string(getppid());
    const std::string gone = std::to_string(dead);
    // Leftovers come in two forms, with "~" and a process id or with a six-character ending alone.
    // Such an ending is not enough by itself: "AutoSave/Heat 1.csv.202406" and "notes.txt.123456"
    // stay. "Recovery.CSV" shows that case does not matter in the name.
    const struct
    {
        std::string name;
        bool removed;
    } files[] = {
        {"recovery.csv.~" + gone + ".Ab3dE9", true},
        {"recovery.csv.~" + living + ".Ab3dE9", false},
        {"recovery.csv.q1W2e3", true},
        {"Recovery.CSV.q1W2e4", true},
        {"CurSeqNum.DAT.zz9ZZ9", true},
        {"AutoSave/Heat 1.csv.~" + gone + ".x1x1x1", true},
        {"AutoSave/Heat 1.csv.202406", false},
        {"settings/tavrick.QSX.~" + gone + ".k9k9k9", true},
        {"settings/tavrick.QSX.Qq1Qq1", true},
        {"recovery.csv", false},
        {"notes.txt.123456", false},
    };
    for (const auto &file : files)
        WriteFileBytes(data + "/" + file.name, "x");
    // A folder the operator chose for the web data or an export: only this system's own
    // temporary files go, the operator's files stay whatever their names.
    TempDir chosen;
    // Here a name must carry the id of a process that has ended. "report.htm.q1W2e3" stays, though
    // the same ending on recovery.csv in the data folder is removed.
    const struct
    {
        std::string name;
        bool removed;
    } chosenFiles[] = {
        {"s-13-113.htm.~" + gone + ".W2tH8U", true},
        {"racedata.xml.~" + living + ".W2tH8U", false},
        {"s-13-113.htm", false},
        {"report.htm.q1W2e3", false},
    };
    for (const auto &file : chosenFiles)
        WriteFileBytes(chosen.File(file.name), "x");
    // Seven files go from the data folder and its subfolders and one from the chosen folder, which
    // makes 8. Whoever adds a row marked as removed must raise this number.
    EXPECT_EQ(
        RemoveLeftoverTemporaryFiles(data, data + "/settings/tavrick.QSX", {chosen.Path(), ""}), 8);
    for (const auto &file : files)
        EXPECT_EQ(FileExists(data + "/" + file.name), !file.removed) << file.name;
    for (const auto &file : chosenFiles)
        EXPECT_EQ(FileExists(chosen.File(file.name)), !file.removed) << file.name;
}
