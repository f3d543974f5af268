/*
 * Checks CStopwatch against a counter moved by hand, so that elapsed times come out exact. The
 * timing tests install the fake counter before they make a stopwatch, add ticks between the calls
 * and compare milliseconds. The counter source is shared by the whole class, so the fixture puts
 * an empty one back after each test.
 */
#include "engine/stopwatch.h"

#include <gtest/gtest.h>

namespace {

// A counter the test moves by hand; each read also costs 'perRead' ticks, so a start/stop pair
// has a known cost.
struct FakeCounter
{
    static inline std::int64_t now = 1000;
    static inline std::int64_t perRead = 0;
    static inline std::int64_t frequency = 1000;

    static void Install(std::int64_t ticksPerSecond, std::int64_t costPerRead)
    {
        now = 1000;
        perRead = costPerRead;
        frequency = ticksPerSecond;
        // The cost is added before the value is returned: at a cost of 1, a stop 100 ticks after
        // the start reads 101 more.
        CStopwatch::SetCounterSource({[] { return now += perRead; }, [] { return frequency; }});
    }
};

class StopwatchTest : public ::testing::Test
{
protected:
    void TearDown() override { CStopwatch::SetCounterSource({}); }
};

} // namespace

TEST_F(StopwatchTest, NeverStartedReadsZero)
{
    FakeCounter::Install(1000, 0);
    CStopwatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedMs(), 0.0);
}

TEST_F(StopwatchTest, ResumedRunsAddUpLessOneOverheadPerStop)
{
    FakeCounter::Install(1000, 1); // the calibration pair costs 1 tick
    CStopwatch watch;
    watch.Start(true);
    EXPECT_TRUE(watch.IsRunning());
    FakeCounter::now += 100;
    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    watch.Start(false);
    FakeCounter::now += 50;
    watch.Stop();
    // Each run reads 101 and 51 ticks (one tick per read); one overhead tick comes off each.
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 150.0);
}

TEST_F(StopwatchTest, ReadingWhileRunningLeavesItRunning)
{
    FakeCounter::Install(1000, 0);
    CStopwatch watch(true);
    FakeCounter::now += 250;
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 250.0);
    EXPECT_TRUE(watch.IsRunning());
    // The copy takes over the running start, so it reads both spans of 250 ticks.
    CStopwatch copy = watch;
    FakeCounter::now += 250;
    EXPECT_DOUBLE_EQ(copy.GetElapsedMs(), 500.0);
}

TEST_F(StopwatchTest, RunShorterThanTheOverheadIsZero)
{
    FakeCounter::Install(1000, 5);
    CStopwatch watch;
    // The overhead was measured at 5 ticks a pair; this run costs 2, and 2 - 5 must give zero, not
    // a negative time.
    FakeCounter::perRead = 2;
    watch.Start(true);
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedMs(), 0.0);
    EXPECT_FALSE(watch.IsRunning());
}

TEST_F(StopwatchTest, NoCounterMeansFrequencyOne)
{
    // A frequency of 0 counts as one tick a second, so 3 ticks are 3000 ms.
    FakeCounter::Install(0, 0);
    CStopwatch watch(true);
    FakeCounter::now += 3;
    EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 3000.0);
    EXPECT_FALSE(CStopwatch::IsHighResolution());
    EXPECT_DOUBLE_EQ(CStopwatch::MillisecondsPerTick(), 1000.0);
    EXPECT_DOUBLE_EQ(CStopwatch::SecondsPerTick(), 1.0);
}

TEST_F(StopwatchTest, TickSizesBeforeAnyStopwatchAreZero)
{
    // The tick size stays 0 until a stopwatch is made under the new source.
    CStopwatch::SetCounterSource({});
    EXPECT_EQ(CStopwatch::SecondsPerTick(), 0.0);
    EXPECT_EQ(CStopwatch::MicrosecondsPerTick(), 0.0);
    CStopwatch watch;
    EXPECT_TRUE(CStopwatch::IsHighResolution());
    EXPECT_DOUBLE_EQ(CStopwatch::MicrosecondsPerTick(), 0.001);
}
