// tavrick-settings beside a running program: it refuses to write the store the program holds
// (the program's next save would undo the change) and says why; once the program has ended it
// writes as before. The test shell holds its store as the program does, and its data root: a
// second shell there ends at once.

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

struct ToolRun
{
    int status = -1;
    std::string output;
};

ToolRun Settings(const std::string &file, const std::string &arguments)
{
    ToolRun run;
    const std::string command = std::string(TAVRICK_SETTINGS) + " '" + file + "' " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        run.output += chunk.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(SettingsTool, RefusesTheStoreOfARunningProgramAndSaysWhy)
{
    TempDir dir;
    const std::string store = dir.File("tavrick.QSX");
    {
        ShellProcess shell(TAVRICK_SH, dir);
        ASSERT_TRUE(shell.Started());
        shell.Send("setnum Miscl DemoMode 0");
        shell.Send("dump standings");
        ASSERT_EQ(shell.ReadLine(), "END");

        const ToolRun refused = Settings(store, "setnum Miscl DemoMode 1");
        EXPECT_EQ(refused.status, 3);
        EXPECT_NE(refused.output.find("is in use by a running program"), std::string::npos)
            << refused.output;
        EXPECT_NE(refused.output.find("nothing was written"), std::string::npos);
        // Reading is harmless.
        EXPECT_EQ(Settings(store, "get Miscl DemoMode").output, "0\t\n");
        shell.Send("quit");
        EXPECT_EQ(shell.Wait(), 0);
    }
    EXPECT_EQ(Settings(store, "setnum Miscl DemoMode 1").status, 0);
    EXPECT_EQ(Settings(store, "get Miscl DemoMode").output, "1\t\n");
}

// A second shell in the data root of a running one holds nothing: it tells why in a box line
// and ends before it times or writes anything there.
TEST(SettingsTool, ASecondShellOnTheDataRootSaysSoAndEnds)
{
    TempDir dir;
    ShellProcess first(TAVRICK_SH, dir);
    first.Send("flag green\nx 1 11 10\ndump log");
    ASSERT_EQ(first.ReadLine(), "PUBLISH tx=11 lap=1 counted=1");
    const std::string recovery = ReadFileBytes(dir.File("recovery.csv"));

    ShellProcess second(TAVRICK_SH, dir);
    second.Send("flag green\nx 2 22 20\ndump log");
    const std::string box = second.ReadLine();
    EXPECT_TRUE(box.starts_with("BOX Tavrick is already running in the data folder \"" + dir.Path() +
                                "\" (process "))
        << box;
    EXPECT_EQ(second.ReadLine(), "");
    EXPECT_EQ(second.Wait(), 3);
    EXPECT_EQ(ReadFileBytes(dir.File("recovery.csv")), recovery);
    first.Send("quit");
    EXPECT_EQ(first.Wait(), 0);
}
