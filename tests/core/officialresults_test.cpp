// The official results as the results pane rearranges them: the moves by hand, the grouping
// by misc text in the race and the qualifying order, and the cells of the two views.

#include "core/officialresults.h"

#include "engine/options.h"
#include "engine/racedata.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Entry
{
    std::int32_t tx;
    std::string misc;
    std::uint32_t laps = 0;
    std::int64_t lastCounted = 0;
    std::int64_t bestLap = 0;
    std::int32_t validCrossings = 1;
};

class OfficialResultsTest : public ::testing::Test
{
protected:
    ~OfficialResultsTest() override { g_ShowDns = 0; }

    void Fill(const std::vector<Entry> &entries)
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_officialList.RemoveAll();
        for (const Entry &entry : entries) {
            RacerRecord racer;
            racer.m_txId = entry.tx;
            racer.m_carNo = std::to_string(entry.tx);
            racer.m_misc = entry.misc;
            racer.m_laps = entry.laps;
            racer.m_lastCountedTime = entry.lastCounted;
            racer.m_bestLap = entry.bestLap;
            racer.m_validCrossings = entry.validCrossings;
            m_race.m_officialList.AddTail(racer);
        }
    }

    std::vector<std::int32_t> Listed()
    {
        std::lock_guard lock(m_race.Mutex());
        std::vector<std::int32_t> order;
        for (const RacerRecord &racer : m_race.m_officialList)
            order.push_back(racer.m_txId);
        return order;
    }

    std::string Cell(int row, int col, bool qualify)
    {
        std::lock_guard lock(m_race.Mutex());
        return OfficialResultsCell(m_race, row, col, qualify);
    }

    CRaceData m_race;
};

using Ids = std::vector<std::int32_t>;

} // namespace

TEST_F(OfficialResultsTest, MovesOfTheSelectedRow)
{
    const struct {
        ListMove move;
        int row;
        int reached;
        Ids order;
    } cases[] = {
        {ListMove::Top, 3, 1, {3, 1, 2, 4}},
        {ListMove::Top, 1, 0, {1, 2, 3, 4}},
        {ListMove::Up, 2, 1, {2, 1, 3, 4}},
        {ListMove::Up, 1, 0, {1, 2, 3, 4}},
        {ListMove::Down, 1, 2, {2, 1, 3, 4}},
        {ListMove::Down, 4, 0, {1, 2, 3, 4}},
        {ListMove::Bottom, 2, 4, {1, 3, 4, 2}},
        {ListMove::Bottom, 4, 0, {1, 2, 3, 4}},
        // No row selected, or a row past the list.
        {ListMove::Up, 0, 0, {1, 2, 3, 4}},
        {ListMove::Top, 5, 0, {1, 2, 3, 4}},
        {ListMove::Down, 5, 0, {1, 2, 3, 4}},
    };
    for (const auto &test : cases) {
        Fill({{1, ""}, {2, ""}, {3, ""}, {4, ""}});
        EXPECT_EQ(MoveOfficialEntry(m_race, test.move, test.row), test.reached)
            << static_cast<int>(test.move) << " row " << test.row;
        EXPECT_EQ(Listed(), test.order) << static_cast<int>(test.move) << " row " << test.row;
    }

    // With one racer every move does nothing.
    for (ListMove move : {ListMove::Top, ListMove::Up, ListMove::Down, ListMove::Bottom}) {
        Fill({{1, ""}});
        EXPECT_EQ(MoveOfficialEntry(m_race, move, 1), 0);
        EXPECT_EQ(Listed(), (Ids{1}));
    }
}

TEST_F(OfficialResultsTest, TheRaceGroupedByMisc)
{
    EXPECT_EQ(MiscGroupKey("Pro|A"), "Pro");
    EXPECT_EQ(MiscGroupKey("Pro"), "Pro");
    EXPECT_EQ(MiscGroupKey("|x"), "");

    // "Pro|A" and "Pro|B" share the group "Pro" with "Pro"; "Am" comes before it; racers without
    // a misc text come last, by laps and then by the time of their last counted lap.
    Fill({{1, "", 10, 500},
          {2, "Pro|B", 9, 400},
          {3, "Am", 8, 300},
          {4, "Pro", 9, 390},
          {5, "", 10, 450},
          {6, "Pro|A", 10, 600},
          {7, "", 11, 900}});
    GroupOfficialListByMisc(m_race, false);
    EXPECT_EQ(Listed(), (Ids{3, 6, 4, 2, 7, 5, 1}));
}

TEST_F(OfficialResultsTest, TheQualifyingOrderGroupedByMiscDropsTheUntimed)
{
    Fill({{1, "", 0, 0, 0},
          {2, "B", 0, 0, 50},
          {3, "", 0, 0, 40},
          {4, "B", 0, 0, 45},
          {5, "A", 0, 0, 0, 0}, // no valid crossing: leaves the list
          {6, "A", 0, 0, 70},
          {7, "", 0, 0, 30}});
    GroupOfficialListByMisc(m_race, true);
    // Within a group and among the racers without misc text, best lap first and a racer
    // without a lap time last.
    EXPECT_EQ(Listed(), (Ids{6, 4, 2, 7, 3, 1}));
}

TEST_F(OfficialResultsTest, CellsOfTheTwoViews)
{
    Fill({{7, "", 3}, {8, "Pro", 0, 0, 0, 0}});
    {
        std::lock_guard lock(m_race.Mutex());
        RacerRecord &first = m_race.m_officialList[0];
        first.m_carNo.clear();
        first.m_firstName = "Ann";
        first.m_lastName = "Lee";
        first.m_adjust = 1;
        first.m_bestLap = static_cast<std::int64_t>(g_TicksPerSecond) * 62;
    }
    const std::vector<std::string> raceHeadings = {"Place", "No.", "Name", "Laps", "Misc"};
    for (int col = 0; col < kRaceResultsColumnCount; ++col)
        EXPECT_EQ(Cell(0, col, false), raceHeadings[static_cast<std::size_t>(col)]);
    EXPECT_EQ(Cell(0, 4, true), "Fast Time");
    EXPECT_EQ(Cell(0, 5, true), "Misc");

    // Without CountFirstCross three laps show as two; an adjusted count carries a "*".
    const std::vector<std::string> row1 = {"1", "ID=7", "Ann Lee", "2*", "---"};
    for (int col = 0; col < kRaceResultsColumnCount; ++col)
        EXPECT_EQ(Cell(1, col, false), row1[static_cast<std::size_t>(col)]) << col;
    EXPECT_EQ(Cell(1, 4, true).substr(0, 5), "01:02");

    // The racer without a valid crossing: shown in a race only with "ShowDNS", never in
    // qualifying.
    EXPECT_EQ(Cell(2, 1, false), "");
    g_ShowDns = 1;
    EXPECT_EQ(Cell(2, 1, false), "8");
    EXPECT_EQ(Cell(2, 3, false), "0");
    EXPECT_EQ(Cell(2, 4, false), "Pro");
    EXPECT_EQ(Cell(2, 1, true), "");
    // Rows past the list and columns past the view are empty.
    EXPECT_EQ(Cell(3, 0, false), "");
    EXPECT_EQ(Cell(1, 5, false), "");
}
