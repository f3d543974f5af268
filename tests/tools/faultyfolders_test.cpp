// The test shell and tavrick-settings where folders fail them, as they are run at a desk: a data
// folder on a disk that went read-only, a web data folder that is gone, and temporary files a
// crash left in the folders the operator chose.

#include "platform/files.h"
#include "tests/support/childprocess.h"
#include "tests/support/shellprocess.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every line the shell printed for the script, run in the folder with its settings there.
std::vector<std::string> RunShell(const TempDir &dir, const std::string &script)
{
    ShellProcess shell(TAVRICK_SH, dir);
    EXPECT_TRUE(shell.Started());
    shell.Send(script);
    shell.CloseInput();
    std::vector<std::string> lines;
    for (std::string line = shell.ReadLine(kPatience); !line.empty(); line = shell.ReadLine(kPatience))
        lines.push_back(line);
    EXPECT_EQ(shell.Wait(), 0);
    return lines;
}

// tavrick-settings on the file, its output and errors together.
ProgramResult Settings(const std::string &file, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {TAVRICK_SETTINGS, file});
    return RunProgram(arguments);
}

// A lap under the stored minimum of 30 s, then one over it.
const char *const kRace = "flag green\nx 1 11 10\nx 2 11 25\nx 3 11 45\ndump standings\nquit\n";

} // namespace

TEST(FaultyFolders, ReadOnlyDataFolderScoresOnTheStoredSettingsAndTellsOnce)
{
    SmallFileSystem disk(4 << 20);
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << disk.Unavailable();
    RunShell(disk.Folder(), "opt MinTime 30\nquit\n");
    TempDir writable;
    RunShell(writable, "opt MinTime 30\nquit\n");
    const std::vector<std::string> expected = LinesStarting(RunShell(writable, kRace), "P1 ");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_NE(expected[0].find("counted=2"), std::string::npos) << expected[0];

    ASSERT_TRUE(disk.MakeReadOnly());
    const std::string store = disk.File("tavrick.QSX");
    const std::vector<std::string> lines = RunShell(disk.Folder(), kRace);
    EXPECT_EQ(LinesStarting(lines, "P1 "), expected);
    const std::vector<std::string> told = LinesStarting(lines, "BOX The settings file");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "BOX The settings file \"" + store +
                           "\" cannot be written: The file could not be accessed.\\nThe program "
                           "runs on the settings it holds; changes made now are not kept when it "
                           "ends.");

    // The tool reads it as it is, and refuses to write it, saying why.
    EXPECT_EQ(Settings(store, {"get", "Miscl", "MinTime"}).output, "30\t\n");
    const ProgramResult dump = Settings(store, {"dump"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("Miscl\tMinTime\t30\t\n"), std::string::npos) << dump.output;
    const ProgramResult refused = Settings(store, {"setnum", "Miscl", "MinTime", "5"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("cannot be written"), std::string::npos) << refused.output;
    EXPECT_EQ(Settings(store, {"get", "Miscl", "MinTime"}).output, "30\t\n");
}

TEST(FaultyFolders, LiveRaceDataThatCannotBeWrittenIsToldOnceUntilItCanBeAgain)
{
    TempDir dir;
    const std::string web = dir.File("web");
    ShellProcess shell(TAVRICK_SH, dir);
    ASSERT_TRUE(shell.Started());
    // Each tick rewrites the live file; "live" waits for the rewrites and prints LIVE.
    auto ticks = [&shell](int count) {
        for (int i = 0; i < count; ++i)
            shell.Send("tick");
        shell.Send("live");
        std::vector<std::string> boxes;
        for (std::string line = shell.ReadLine(kPatience); line.rfind("LIVE", 0) != 0;
             line = shell.ReadLine(kPatience)) {
            if (line.empty())
                return std::vector<std::string>{"no LIVE line"};
            if (line.rfind("BOX", 0) == 0)
                boxes.push_back(line);
        }
        return boxes;
    };
    shell.Send("setnum Miscl ExportXML 1");
    shell.Send("set Miscl SaveWebPath " + web);
    shell.Send("flag green");
    shell.Send("x 1 11 10");
    const std::vector<std::string> first = ticks(3);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "BOX Live Race Data - The file could not be located.\\n\"" + web +
                            "/racedata.xml\" could not be written: the web pages show the race "
                            "data written last until it can be.");
    EXPECT_TRUE(ticks(3).empty());

    ASSERT_EQ(MakeFolder(web), 0);
    EXPECT_TRUE(ticks(1).empty());
    EXPECT_TRUE(FileExists(web + "/racedata.xml"));
    ASSERT_EQ(unlink((web + "/racedata.xml").c_str()), 0);
    ASSERT_EQ(rmdir(web.c_str()), 0);
    EXPECT_EQ(ticks(3).size(), 1u);

    // The shell's own exports of the live data and the feed say why they wrote nothing.
    shell.Send("export live " + web + "/live.xml");
    EXPECT_EQ(shell.ReadLine(), "BOX Live Race Data - The file could not be located.");
    EXPECT_EQ(shell.ReadLine(), "EXPORTED kind=live path=" + web + "/live.xml files=0");
    shell.Send("export feed " + web + "/feed.xml");
    EXPECT_EQ(shell.ReadLine(), "BOX Race Data Feed - The file could not be located.");
    EXPECT_EQ(shell.ReadLine(), "EXPORTED kind=feed path=" + web + "/feed.xml files=0");
    shell.Send("quit");
    EXPECT_EQ(shell.Wait(), 0);
}

TEST(FaultyFolders, TemporaryFilesACrashLeftInTheChosenFoldersGoAtTheNextStart)
{
    TempDir dir;
    const std::string folders[] = {dir.File("web"), dir.File("pages"), dir.File("tables"),
                                   dir.File("xml"), dir.File("saved")};
    for (const std::string &folder : folders)
        ASSERT_EQ(MakeFolder(folder), 0);
    RunShell(dir, "set Miscl SaveWebPath " + folders[0] + "\nset Miscl SaveHTMLPath " + folders[1] +
                 "\nset Miscl SaveCSVPath " + folders[2] + "\nset Miscl SaveXMLPath " + folders[3] +
                 "\nset Miscl SavePath " + folders[4] + "\nquit\n");
    const std::string gone = std::to_string(ExitedProcessId());
    for (const std::string &folder : folders) {
        WriteFileBytes(folder + "/s-13-113.htm.~" + gone + ".W2tH8U", "left");
        // The operator's own files stay, whatever their names.
        WriteFileBytes(folder + "/s-13-113.htm", "kept");
        WriteFileBytes(folder + "/notes.txt.W2tH8U", "kept");
    }
    RunShell(dir, "quit\n");
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(FileExists(folder + "/s-13-113.htm.~" + gone + ".W2tH8U"));
        EXPECT_TRUE(FileExists(folder + "/s-13-113.htm"));
        EXPECT_TRUE(FileExists(folder + "/notes.txt.W2tH8U"));
    }
}
