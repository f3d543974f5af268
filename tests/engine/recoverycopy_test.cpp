// The recovery file is made from a copy of the race data taken under the mutex, so that the
// decoder reader never waits for its text: on the benchmark race of 100 000 crossings (every
// flag, markers, the finish, flags still out) the file is, byte for byte, the text made from
// the store itself.

#include "bench/benchrace.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "platform/files.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

TEST(RecoveryCopy, TheBenchmarkRaceGivesTheRecoveryFileOfTheStore)
{
    const std::uint32_t savedTicks = g_TicksPerSecond;
    CRaceData race;
    CRaceEngine engine(race);
    RunBenchRace(race, engine, 200, 500);
    {
        std::lock_guard lock(race.Mutex());
        race.m_strClass = "24 Hours";
        race.m_racers[3].m_notes = "Pit stop\r\nFuel";
        race.m_racers[5].m_adjust = -2;
        race.m_raceDate = RaceDateTime{true, 1717236000};
        race.m_elapsed = 86400.5;
        race.m_bCaution = 1;
        race.m_bRedFlag = 1;
    }
    race.BuildOfficialList(false);
    TempDir dir;
    FakeResultsPage page;
    page.firstSequence = 77;
    page.sequence = 100001;
    CResultsFiles files(page, race);
    ASSERT_EQ(files.WriteRecoveryFileTo(dir.File("recovery.csv")), 0);
    std::string fromStore;
    {
        std::lock_guard lock(race.Mutex());
        fromStore = BuildRecoveryText(race, page.DecoderType(), 100001, page.firstSequence);
    }
    EXPECT_GT(fromStore.size(), 5000000u);
    EXPECT_TRUE(ReadFileBytes(dir.File("recovery.csv")) == fromStore);
    g_TicksPerSecond = savedTicks;
}

} // namespace
