// The demo source on a clock of the test's own, so that a five-second pause takes no time.

#include "links/demosource.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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
    double atMs; // on the test's wall clock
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

    // The stopwatch restarts with each session; the wall clock runs on.
    DemoCrossingSource::Environment Environment()
    {
        return {
            [this](const DecoderCrossing &decoded) {
                const auto [seq, tx, high, low, hits, power, loop] = decoded;
                handed.push_back(
                    {seq, tx, (std::int64_t(high) << 32) | low, hits, power, loop, wallMs});
                ++g_DecoderSeq;
            },
            [this](int ms) {
                Advance(ms);
                sleptMs.push_back(ms);
                return false;
            },
            [this] { return clockMs; },
            [this] { clockMs = 0; },
            [this] { return 770000000 + static_cast<std::int64_t>(wallMs / 1000); },
            [this] { ++beeps; },
        };
    }

    void Advance(double ms)
    {
        clockMs += ms;
        wallMs += ms;
    }
    // The reader's passes: a step, then its 20 ms wait.
    void Run(DemoCrossingSource &source, double ms)
    {
        for (const double until = wallMs + ms; wallMs < until;) {
            source.GenerateDemoCrossings();
            Advance(20);
        }
    }

    CRaceData race;
    std::vector<Handed> handed;
    std::vector<int> sleptMs;
    double clockMs = 0;
    double wallMs = 0;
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

TEST_F(DemoSource, ANewSessionOpensWithAWholeBurstWhereverTheLastOneStopped)
{
    DemoCrossingSource source(race, Environment());
    race.m_bTiming = 1;
    // Ends just after a whole burst, when the next step would begin the pause.
    for (int i = 0; i < 10; ++i)
        source.GenerateDemoCrossings();
    ASSERT_EQ(handed.size(), 10u);

    race.m_bTiming = 0;
    race.m_startTimeDec = 0;
    race.m_bTiming = 1;
    for (int i = 0; i < 10; ++i)
        source.GenerateDemoCrossings();
    EXPECT_EQ(handed.size(), 20u);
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
    Run(source, 40000);

    ASSERT_EQ(handed.size(), 20u);
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].seq, i);
        EXPECT_EQ(handed[i].tx, 1001 + i / 4);
    }
    // Laps of 5, 15 and 12 seconds, each plus up to one, and five seconds to the next car,
    // on the decoder's clock and on the wall clock.
    const std::int64_t second = 65536;
    const int laps[] = {5, 15, 12};
    for (int lap = 0; lap < 3; ++lap) {
        const std::int64_t took = handed[lap + 1].time - handed[lap].time;
        EXPECT_GE(took, laps[lap] * second);
        EXPECT_LE(took, (laps[lap] + 1) * second);
    }
    EXPECT_EQ(handed[4].time - handed[3].time, 5 * second);
    for (std::size_t car = 1; car < 5; ++car)
        EXPECT_GE(handed[car * 4].atMs - handed[car * 4 - 1].atMs, 5000) << car;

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

// The clocks of a qualifying session run from its start, through the walk and after its last
// car, as those of a race do.
TEST_F(DemoSource, QualifyingSessionClockRuns)
{
    race.m_bQualify = 1;
    race.m_bTiming = 1;
    DemoCrossingSource source(race, Environment());
    source.GenerateDemoCrossings();
    EXPECT_EQ(race.m_startTimeDec.load(), 770000000.0);
    EXPECT_EQ(race.m_elapsed.load(), 0.0);
    for (int second = 1; second <= 60; ++second) {
        Run(source, 1000);
        ASSERT_NEAR(race.m_elapsed.load(), std::floor(wallMs / 1000), 1.0) << second;
    }
    EXPECT_EQ(handed.size(), 20u);
}

