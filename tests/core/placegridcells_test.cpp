// The place grid's cells for a small session scored as the decoder link scores it: the race
// view's laps, lag, times and adjustments, the qualifying view's fast and last laps, and the
// rows that stay empty.

#include "core/placegridcells.h"

#include "core/lineup.h"
#include "tests/engine/racefixture.h"

#include <mutex>
#include <optional>
#include <ostream>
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

namespace {

// A step of a scripted race: a flag button, or a racer's crossing at a decoder time.
struct LagStep
{
    std::optional<FlagState> flag;
    std::int32_t tx = 0;
    double at = 0;
};
LagStep Flag(FlagState state)
{
    return {state, 0, 0};
}
LagStep At(std::int32_t tx, double seconds)
{
    return {std::nullopt, tx, seconds};
}

struct LagCase
{
    const char *name;
    std::vector<LagStep> steps;
    // The "Lag" cells of the rows, place by place, and the racers in those places.
    std::vector<std::string> lags;
    std::vector<std::int32_t> order;
};

void PrintTo(const LagCase &c, std::ostream *out)
{
    *out << c.name;
}

// Three laps under green from 10 s: Ann (1) leads, Bo (2) ends 0.8 s behind her and Cy (3) a
// lap down. The race starts at Ann's first crossing: total times Ann 120, Bo 120.8, Cy 61.25.
const std::vector<LagStep> kGreenLaps = {
    Flag(FlagState::Green), At(1, 10), At(2, 10.5), At(3, 11.25), At(1, 70),    At(2, 70.5),
    At(3, 71.25),           At(1, 130), At(2, 130.8)};

std::vector<LagStep> After(std::vector<LagStep> steps, std::initializer_list<LagStep> more)
{
    steps.insert(steps.end(), more);
    return steps;
}

// Bo passes Ann on the line under caution; after it everybody's first crossing is re-timed.
const std::vector<LagStep> kUnderCaution =
    After(kGreenLaps, {Flag(FlagState::Caution), At(2, 199.8), At(1, 200), At(3, 201)});
const std::vector<LagStep> kRetimedAfterTheCaution =
    After(kUnderCaution, {Flag(FlagState::Green), At(1, 260), At(2, 260.4), At(3, 261)});
const std::vector<LagStep> kUnderTheRedFlag =
    After(kGreenLaps, {Flag(FlagState::RedFlag), At(2, 199.8), At(1, 200), At(3, 201)});

// The gap is the difference of the total times (the race start to the last counted crossing),
// which no crossing that does not count moves: under caution Bo passing Ann on the line, or
// both taking the line at new times after a re-timed restart, leaves the gap they had.
const LagCase kLagCases[] = {
    {"Green", kGreenLaps, {"00.000", "-00.800", "-1 Laps"}, {1, 2, 3}},
    {"PreStart",
     {Flag(FlagState::PreStart), At(1, 5), At(2, 5.5), At(3, 6)},
     {"00.000", "00.000", "00.000"},
     {1, 2, 3}},
    {"CautionWithBoAheadOnTheLine", kUnderCaution, {"00.000", "-00.800", "-1 Laps"}, {1, 2, 3}},
    {"GreenAfterTheCautionRetimesTheLap", kRetimedAfterTheCaution, {"00.000", "-00.800", "-1 Laps"}, {1, 2, 3}},
    // Ann 310 (timed from 260), Bo 310.6, Cy still a lap down.
    {"FirstLapAfterTheCaution",
     After(kRetimedAfterTheCaution, {At(1, 320), At(2, 320.6), At(3, 321.5)}),
     {"00.000", "-00.600", "-1 Laps"},
     {1, 2, 3}},
    // Scored laps: Ann 185, Bo 185.6, Cy's third lap at 186.
    {"CautionScore",
     After(kGreenLaps, {Flag(FlagState::CautionScore), At(1, 195), At(2, 195.6), At(3, 196)}),
     {"00.000", "-00.600", "-1 Laps"},
     {1, 2, 3}},
    {"RedFlag", kUnderTheRedFlag, {"00.000", "-00.800", "-1 Laps"}, {1, 2, 3}},
    // The restart lap is re-timed; the next lap counts: Ann 310, Bo 310.5.
    {"RestartAfterTheRedFlag",
     After(kUnderTheRedFlag, {Flag(FlagState::Green), At(1, 260), At(2, 260.3), At(3, 261), At(1, 320),
                              At(2, 320.5), At(3, 321.5)}),
     {"00.000", "-00.500", "-1 Laps"},
     {1, 2, 3}},
    // Everyone takes the flag (Ann 180, Bo 180.7); Bo's lap after it is deleted.
    {"Finish",
     After(kGreenLaps, {Flag(FlagState::Finish), At(1, 190), At(2, 190.7), At(3, 191), At(2, 250)}),
     {"00.000", "-00.700", "-1 Laps"},
     {1, 2, 3}},
    // Bo a lap up after Ann lost time: the laps behind the new leader, one and two.
    {"LeaderChange",
     After(kGreenLaps, {At(2, 190), At(3, 191.5), At(1, 200), At(2, 250)}),
     {"00.000", "-1 Laps", "-2 Laps"},
     {2, 1, 3}},
};

class PlaceGridLag : public PlaceGridCells, public ::testing::WithParamInterface<LagCase>
{
};

TEST_P(PlaceGridLag, IsTheGapInTotalTimeInEveryFlagState)
{
    for (const LagStep &step : GetParam().steps) {
        if (step.flag)
            race.SetFlagState(*step.flag);
        else
            Cross(step.tx, step.at);
    }
    std::vector<std::string> lags;
    std::vector<std::int32_t> order;
    for (int row = 1; row <= 3; ++row) {
        const std::vector<std::string> cells = RaceRow(row);
        lags.push_back(cells[5]);
        order.push_back(std::stoi(cells[3]));
        // The line-up shows the same gap: one rule serves every output.
        std::lock_guard lock(race.Mutex());
        EXPECT_EQ(CLineup::CellText(race, race.m_racers[static_cast<std::size_t>(row - 1)], row, 3), cells[5]);
    }
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(lags, GetParam().lags);
}

INSTANTIATE_TEST_SUITE_P(FlagStates, PlaceGridLag, ::testing::ValuesIn(kLagCases),
                         [](const ::testing::TestParamInfo<LagCase> &info) { return info.param.name; });

} // namespace
