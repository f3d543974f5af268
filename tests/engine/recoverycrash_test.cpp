// A crash while the recovery file is being rewritten must leave a file that reads back whole,
// where it is and in a copy of its folder: a child process rewrites it every few milliseconds
// and is killed at random moments, in the middle of a rewrite in place as often as not.

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/resultsfiles.h"
#include "platform/patchedfile.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRacers = 20;
constexpr std::size_t kLoggedAtStart = 10000; // half a megabyte: kills land mid-write

CrossingRecord Passing(std::size_t n)
{
    CrossingRecord c;
    c.m_txId = 100 + static_cast<std::int32_t>(n % kRacers);
    c.m_time = 65536 + static_cast<std::int64_t>(n) * 3000;
    c.m_hits = 50;
    c.m_power = 90;
    c.m_bMinTimeOk = c.m_bMinPowerOk = 1;
    c.m_seq = static_cast<std::uint32_t>(n + 1);
    return c;
}

// The timer of a timed session, with one new crossing before every tick. Tells the parent once
// the first file is on disk; never returns.
[[noreturn]] void RewriteForever(int readyFd)
{
    CRaceData race;
    FakeResultsPage page;
    CResultsFiles files(page, race);
    for (int r = 0; r < kRacers; ++r) {
        RacerRecord racer;
        racer.m_txId = 100 + r;
        racer.m_carNo = std::to_string(r + 1);
        racer.m_notes = "note\r\nline two";
        race.m_racers.AddTail(racer);
    }
    std::size_t n = 0;
    for (; n < kLoggedAtStart; ++n)
        race.m_crossings.push_back(Passing(n));
    race.m_bTiming = 1;
    page.sequence = 1;
    files.WriteRecoveryFile();
    const char ready = 1;
    if (write(readyFd, &ready, 1) != 1)
        _exit(2);
    for (;;) {
        race.m_crossings.push_back(Passing(n++));
        ++page.sequence;
        files.WriteRecoveryFile();
    }
}

TEST(RecoveryFileCrash, FileKilledMidRewriteReadsBackComplete)
{
    TempDir dir;
    const std::string savedWorkingDir = g_WorkingDir;
    const std::uint32_t savedTicks = g_TicksPerSecond;
    g_WorkingDir = dir.Path();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> killAfterUs(0, 25000);

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            RewriteForever(ready[1]);
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (started)
            std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the writer did not start";

        // A copy of the folder as the kill left it reads as the folder does.
        TempDir copy;
        ASSERT_EQ(std::system(("cp -a '" + dir.Path() + "/.' '" + copy.Path() + "'").c_str()), 0);
        std::string copied;
        ASSERT_EQ(ReadPatchedFile(copy.File("recovery.csv"), copied), 0);

        // As every reader at the program's next start: a rewrite cut short is completed first.
        std::string text;
        ASSERT_EQ(ReadPatchedFile(RecoveryFilePath(), text), 0);
        EXPECT_TRUE(copied == text) << "the copy reads otherwise";
        ASSERT_TRUE(text.ends_with("\r\n20,119,note,line two\r\n")) << "the file ends mid-way";
        const auto seqAt = text.find("SEQ_NUM,");
        ASSERT_NE(seqAt, std::string::npos);
        const unsigned long sequence = std::stoul(text.substr(seqAt + 8));

        CRaceData race;
        FakeResultsPage page;
        CResultsFiles files(page, race);
        files.m_strResultsPath = RecoveryFilePath();
        ASSERT_TRUE(files.ReadResultsFile(false));
        // One crossing more for every rewrite after the first.
        EXPECT_EQ(race.m_crossings.size(), kLoggedAtStart + sequence - 1);
        EXPECT_EQ(race.m_nextSeq, sequence + 1);
        EXPECT_EQ(race.m_racers.GetCount(), static_cast<std::size_t>(kRacers));
    }
    g_WorkingDir = savedWorkingDir;
    g_TicksPerSecond = savedTicks;
}

} // namespace
