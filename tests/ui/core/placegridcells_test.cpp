// The place grid's cells for a small session scored as the decoder link scores it: the race
// view's laps, lag, times and adjustments, the qualifying view's fast and last laps, and the
// rows that stay empty.

#include "ui/core/placegridcells.h"

#include "tests/engine/racefixture.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

class PlaceGridCells : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        m_savedPrecision = g_Precision;
        g_Precision = 3;
        Assign(1234, 0, "7", "Ann", "Lee");
        Assign(55, 0, "12", "Bo", "Ray");
        Assign(99, 0, "", "", "");
        race.SetFlagState(FlagState::Green);
    }
    void TearDown() override
    {
        g_Precision = m_savedPrecision;
        RaceFixture::TearDown();
    }

    std::vector<std::string> RaceRow(int row)
    {
        std::lock_guard lock(race.Mutex());
        std::vector<std::string> texts;
        for (int col = 0; col < kPlaceGridColumnCount; ++col)
            texts.push_back(RaceViewCell(race, row, col).text);
        return texts;
    }
    std::vector<std::string> QualifyRow(int row)
    {
        std::lock_guard lock(race.Mutex());
        std::vector<std::string> texts;
        for (int col = 0; col < kQualifyGridColumnCount; ++col)
            texts.push_back(QualifyViewCell(race, row, col).text);
        return texts;
    }
    RacerRecord &Edit(std::int32_t tx) { return race.m_racers.At(race.m_racers.FindPosition(tx)); }

    // Ann leads with two laps shown; Bo has one lap less; 99 has crossed once. The race
    // starts with the first crossing, at 10 s.
    void RunSession()
    {
        Cross(1234, 10.0);
        Cross(55, 11.0);
        Cross(99, 12.0);
        Cross(1234, 40.0);
        Cross(55, 42.5);
        Cross(1234, 70.0);
    }

private:
    std::uint32_t m_savedPrecision = 0;
};

const std::vector<std::string> kEmptyRace(kPlaceGridColumnCount);
const std::vector<std::string> kEmptyQualify(kQualifyGridColumnCount);

} // namespace

TEST_F(PlaceGridCells, RaceViewHeadingsAndStandings)
{
    RunSession();
    using Row = std::vector<std::string>;
    EXPECT_EQ(RaceRow(0), (Row{"Place", "No.", "Name", "Trns ID", "Laps", "Lag", "Scored Time",
                               "Total Time", "Adjust"}));
    EXPECT_EQ(RaceRow(1), (Row{"1", "7", "Ann Lee", "1234", "2", "00.000", "01:00.000",
                               "01:00.000", "0"}));
    EXPECT_EQ(RaceRow(2), (Row{"2", "12", "Bo Ray", "55", "1", "-1 Laps", "31.500", "32.500", "0"}));
    EXPECT_EQ(RaceRow(3), (Row{"3", "", "", "99", "0", "-2 Laps", "00.000", "02.000", "0"}));
    EXPECT_EQ(RaceRow(4), kEmptyRace);
}

TEST_F(PlaceGridCells, RaceViewLagAtEqualLapsAdjustmentNoteAndBattery)
{
    RunSession();
    Cross(55, 73.25);
    {
        std::lock_guard lock(race.Mutex());
        RacerRecord &bo = Edit(55);
        bo.m_adjust = -1;
        bo.m_notes = "jump start   ";
        bo.m_bBatterySeen = 1;
    }
    const std::vector<std::string> bo = RaceRow(2);
    EXPECT_EQ(bo[3], "55: Batt");
    EXPECT_EQ(bo[4], "2*");
    EXPECT_EQ(bo[5], "-03.250");
    EXPECT_EQ(bo[8], "-1:jump start");
}

TEST_F(PlaceGridCells, CountingTheFirstCrossShowsEveryScoredLap)
{
    race.m_bCountFirstCross = 1;
    RunSession();
    EXPECT_EQ(RaceRow(1)[4], "3");
    EXPECT_EQ(RaceRow(3)[4], "1");
}

TEST_F(PlaceGridCells, PlaceImagesMarkTheFinishedAndTheCountedSinceTheLeader)
{
    RunSession();
    std::lock_guard lock(race.Mutex());
    Edit(1234).m_bFinished = 1;
    Edit(1234).m_bCountedSinceLeaderLap = 1;
    Edit(55).m_bCountedSinceLeaderLap = 1;
    Edit(99).m_bCountedSinceLeaderLap = 0;
    EXPECT_EQ(RaceViewCell(race, 1, 0).image, kFinishedImage);
    EXPECT_EQ(RaceViewCell(race, 2, 0).image, kCountedSinceLeaderImage);
    EXPECT_EQ(RaceViewCell(race, 3, 0).image, kNoPlaceImage);
    EXPECT_EQ(RaceViewCell(race, 1, 1).image, kNoPlaceImage);
}

TEST_F(PlaceGridCells, RowsBeyondTheCrossingLogStayEmpty)
{
    Cross(1234, 10.0);
    // A racer added without a crossing of his own (an assignment edit) makes the standings
    // longer than the log.
    race.FindOrAddRacer(55);
    EXPECT_EQ(RaceRow(1)[0], "1");
    EXPECT_EQ(RaceRow(2), kEmptyRace);
}

TEST_F(PlaceGridCells, AQualifyingSessionInTheRaceViewShowsFastAndLastLapTimes)
{
    RunSession();
    race.m_bQualify = 1;
    EXPECT_EQ(RaceRow(0)[5], "Fast Time");
    EXPECT_EQ(RaceRow(0)[8], "Last Laptime");
    EXPECT_EQ(RaceRow(1)[5], "30.000");
    EXPECT_EQ(RaceRow(1)[8], "30.000");
    EXPECT_EQ(RaceRow(2)[8], "31.500");
    // A racer with no counted lap in the log has no lap time yet.
    std::lock_guard lock(race.Mutex());
    for (CrossingRecord &crossing : race.m_crossings)
        if (crossing.m_txId == 99)
            crossing.m_bCounted = 0;
    EXPECT_EQ(RaceViewCell(race, 3, 8).text, "---");
}

TEST_F(PlaceGridCells, QualifyViewHeadingsFastAndLastTimes)
{
    RunSession();
    Cross(55, 70.0);
    race.RebuildQualifyingOrder();
    using Row = std::vector<std::string>;
    EXPECT_EQ(QualifyRow(0), (Row{"Place", "No.", "Name", "Trns ID", "Laps", "Fast Lap",
                                  "Fast Time", "Last Time"}));
    // Bo's 27.5 s lap beats Ann's 30 s.
    EXPECT_EQ(QualifyRow(1), (Row{"1", "12", "Bo Ray", "55", "2", "2", "27.500", "27.500"}));
    EXPECT_EQ(QualifyRow(2), (Row{"2", "7", "Ann Lee", "1234", "2", "1", "30.000", "30.000"}));
    // One crossing: no fast time and no last time yet.
    EXPECT_EQ(QualifyRow(3), (Row{"3", "", "", "99", "0", "0", "---", "---"}));
    EXPECT_EQ(QualifyRow(4), kEmptyQualify);
}

TEST_F(PlaceGridCells, AQualifyingRacerWithoutAValidCrossingLeavesHisRowEmpty)
{
    RunSession();
    race.RebuildQualifyingOrder();
    std::lock_guard lock(race.Mutex());
    race.m_sortedRacers[0].m_validCrossings = 0;
    EXPECT_EQ(QualifyViewCell(race, 1, 0).text, "");
    EXPECT_EQ(QualifyViewCell(race, 2, 0).text, "2");
}
