// The File menu's commands on results files while a session is timed, through tavrick-sh:
// "Open Results" (open-results) and "Recover" leave the timed session as it is and say so in a
// box, so that the decoder's later crossings go on scoring into the session they belong to;
// after STOP the same file opens.

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TimedSessionShell, OpenAndRecoverReplaceNoTimedSession)
{
    TempDir dir;
    // A race of two laps of 30 s saved as a results file, then the next race timed with laps of
    // 60 s; its third crossing comes after the operator tried to open the first race's file.
    const std::vector<std::string> lines = RunShellScript(TAVRICK_SH, dir,
        "class Heat\nassign 11 7 Lee Ann - -\nflag green\nx 1 11 10\nx 2 11 40\nx 3 11 70\n"
        "flag stopped\nsave-results Results/heat1.csv\n"
        "flag green\nx 4 11 200\nx 5 11 260\n"
        "open-results Results/heat1.csv\nrecover 0\nx 6 11 320\ndump standings\n"
        "flag stopped\nopen-results Results/heat1.csv\ndump standings\n");
    const std::vector<std::string> expected = {
        "PUBLISH tx=11 lap=1 counted=1",
        "PUBLISH tx=11 lap=2 counted=1",
        "PUBLISH tx=11 lap=3 counted=1",
        "CHOOSER kind=save path=./Results/Heat",
        "CHOOSER kind=save path=./Results/Heat",
        "SAVED written=1 path=./Results/heat1.csv",
        "PUBLISH tx=11 lap=1 counted=1",
        "PUBLISH tx=11 lap=2 counted=1",
        "BOX A session is being timed.  Open Results can be used after STOP.",
        "OPENED read=0 file=",
        "BOX A session is being timed.  Recover can be used after STOP.",
        "PUBLISH tx=11 lap=3 counted=1",
        "P1 tx=11 laps=3 counted=3 best=60.000 second=60.000 slowest=60.000 total=120.000 fin=0",
        "END",
        // Stopped, the file opens as the session.
        "CHOOSER kind=save path=./Results/Heat",
        "CHOOSER kind=open path=./Results",
        "OPENED read=1 file=heat1.csv",
        "P1 tx=11 laps=3 counted=3 best=30.000 second=30.000 slowest=30.000 total=60.000 fin=0",
        "END",
    };
    EXPECT_EQ(lines, expected);
}