// Qualify View switched on and off while a demo session runs. Every crossing is scored live as
// the decoder link scores it: the session goes on as it started, its crossings in time order,
// and the rescore finds what live scoring found.
TEST_F(DemoSource, ViewSwitchedDuringASessionLeavesItAsItRuns)
{
    for (const bool qualifying : {false, true}) {
        SCOPED_TRACE(qualifying ? "qualifying" : "race");
        CRaceData data;
        CRaceEngine engine(data);
        DemoCrossingSource::Environment environment = Environment();
        environment.handOff = [&](const DecoderCrossing &decoded) {
            const auto [seq, tx, high, low, hits, power, loop] = decoded;
            CrossingRecord crossing;
            crossing.m_seq = seq;
            crossing.m_txId = static_cast<std::int32_t>(tx);
            crossing.m_time = (std::int64_t(high) << 32) | low;
            crossing.m_hits = hits;
            crossing.m_power = power;
            crossing.m_loop = loop;
            handed.push_back({seq, tx, crossing.m_time, hits, power, loop, wallMs});
            ++g_DecoderSeq;
            engine.TakeCrossing(crossing);
        };
        handed.clear();
        g_DecoderSeq = 0;
        DemoCrossingSource source(data, environment);
        data.m_bQualify = qualifying;
        data.m_bTiming = 1;
        Run(source, 12000);
        for (int flip = 0; flip < 3; ++flip) {
            data.m_bQualify = !qualifying;
            Run(source, 4000);
            data.m_bQualify = qualifying;
            Run(source, 6000);
        }
        Run(source, 20000);

        for (std::size_t i = 1; i < handed.size(); ++i)
            ASSERT_GE(handed[i].time, handed[i - 1].time) << "crossing " << i << " of " << handed[i].tx;
        std::map<std::int32_t, std::uint32_t> live;
        for (const RacerRecord &racer : data.m_racers)
            live[racer.m_txId] = racer.m_laps;
        if (qualifying) {
            EXPECT_EQ(handed.size(), 20u);
            EXPECT_EQ(live.size(), 5u);
        } else {
            // Ten cars crossing once in each burst: none is more than a lap ahead of another,
            // and no lap is shorter than the pause between bursts.
            ASSERT_EQ(live.size(), 10u);
            EXPECT_LE(data.m_racers[0].m_laps, data.m_racers[9].m_laps + 1);
            for (const RacerRecord &racer : data.m_racers)
                EXPECT_GE(racer.m_bestLap, 5 * 65536) << racer.m_txId;
        }
        data.Rescore(false);
        for (const RacerRecord &racer : data.m_racers)
            EXPECT_EQ(racer.m_laps, live[racer.m_txId]) << racer.m_txId;
    }
}

// A session read from a file and continued: the cars come round again one pause after the
// session's newest crossing or its elapsed time, whichever is later, and the clocks run on
// from there, in a race as in qualifying; a session stopped and continued in the same run
// runs on its own clock.
TEST_F(DemoSource, ASessionBegunElsewhereGoesOnFromWhereItStands)
{
    constexpr double kStart = 700000000;
    for (const bool qualifying : {false, true}) {
        for (const double newest : {120.0, 90.0}) {
            SCOPED_TRACE(std::string(qualifying ? "qualifying" : "race") + ", newest " +
                         std::to_string(newest));
            CRaceData data;
            handed.clear();
            g_DecoderSeq = 0;
            clockMs = 123456; // the stopwatch of an earlier session of the run
            DemoCrossingSource source(data, Environment());
            data.m_bQualify = qualifying;
            data.m_startTimeDec = kStart;
            data.m_elapsed = 100.0;
            CrossingRecord last;
            last.m_txId = 1003;
            last.m_time = static_cast<std::int64_t>((kStart + newest) * 65536);
            data.m_crossings.push_back(last);
            data.m_bTiming = 1;
            Run(source, 2000);
            ASSERT_FALSE(handed.empty());
            const double standsAt = std::max(newest, 100.0);
            EXPECT_EQ(handed[0].time, static_cast<std::int64_t>((kStart + standsAt + 5) * 65536));
            EXPECT_NEAR(data.m_elapsed.load(), standsAt + 5 + 2, 0.1);
            EXPECT_EQ(data.m_startTimeDec.load(), kStart);
            for (std::size_t i = 1; i < handed.size(); ++i)
                EXPECT_GT(handed[i].time, handed[i - 1].time);
        }
    }

    // Stopped and continued in the same run: the clock of the session's start runs on.
    CRaceData data;
    handed.clear();
    g_DecoderSeq = 0;
    DemoCrossingSource source(data, Environment());
    data.m_bTiming = 1;
    Run(source, 1000);
    const double start = data.m_startTimeDec.load();
    data.m_bTiming = 0;
    Run(source, 60000);
    handed.clear();
    g_DecoderSeq = 0;
    data.m_bTiming = 1;
    Run(source, 100);
    ASSERT_FALSE(handed.empty());
    EXPECT_NEAR(static_cast<double>(handed[0].time) / 65536 - start, 61.0, 0.2);
}
