// The demo source on a clock of the test's own, so that a five-second pause takes no time.

#include "links/demosource.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "links/decoderlink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Handed
{
    std::uint32_t seq;
    std::uint32_t tx;
    std::int64_t time;
    int hits;
    int power;
    int loop;
};

class DemoSource : public ::testing::Test
{
protected:
    DemoSource()
    {
        g_DecoderSeq = 0;
        g_Sound = 0;
        g_TicksPerSecond = 65536;
    }

    DemoCrossingSource::Environment Environment()
    {
        return {
            [this](std::uint32_t seq, std::uint32_t tx, std::uint32_t high, std::uint32_t low,
                   int hits, std::uint8_t power, int loop) {
                handed.push_back({seq, tx, (std::int64_t(high) << 32) | low, hits, power, loop});
                ++g_DecoderSeq;
            },
            [this](int ms) {
                clockMs += ms;
                sleptMs.push_back(ms);
                return false;
            },
            [this] { return clockMs; },
            [this] { clockMs = 0; },
            [] { return std::int64_t(770000000); },
            [this] { ++beeps; },
        };
    }

    CRaceData race;
    std::vector<Handed> handed;
    std::vector<int> sleptMs;
    double clockMs = 0;
    int beeps = 0;
};

} // namespace

TEST_F(DemoSource, NothingWhileTimingIsOff)
{
    DemoCrossingSource source(race, Environment());
    for (int i = 0; i < 20; ++i)
        source.GenerateDemoCrossings();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(g_DecoderSeq.load(), 0u);
    race.m_bQualify = 1;
    source.GenerateDemoCrossings();
    EXPECT_TRUE(handed.empty());
}

TEST_F(DemoSource, RaceCrossesInBurstsOfTenFromTheFirstStep)
{
    DemoCrossingSource source(race, Environment());
    race.m_bTiming = 1;
    g_Sound = 1;
    source.GenerateDemoCrossings();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(race.m_startTimeDec.load(), 770000000.0);
    EXPECT_EQ(handed[0].seq, 0u);
    EXPECT_EQ(handed[0].time, std::int64_t(770000000) * 65536);
    EXPECT_EQ(handed[0].hits, 100);
    EXPECT_EQ(handed[0].power, 100);
    EXPECT_EQ(handed[0].loop, 1);

    for (int i = 0; i < 30; ++i)
        source.GenerateDemoCrossings();
    // Ten in rotating order, then five seconds of nothing.
    ASSERT_EQ(handed.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(handed[i].seq, i);
        EXPECT_EQ(handed[i].tx, 1001 + (handed[0].tx - 1001 + i) % 10);
    }
    EXPECT_EQ(beeps, 10);
    EXPECT_EQ(handed[1].time - handed[0].time, 65536 / 10);

    clockMs += 5000;
    source.GenerateDemoCrossings();
    EXPECT_EQ(handed.size(), 11u);
}

TEST_F(DemoSource, RaceStopsAfterTenThousandCrossings)
{
    DemoCrossingSource source(race, Environment());
    race.m_bTiming = 1;
    for (int i = 0; i < 12000; ++i) {
        source.GenerateDemoCrossings();
        clockMs += 5000;
    }
    EXPECT_EQ(handed.size(), DemoCrossingSource::kMaxCrossings);
    EXPECT_EQ(handed.back().seq, DemoCrossingSource::kMaxCrossings - 1);
}

TEST_F(DemoSource, QualifyingWalkGivesFourCrossingsOfFiveTransponders)
{
    race.m_bQualify = 1;
    DemoCrossingSource source(race, Environment());
    source.GenerateDemoCrossings();
    race.m_bTiming = 1;
    for (int i = 0; i < 40; ++i)
        source.GenerateDemoCrossings();

    ASSERT_EQ(handed.size(), 20u);
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].seq, i);
        EXPECT_EQ(handed[i].tx, 1001 + i / 4);
    }
    // Laps of 5, 15 and 12 seconds, each plus up to one, and five seconds to the next car.
    const std::int64_t second = 65536;
    const int laps[] = {5, 15, 12};
    for (int lap = 0; lap < 3; ++lap) {
        const std::int64_t took = handed[lap + 1].time - handed[lap].time;
        EXPECT_GE(took, laps[lap] * second);
        EXPECT_LE(took, (laps[lap] + 1) * second);
    }
    EXPECT_EQ(handed[4].time - handed[3].time, 5 * second);
    EXPECT_EQ(std::count(sleptMs.begin(), sleptMs.end(), 5000), 5);

    // The walk starts again only after timing was off.
    race.m_bTiming = 0;
    source.GenerateDemoCrossings();
    race.m_bTiming = 1;
    race.m_startTimeDec = 0;
    source.GenerateDemoCrossings();
    EXPECT_EQ(handed.size(), 21u);
    EXPECT_EQ(handed.back().tx, 1001u);
    EXPECT_EQ(handed.back().seq, 0u);
}
