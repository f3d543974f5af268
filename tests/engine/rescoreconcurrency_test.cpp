// The operator's edits and the recovery file meet the reader thread at the race data store:
// rescores, re-placed racers and recovery rewrites run on the user-interface thread while
// crossings are handed off. Built a second time under ThreadSanitizer, which must report nothing.

#include "engine/resultsfiles.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/engine/racefixture.h"
#include "tests/support/tempdir.h"

#include <mutex>
#include <thread>

namespace {

using RescoreConcurrency = RaceFixture;

TEST_F(RescoreConcurrency, EditsAndRecoveryRewritesWhileTheReaderScores)
{
    constexpr int kRacers = 20;
    constexpr int kLaps = 40;
    TempDir dir;
    const std::string savedWorkingDir = g_WorkingDir;
    g_WorkingDir = dir.Path();
    FakeResultsPage page;
    CResultsFiles files(page, race);
    race.SetFlagState(FlagState::Green);

    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int lap = 0; lap < kLaps; ++lap) {
            for (int racer = 1; racer <= kRacers; ++racer) {
                CrossingRecord crossing;
                crossing.m_seq = ++page.sequence;
                crossing.m_txId = racer;
                crossing.m_time = Ticks(10.0 + lap * 60.0 + racer * 0.5);
                crossing.m_power = 100;
                engine.TakeCrossing(crossing);
            }
        }
        done = true;
    });

    int round = 0;
    while (!done) {
        switch (++round % 3) {
        case 0:
            race.Rescore(round % 2 == 0);
            break;
        case 1:
            engine.ResortRacer(1 + round % kRacers);
            break;
        default:
            files.WriteRecoveryFile();
            break;
        }
        std::lock_guard lock(race.Mutex());
        for (std::size_t i = 1; i < race.m_racers.GetCount(); ++i)
            EXPECT_GE(race.m_racers[i - 1].m_laps, race.m_racers[i].m_laps);
    }
    reader.join();
    race.Rescore(false);
    g_WorkingDir = savedWorkingDir;

    EXPECT_EQ(race.m_crossings.size(), static_cast<std::size_t>(kRacers * kLaps));
    ASSERT_EQ(race.m_racers.GetCount(), static_cast<std::size_t>(kRacers));
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i)
        EXPECT_EQ(race.m_racers[i].m_countedLaps, static_cast<std::uint32_t>(kLaps));
}

} // namespace
