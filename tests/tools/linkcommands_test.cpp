// The decoder link's commands, run through the shell program as the operator would.

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs short command scripts through the shell program and checks the lines it prints, in demo
// mode, with a serial port that does not exist, and with quiet or misused commands. Each test
// makes its own temporary folder, which has to outlive the run because files are read from it or
// paths built in it. Two tests compare the whole output, so one extra or reordered line fails
// them; the demo test counts and picks out lines instead.
std::vector<std::string> RunShell(const TempDir &dir, const std::string &script)
{
    return RunShellScript(TAVRICK_SH, dir, script);
}

// Counts exact matches of the whole line; a line that merely contains the text adds nothing.
int CountLines(const std::vector<std::string> &lines, const std::string &wanted)
{
    int count = 0;
    for (const std::string &line : lines)
        count += line == wanted;
    return count;
}

} // namespace

TEST(LinkCommands, DemoRaceScoresTenCrossingsAndLeavesTheSequenceAtZero)
{
    TempDir dir;
    const auto lines = RunShell(dir, "setnum Miscl DemoMode 1\n"
                                     "open\n"
                                     "start\n"
                                     "sleep 2500\n"
                                     "stop\n"
                                     "passings\n"
                                     "close\n");
    EXPECT_EQ(CountLines(lines, "POST WM_DECODER_PASSINGS 0 0"), 10);
    std::set<std::string> transponders;
    int passings = 0;
    for (const std::string &line : lines) {
        EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
        // Of this script's output only the crossing rows listed by "passings" are wanted, such as
        // "D0 seq=0 tx=1001 ...", whose third word goes into the set.
        if (line[0] != 'D')
            continue;
        ++passings;
        std::istringstream fields(line);
        std::string index, seq, tx;
        fields >> index >> seq >> tx;
        transponders.insert(tx);
        EXPECT_NE(line.find(" hits=100 power=100 loop=1"), std::string::npos) << line;
    }
    EXPECT_EQ(passings, 10);
    std::set<std::string> expected;
    for (int tx = 1001; tx <= 1010; ++tx)
        expected.insert("tx=" + std::to_string(tx));
    // A set drops repeats, so together with the count of ten this proves that 1001 to 1010 each
    // crossed exactly once; their order is left open.
    EXPECT_EQ(transponders, expected);
    EXPECT_EQ(ReadFileBytes(dir.File("CurSeqNum.DAT")), "0");
}

TEST(LinkCommands, MissingSerialPortIsShownAndReported)
{
    TempDir dir;
    // ComPort 3 selects the COM3 entry, which points to a path never created in the fresh folder.
    const auto lines = RunShell(dir, "setnum Miscl DecoderType 0\n"
                                     "setnum Miscl ComPort 3\n"
                                     "set SerialPorts COM3 " + dir.File("no-such-port") + "\n"
                                     "open\n"
                                     "sleep 100\n");
    // The session shows the notice's box, as the program does.
    EXPECT_EQ(lines, (std::vector<std::string>{"BOX Cannot Open Serial Port to System",
                                               "POST WM_DECODER_NOT_FOUND 0 0",
                                               "BOX Can't Find VKT - Check Power. Check and Select Port"}));
}

TEST(LinkCommands, QuietCommandsAndWrongArguments)
{
    TempDir dir;
    const auto lines = RunShell(dir, "setnum Miscl DemoMode 1\n"
                                     "open\n"
                                     "poll\n"
                                     "close\n"
                                     "close\n"
                                     "start keep\n"
                                     "stop\n"
                                     "sleep soon\n"
                                     "start again\n"
                                     "open now\n");
    // The first seven commands must print nothing, the second close and the start after closing
    // included; only the last three, with bad arguments, answer, in script order.
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR usage=sleep_MS", "ERROR usage=start_[keep]",
                                               "ERROR usage=open"}));
}
