// Add Driver's manual crossing put into the log at a row of the all-crossings grid.

#include "ui/core/manualcrossing.h"

#include "tests/engine/racefixture.h"

#include <mutex>

namespace {

class ManualCrossingTest : public RaceFixture
{
protected:
    // Three crossings at 10, 20 and 30 s, the middle one under caution.
    void SetUp() override
    {
        RaceFixture::SetUp();
        FillLog();
    }
    void FillLog()
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings.clear();
        for (int i = 0; i < 3; ++i) {
            CrossingRecord crossing = Passing(100 + i, 10.0 * (i + 1));
            crossing.m_bCaution = i == 1 ? 1 : 0;
            race.m_crossings.push_back(crossing);
        }
    }

    CrossingRecord At(std::size_t index)
    {
        std::lock_guard lock(race.Mutex());
        return race.m_crossings[index];
    }
    std::size_t Count()
    {
        std::lock_guard lock(race.Mutex());
        return race.m_crossings.size();
    }
};

} // namespace

TEST_F(ManualCrossingTest, WhereTheCrossingGoesAndWhatItCarries)
{
    const struct {
        int row;
        std::size_t index;
        double seconds;
        int hits;
        int power;
        int caution;
    } cases[] = {
        {1, 0, 9.0, 255, 200, 0},  // one second before the first entry
        {2, 1, 15.0, 255, 200, 1}, // the midpoint, with the flags of the entry it goes before
        {4, 3, 31.0, 200, 0, 0},   // the row after the last: one second after it
    };
    for (const auto &test : cases) {
        FillLog();
        ASSERT_TRUE(InsertManualCrossing(race, 555, test.row)) << test.row;
        ASSERT_EQ(Count(), 4u);
        const CrossingRecord crossing = At(test.index);
        EXPECT_EQ(crossing.m_txId, 555) << test.row;
        EXPECT_EQ(crossing.m_time, Ticks(test.seconds)) << test.row;
        EXPECT_EQ(crossing.m_hits, test.hits) << test.row;
        EXPECT_EQ(crossing.m_power, test.power) << test.row;
        EXPECT_EQ(crossing.m_bCaution, test.caution) << test.row;
        EXPECT_EQ(crossing.m_bManual, 1) << test.row;
        EXPECT_EQ(crossing.m_bCounted, 1) << test.row;
    }
}

TEST_F(ManualCrossingTest, NothingGoesInOutsideTheLogOrIntoAnEmptyOne)
{
    EXPECT_FALSE(InsertManualCrossing(race, 555, 0));
    EXPECT_FALSE(InsertManualCrossing(race, 555, 5));
    EXPECT_EQ(Count(), 3u);
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings.clear();
    }
    EXPECT_FALSE(InsertManualCrossing(race, 555, 1));
    EXPECT_EQ(Count(), 0u);
}
