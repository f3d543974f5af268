// The shell runs what the program runs after new crossings, with no window: a race with
// AutoFinish finishes by itself when its leader completes the distance, whether the crossings
// come from the demo decoder or from the shell's own "x".

#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const std::string kFinishMarker = "tx=20000001 ";

// The lines of "dump log": C<index>.
std::vector<std::string> LogLines(const std::vector<std::string> &lines)
{
    std::vector<std::string> log;
    for (const std::string &line : lines)
        if (line.size() > 1 && line[0] == 'C' && line[1] >= '0' && line[1] <= '9')
            log.push_back(line);
    return log;
}

} // namespace

TEST(SessionFollowsShell, RaceOfShellCrossingsFinishesByItself)
{
    TempDir dir;
    // Two laps: the leader's third crossing completes them.
    const std::vector<std::string> lines = RunShellScript(TAVRICK_SH, dir,
        "opt AutoFinish 1\nalist new R 2 1\nalist load R\nflag green\n"
        "x 1 11 10\nx 2 12 11\nx 3 11 70\nx 4 12 72\nx 5 11 130\n"
        "tick\ndump log\n");
    EXPECT_EQ(LinesStarting(lines, "CLOCK"), (std::vector<std::string>{"CLOCK remaining= finish=1"}));
    // The marker goes before the crossing that took the finish.
    const std::vector<std::string> log = LogLines(lines);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4].rfind("C4 " + kFinishMarker, 0), 0u) << log[4];
    EXPECT_EQ(log[5].rfind("C5 tx=11 ", 0), 0u) << log[5];
}

TEST(SessionFollowsShell, DemoRaceFinishesByItself)
{
    TempDir dir;
    ShellProcess shell(TAVRICK_SH, dir);
    shell.Send("setnum Miscl DemoMode 1\nopt AutoFinish 1\nalist new R 1 1\nalist load R\n"
               "flag green\nopen\nstart");
    // The demo decoder's racers cross every few seconds: the log is looked at until the
    // finish marker is in it.
    bool finished = false;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!finished && std::chrono::steady_clock::now() < giveUp) {
        shell.Send("sleep 200\ndump log");
        for (std::string line = shell.ReadLine(); !line.empty() && line != "END"; line = shell.ReadLine())
            finished = finished || line.find(kFinishMarker) != std::string::npos;
    }
    EXPECT_TRUE(finished);
    shell.Send("tick");
    std::string clock;
    while (clock.rfind("CLOCK ", 0) != 0 && !(clock = shell.ReadLine()).empty()) {
    }
    EXPECT_EQ(clock, "CLOCK remaining= finish=1");
}
