// The recovery file is kept current by writing only what changed since the last rewrite: after
// every kind of change a session meets (crossings added, flags changed and rescored far back in
// the log, crossings removed, racers and names that change the lines before the rows, the lap
// text option, a new session) the file is, byte for byte, the text made from the store, and a
// second of new crossings costs a write of about what they add.

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/recoverywriter.h"
#include "engine/resultsfiletext.h"
#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace {

constexpr int kRacers = 12;

class RecoveryWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedTicks = g_TicksPerSecond;
        g_TicksPerSecond = 65536;
        race.m_minLapSeconds = 5;
        for (int r = 0; r < kRacers; ++r) {
            TxAssignment assignment;
            assignment.m_txId = 100 + r;
            assignment.m_carNo = std::to_string(r + 1);
            assignment.m_lastName = "Driver" + std::to_string(r);
            race.m_assignments.push_back(assignment);
        }
        race.SetFlagState(FlagState::Green);
    }
    void TearDown() override { g_TicksPerSecond = m_savedTicks; }

    // The next lap of the field, each racer a second behind the one before.
    void Lap(int racers = kRacers)
    {
        for (int r = 0; r < racers; ++r) {
            CrossingRecord crossing;
            crossing.m_seq = ++m_seq;
            crossing.m_txId = 100 + r;
            crossing.m_time = (m_lap * 60 + r + 1) * 65536LL;
            crossing.m_power = 100;
            crossing.m_hits = 40;
            engine.TakeCrossing(crossing);
        }
        ++m_lap;
    }

    void Edit(const std::function<void()> &edit)
    {
        {
            std::lock_guard lock(race.Mutex());
            edit();
        }
        race.Rescore(false);
    }

    // Writes, and checks the file against the text made whole from the store.
    void WriteAndCompare(const char *step)
    {
        SCOPED_TRACE(step);
        ++m_stamp.sequence;
        m_stamp.firstSequence = 1;
        ASSERT_EQ(writer.Write(race, path, m_stamp), 0);
        std::string expected;
        {
            std::lock_guard lock(race.Mutex());
            expected = BuildRecoveryText(race, m_stamp.decoderType, m_stamp.sequence, m_stamp.firstSequence);
        }
        const std::string written = ReadFileBytes(path);
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
        EXPECT_FALSE(FileExists(PatchJournalPath(path)) && !ReadFileBytes(PatchJournalPath(path)).empty())
            << "a journal was left unspent";
    }

    TempDir dir;
    std::string path = dir.File("recovery.csv");
    CRaceData race;
    CRaceEngine engine{race};
    RecoveryFileWriter writer;

private:
    std::uint32_t m_savedTicks = 0;
    std::uint32_t m_seq = 0;
    std::int64_t m_lap = 0;
    RecoveryStamp m_stamp{1, 0, 0};
};

TEST_F(RecoveryWriterTest, EveryChangeOfTheSessionGivesTheFileOfTheStore)
{
    race.m_bTiming = 1;
    for (int i = 0; i < 300; ++i)
        Lap();
    WriteAndCompare("first");
    Lap();
    WriteAndCompare("a lap added");
    WriteAndCompare("nothing new");
    Edit([&] {
        for (std::size_t i = 1000; i < 1040; ++i)
            race.m_crossings[i].m_bCaution = 1;
        race.LogChangedFrom(1000);
    });
    WriteAndCompare("a caution far back, rescored");
    Edit([&] {
        race.m_crossings[2500].m_bDeleted = 1;
        race.LogChangedFrom(2500);
    });
    WriteAndCompare("a crossing deleted");
    Edit([&] {
        race.m_crossings.erase(race.m_crossings.begin() + 17);
        race.LogChangedFrom(17);
    });
    WriteAndCompare("a crossing removed near the start");
    Edit([&] {
        race.m_crossings.insert(race.m_crossings.begin() + 3001, MakeMarker(kCounterMarkerTx, race.m_crossings[3000].m_time));
        race.LogChangedFrom(3001);
    });
    WriteAndCompare("a lap inserted");
    Lap(kRacers - 1);
    {
        std::lock_guard lock(race.Mutex());
        race.m_racers[2].m_notes = "Pit stop\r\nFuel";
        race.m_elapsed = 12345.5;
    }
    WriteAndCompare("notes and a longer clock");
    // A new racer and a longer name make the lines before the rows longer.
    {
        CrossingRecord crossing;
        crossing.m_seq = 999999;
        crossing.m_txId = 777;
        crossing.m_time = race.m_crossings.back().m_time + 65536;
        crossing.m_power = 100;
        engine.TakeCrossing(crossing);
        std::lock_guard lock(race.Mutex());
        race.m_racers[0].m_lastName = "A much longer name than before";
    }
    WriteAndCompare("a racer joined");
    race.m_bCountFirstCross = 1;
    WriteAndCompare("the lap texts count the first crossing");
    race.m_bCountFirstCross = 0;
    race.Reset();
    race.m_bTiming = 1;
    for (int i = 0; i < 3; ++i)
        Lap();
    WriteAndCompare("a new session");
}

TEST_F(RecoveryWriterTest, ASecondOfCrossingsCostsWhatTheyAdd)
{
    race.m_bTiming = 1;
    for (int i = 0; i < 1000; ++i)
        Lap();
    WriteAndCompare("first");
    const std::uint64_t whole = writer.FileBytes();
    Lap();
    WriteAndCompare("one lap");
    // The lines before and after the rows, the last block of rows and the new lap.
    EXPECT_LT(writer.BytesWritten(), whole / 20);
}

TEST_F(RecoveryWriterTest, AFileReplacedBehindItsBackIsWrittenWhole)
{
    race.m_bTiming = 1;
    for (int i = 0; i < 20; ++i)
        Lap();
    WriteAndCompare("first");
    ASSERT_EQ(WriteFileAtomically(path, "something else\r\n"), 0);
    Lap();
    WriteAndCompare("after the file was replaced");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Lap();
    WriteAndCompare("after the file was removed");
}

} // namespace
