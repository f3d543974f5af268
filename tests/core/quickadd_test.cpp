// Manual crossings put in at a row of the all-crossings grid, and Add Driver's choice from the
// working assignment list.

#include "core/crossingedits.h"
#include "core/quickadd.h"
#include "tests/engine/racefixture.h"

#include <optional>

namespace {

class QuickAdd : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        race.SetFlagState(FlagState::Green);
        Assign(5);
        Assign(6);
        Log();
    }

    // Three crossings, of which the last carries flags of its own.
    void Log()
    {
        race.Reset();
        Cross(5, 10.0);
        Cross(6, 12.0);
        Cross(5, 20.0);
        race.Rescore(false);
        race.m_crossings[2].m_bCaution = 1;
        race.m_crossings[2].m_markerOffset = 3;
    }
};

TEST_F(QuickAdd, ACrossingGoesInAtItsRowWithTheTimeAndSignalOfThatPlace)
{
    const struct
    {
        int row;
        double seconds;
        int hits, power;
        std::uint8_t caution;
        std::int32_t markerOffset;
        std::uint32_t lap;
        std::size_t index;
    } cases[] = {
        {1, 9.0, 255, 200, 0, 0, 2, 0},  // one second before the first entry
        {2, 11.0, 255, 200, 0, 0, 2, 1}, // the midpoint of the entries around it
        {3, 16.0, 255, 200, 1, 3, 2, 2}, // the flags and marker offset of the entry it precedes
        {4, 21.0, 255, 200, 1, 0, 2, 3}, // one second after the last entry, with its flags
    };
    for (const auto &c : cases) {
        Log();
        SCOPED_TRACE(c.row);
        // Racer 6 has one valid crossing: a crossing inside the log is his second.
        const std::optional<std::size_t> index = InsertManualCrossing(race, c.row, 6);
        ASSERT_TRUE(index);
        EXPECT_EQ(*index, c.index);
        const CrossingRecord &added = race.m_crossings[*index];
        EXPECT_EQ(added.m_txId, 6);
        EXPECT_EQ(added.m_time, Ticks(c.seconds));
        EXPECT_EQ(added.m_hits, c.hits);
        EXPECT_EQ(added.m_power, c.power);
        EXPECT_EQ(added.m_bManual, 1);
        EXPECT_EQ(added.m_bCounted, 1);
        EXPECT_EQ(added.m_bCaution, c.caution);
        EXPECT_EQ(added.m_markerOffset, c.markerOffset);
        EXPECT_EQ(added.m_lap, c.lap);
        EXPECT_EQ(race.m_crossings.size(), 4u);
    }
}

TEST_F(QuickAdd, RowsOutsideTheLogInsertNothing)
{
    for (int row : {0, -1, 5})
        EXPECT_FALSE(InsertManualCrossing(race, row, 6));
    EXPECT_EQ(race.m_crossings.size(), 3u);
    race.m_crossings.clear();
    EXPECT_FALSE(InsertManualCrossing(race, 1, 6));
}

TEST_F(QuickAdd, AddDriverRemembersTheChoiceAndInsertsOnlyIntoALog)
{
    std::int32_t tx = 0;
    EXPECT_EQ(AddDriverCrossing(race, 2, 4, tx), AddDriverOutcome::NoSuchEntry);
    EXPECT_EQ(race.m_lastQuickAddTx.load(), 0u);
    EXPECT_EQ(AddDriverCrossing(race, 1, 9, tx), AddDriverOutcome::NotInserted);
    EXPECT_EQ(tx, 6);
    EXPECT_EQ(AddDriverCrossing(race, 1, 4, tx), AddDriverOutcome::Inserted);
    EXPECT_EQ(race.m_crossings.back().m_txId, 6);

    race.m_crossings.clear();
    EXPECT_EQ(AddDriverCrossing(race, 0, 1, tx), AddDriverOutcome::EmptyLog);
    EXPECT_EQ(tx, 5);
    EXPECT_EQ(race.m_lastQuickAddTx.load(), 5u) << "the choice is kept even with nothing to insert";
    EXPECT_TRUE(race.m_crossings.empty());
}

} // namespace
