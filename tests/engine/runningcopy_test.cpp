// One copy of the program at a time in a data folder and on a settings file: a second copy is
// refused with the text of its box, and takes over once the first has gone, its lock files with
// it. A folder that takes no lock (a read-only disk) refuses nobody.

#include "engine/runningcopy.h"

#include "engine/settingsstore.h"
#include "platform/files.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

std::string Named(const std::string &where, const char *what)
{
    return "Tavrick is already running " + where + " (process " + std::to_string(getpid()) +
           ").  Two copies would write over each other's " + what +
           ", so this copy does not start and times nothing.\n\nUse the copy that is running, or "
           "close it first.";
}

} // namespace

TEST(RunningCopy, ASecondCopyOnTheSameFolderOrSettingsIsRefusedUntilTheFirstHasGone)
{
    TempDir dir;
    const std::string folder = dir.File("data");
    const std::string other = dir.File("other");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(other);
    auto settings = std::make_unique<CSettingsStore>(dir.File("tavrick.QSX"));
    CSettingsStore otherSettings(dir.File("other.QSX"));
    CSettingsStore sameSettings(dir.File("tavrick.QSX"));

    struct Case
    {
        const char *name;
        CSettingsStore &settings;
        std::string folder;
        std::string refusal;
    };
    const Case cases[] = {
        {"the same folder", otherSettings, folder,
         Named("in the data folder \"" + folder + "\"", "recovery file and sessions")},
        {"the same settings", sameSettings, other,
         Named("with the settings file \"" + dir.File("tavrick.QSX") + "\"", "settings")},
    };
    {
        RunningCopy first;
        ASSERT_TRUE(first.Hold(*settings, folder));
        EXPECT_TRUE(first.Refusal().empty());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            RunningCopy second;
            EXPECT_FALSE(second.Hold(c.settings, c.folder));
            EXPECT_EQ(second.Refusal(), c.refusal);
        }
        // A refused copy let go of what it held on the way: the other folder is free.
        RunningCopy third;
        EXPECT_TRUE(third.Hold(otherSettings, other));
    }
    // The first copy ends: its store goes after it.
    settings.reset();
    EXPECT_FALSE(FileExists(folder + "/recovery.csv.lock"));
    EXPECT_FALSE(FileExists(dir.File("tavrick.QSX.lock")));
    for (const Case &c : cases) {
        RunningCopy next;
        EXPECT_TRUE(next.Hold(c.settings, c.folder)) << c.name;
    }
}

// A data folder on a write-protected stick: nothing can be locked there, nor need be.
TEST(RunningCopy, AReadOnlyFolderIsHeldByNobody)
{
    SmallFileSystem disk(1 << 20);
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << disk.Unavailable();
    ASSERT_TRUE(disk.MakeReadOnly());
    TempDir dir;
    CSettingsStore settings(dir.File("tavrick.QSX"));
    RunningCopy copy;
    EXPECT_TRUE(copy.Hold(settings, disk.Path()));
}

// A copy refused for its data folder writes nothing: its settings file is not made, empty, on
// the way. The first value written makes it.
TEST(RunningCopy, ACopyRefusedForItsFolderMakesNoSettingsFile)
{
    TempDir dir;
    const std::string folder = dir.File("data");
    std::filesystem::create_directories(folder);
    CSettingsStore settings(dir.File("tavrick.QSX"));
    RunningCopy first;
    ASSERT_TRUE(first.Hold(settings, folder));

    const std::string secondFile = dir.File("second.QSX");
    {
        CSettingsStore secondSettings(secondFile);
        RunningCopy second;
        EXPECT_FALSE(second.Hold(secondSettings, folder));
    }
    EXPECT_FALSE(FileExists(secondFile));

    CSettingsStore later(secondFile);
    later.OpenKey(kSettingsRoot, "Miscl");
    later.SetDword(5, "MinTime");
    EXPECT_EQ(later.Save(), 0);
    EXPECT_TRUE(FileExists(secondFile));
}

// A settings file reached through a symbolic link is the file it names: a copy started on the
// link is refused while another holds the file, and the other way round.
TEST(RunningCopy, ASettingsFileThroughALinkIsHeldAsTheFileItNames)
{
    TempDir dir;
    const std::string file = dir.File("tavrick.QSX");
    const std::string link = dir.File("link.QSX");
    std::filesystem::create_symlink("tavrick.QSX", link);
    std::filesystem::create_directories(dir.File("one"));
    std::filesystem::create_directories(dir.File("two"));
    for (const auto &[held, second] : {std::pair{file, link}, std::pair{link, file}}) {
        SCOPED_TRACE(held);
        CSettingsStore firstSettings(held);
        RunningCopy first;
        ASSERT_TRUE(first.Hold(firstSettings, dir.File("one")));
        CSettingsStore secondSettings(second);
        RunningCopy copy;
        EXPECT_FALSE(copy.Hold(secondSettings, dir.File("two")));
        EXPECT_EQ(copy.Refusal(), Named("with the settings file \"" + second + "\"", "settings"));
    }
}
