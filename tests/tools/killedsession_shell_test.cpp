// A session killed while timed and brought back from its recovery file is the session that was
// killed: a read of the racer's own transponder kept aside in the backup window, and a backup
// read that counted while the window was 0, stay what they were, which needs the transponder
// each crossing was read by. The shell is killed as a power cut would end the program, once
// the timer has written the file, and a second shell recovers in the same folder.

#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct KilledRace
{
    const char *name;
    const char *timed;         // the commands of the session before it is killed
    std::size_t rows;          // the crossing rows its recovery file is to hold
    const char *afterRecovery; // the commands after RECOVER
    const char *standing;      // what "dump standings" gives for the first place at the end
};

void PrintTo(const KilledRace &race, std::ostream *out)
{
    *out << race.name;
}

const char kOptions[] = "opt MinHits 0\nopt MinTime 0\nopt MinPower 0\nopt CountFirstCross 1\n"
                        "opt CountFirstCrossOnGreen 0\nopt RaceToYellow 0\n";

const KilledRace kRaces[] = {
    // 11's own read at 70.5 s is kept aside, half a second after his backup's read at 70 s.
    {"AReadKeptAsideStaysAside", "opt BackupInterval 3\nassign 11 11 L F - 21\nflag green\n"
                                   "x 1 11 10\nx 2 21 70\nx 3 11 70.5\nx 4 11 130\n",
     3, "",
     "P1 tx=11 laps=3 counted=3 best=60.000 second=60.000 slowest=60.000 total=120.000 fin=0"},
    // The backup's read half a second after 11's own counts while the window is 0, and is set
    // aside once it is raised.
    {"ABackupReadIsSetAsideOnceTheWindowIsRaised",
     "opt BackupInterval 0\nassign 11 11 L F - 21\nflag green\nx 1 11 10\nx 2 21 10.5\nx 3 11 70\n", 3,
     "opt BackupInterval 3\n",
     "P1 tx=11 laps=2 counted=2 best=60.000 second=0.000 slowest=60.000 total=60.000 fin=0"},
};

// Whether the recovery file is written whole (its notes header is there) with the number of
// crossing rows.
bool RecoveryFileHolds(const TempDir &dir, std::size_t rows)
{
    std::istringstream file(ReadFileBytes(dir.File("recovery.csv")));
    std::size_t counted = 0;
    bool inRows = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "Car,ID,Notes")
            return counted == rows;
        if (inRows && !line.empty())
            ++counted;
        inRows = inRows || line.rfind("Tx ID,Time,", 0) == 0;
    }
    return false;
}

class KilledSession : public ::testing::TestWithParam<KilledRace>
{
};

TEST_P(KilledSession, TheRecoveryGivesTheSessionThatWasKilled)
{
    const KilledRace &race = GetParam();
    TempDir dir;
    {
        ShellProcess shell(TAVRICK_SH, dir);
        ASSERT_TRUE(shell.Started());
        shell.Send(std::string(kOptions) + race.timed);
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (!RecoveryFileHolds(dir, race.rows) && std::chrono::steady_clock::now() < giveUp) {
            shell.Send("tick\nsleep 50\ndump standings");
            for (std::string line = shell.ReadLine(); !line.empty() && line != "END"; line = shell.ReadLine()) {
            }
        }
        ASSERT_TRUE(RecoveryFileHolds(dir, race.rows));
        shell.Kill();
    }
    const std::vector<std::string> lines =
        RunShellScript(TAVRICK_SH, dir, std::string("recover 0\n") + race.afterRecovery + "dump standings\n");
    EXPECT_EQ(LinesStarting(lines, "P1 "), (std::vector<std::string>{race.standing}));
}

INSTANTIATE_TEST_SUITE_P(Races, KilledSession, ::testing::ValuesIn(kRaces),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
