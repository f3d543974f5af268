// Live scoring under every flag state, as tables of short crossing sequences with the lap,
// counted byte and flags each crossing gets and the standings they leave.

#include "tests/engine/racefixture.h"

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Runs short sequences of crossings through a race, checks how each one is scored, then checks the
// standings left at the end. A table row holds a function that sets race options, a list of steps
// and the expected standings; a step is either a flag change or a crossing with its expected lap,
// counted byte and flags. The test body walks the steps in order on one race, so a crossing's
// result depends on the flags and crossings before it. Small builder functions keep the rows
// short.
struct Step
{
    std::optional<FlagState> flag; // a flag change instead of a crossing
    bool bytesOnly = false;        // the flag change without what its key marks on the racers
    std::int32_t tx = 0;
    double seconds = 0;
    // One row sets a minimum power of 100 and passes 90 and 120 to land on either side of it; the
    // other rows keep this default.
    int power = 100;
    std::uint32_t lap = 0;
    int counted = 0;
    // Compared as a whole string, so the order of the letters matters: a crossing marked both t
    // and p is expected as "tp".
    std::string flags = "-";
};

Step Flag(FlagState state)
{
    Step step;
    step.flag = state;
    return step;
}

// The flag bytes alone, as a session opened from a file of the earlier program has them: it
// kept no keys, so no racer was marked as having reached the yellow when the flag came.
Step Bytes(FlagState state)
{
    Step step = Flag(state);
    step.bytesOnly = true;
    return step;
}

// Power is the last argument, so a row that gives it must write the flags out too, as in X(1, 70,
// 1, 1, "-", 120).
Step X(std::int32_t tx, double seconds, std::uint32_t lap, int counted, std::string flags = "-",
       int power = 100)
{
    Step step;
    step.tx = tx;
    step.seconds = seconds;
    step.lap = lap;
    step.counted = counted;
    step.flags = std::move(flags);
    step.power = power;
    return step;
}

// The place is not stored: it is the position in the row's list, so the order of that list is
// checked as well.
struct Standing
{
    std::int32_t tx;
    std::uint32_t laps;
    // Can differ from laps: with m_markerCount at 1 the first crossing is already lap 2, so two
    // counted crossings end at 3 laps and 2 counted.
    std::uint32_t countedLaps;
};

struct ScoringCase
{
    // Becomes the end of the googletest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char *name;
    // Called without a check before the first step. An empty std::function would throw there, so a
    // row without settings passes kNoOptions.
    std::function<void(CRaceData &)> options;
    std::vector<Step> steps;
    std::vector<Standing> standings;
};

// googletest prints the parameter of a failing test through this operator; without it the report
// would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const ScoringCase &c)
{
    return out << c.name;
}

const auto kNoOptions = [](CRaceData &) {};
constexpr FlagState Green = FlagState::Green, PreStart = FlagState::PreStart,
                    Caution = FlagState::Caution, CautionScore = FlagState::CautionScore,
                    RedFlag = FlagState::RedFlag, Finish = FlagState::Finish;

// In CautionRetimesTheFirstCrossingBackOnGreen the crossing at 130 s falls under caution and stays
// on lap 2, uncounted. The one at 190 s, first back on green, gets no flag but is not counted
// either: it restarts the timing. The one at 250 s then completes lap 3.
const ScoringCase kCases[] = {
    {"GreenFirstCrossingStartsTheRacer", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(1, 70, 2, 1), X(1, 130, 3, 1)},
     {{1, 3, 3}}},
    {"PreStartCrossingsAreNotCounted", kNoOptions,
     {Flag(PreStart), X(1, 5, 1, 0, "P"), X(2, 6, 1, 0, "P"), X(1, 20, 0, 0, "P"), Flag(Green),
      X(2, 60, 1, 1), X(2, 120, 2, 1)},
     {{2, 2, 2}, {1, 0, 0}}},
    {"MinimumTimeNotMet", [](CRaceData &race) { race.m_minLapSeconds = 5; },
     {Flag(Green), X(1, 10, 1, 1), X(1, 12, 1, 0, "t"), X(1, 20, 2, 1)},
     {{1, 2, 2}}},
    {"MinimumPowerNotMet", [](CRaceData &race) { race.m_minPower = 100; },
     {Flag(Green), X(1, 10, 1, 0, "p", 90), X(1, 70, 1, 1, "-", 120), X(1, 130, 1, 0, "tp", 90)},
     {{1, 1, 1}}},
    {"CautionRetimesTheFirstCrossingBackOnGreen", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(1, 70, 2, 1), Flag(Caution), X(1, 130, 2, 0, "C"),
      Flag(Green), X(1, 190, 2, 0), X(1, 250, 3, 1)},
     {{1, 3, 3}}},
    {"CountFirstCrossOnGreenCountsBackOnGreen",
     [](CRaceData &race) { race.m_bCountFirstCrossOnGreen = 1; },
     {Flag(Green), X(1, 10, 1, 1), X(1, 70, 2, 1), Flag(Caution), X(1, 130, 2, 0, "C"),
      Flag(Green), X(1, 190, 3, 1), X(1, 250, 4, 1)},
     {{1, 4, 4}}},
    {"CautionScoreCountsAndNeedsNoRetime", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), Flag(CautionScore), X(1, 70, 2, 1, "S"), Flag(Green),
      X(1, 130, 3, 1)},
     {{1, 3, 3}}},
    {"RedFlagRetimesTheRestart", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), X(1, 70, 2, 1), X(2, 71, 2, 1), Flag(RedFlag),
      X(1, 130, 2, 0, "R"), X(2, 131, 2, 0, "R"), Flag(Green), X(1, 190, 2, 0), X(2, 191, 2, 0),
      X(1, 250, 3, 1), X(2, 251, 3, 1)},
     {{1, 3, 3}, {2, 3, 3}}},
    {"RestartCountsOnceTheLeaderIsTwoLapsOn", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), Flag(RedFlag), X(1, 70, 1, 0, "R"),
      X(2, 71, 1, 0, "R"), Flag(Green), X(1, 130, 1, 0), X(1, 190, 2, 1), X(1, 250, 3, 1),
      X(2, 260, 2, 1)},
     {{1, 3, 3}, {2, 2, 2}}},
    {"CountRestartCountsUnderTheRedFlag", [](CRaceData &race) { race.m_bCountRestart = 1; },
     {Flag(Green), X(1, 10, 1, 1), Flag(RedFlag), X(1, 70, 2, 1, "R"), Flag(Green),
      X(1, 130, 3, 1)},
     {{1, 3, 3}}},
    {"FinishTakesEachRacerOnceThenDeletes", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), Flag(Finish), X(1, 70, 2, 1), X(2, 71, 2, 1),
      X(1, 130, 2, 0, "D")},
     {{1, 2, 2}, {2, 2, 2}}},
    // The leader has reached the yellow when the flag comes; racer 2, who has not crossed since
    // the leader's lap, counts one more lap racing back to it.
    {"RaceToYellowFreezesARacerAtHisLap", [](CRaceData &race) { race.m_raceToYellow = 1; },
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), X(1, 70, 2, 1), Flag(CautionScore),
      X(2, 71, 2, 1, "S"), X(1, 130, 2, 0, "C"), X(2, 131, 2, 0, "C"), Flag(Green), X(1, 190, 2, 0),
      X(1, 250, 3, 1)},
     {{1, 3, 3}, {2, 2, 2}}},
    {"ScoredCautionPlacesMove", [](CRaceData &race) { race.m_raceToYellow = 1; },
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), Bytes(CautionScore), X(2, 70, 2, 1, "S")},
     {{2, 2, 2}, {1, 1, 1}}},
    {"FrozenPlacesUnderScoredCaution",
     [](CRaceData &race) {
         race.m_raceToYellow = 1;
         // The steps are those of ScoredCautionPlacesMove; this switch alone changes the result.
         // Racer 2 still counts his second lap, but racer 1 keeps first place with one lap.
         g_FreezePlaceScoredCaution = 1;
     },
     {Flag(Green), X(1, 10, 1, 1), X(2, 11, 1, 1), Bytes(CautionScore), X(2, 70, 2, 1, "S")},
     {{1, 1, 1}, {2, 2, 2}}},
    {"EqualLapsEarlierCrossingStandsAhead", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(2, 10.5, 1, 1), X(2, 70, 2, 1), X(1, 71, 2, 1)},
     {{2, 2, 2}, {1, 2, 2}}},
    {"TwoCarsInOneTickKeepTheirOrder", kNoOptions,
     {Flag(Green), X(1, 10, 1, 1), X(2, 10, 1, 1), X(2, 70, 2, 1), X(1, 70, 2, 1)},
     {{2, 2, 2}, {1, 2, 2}}},
    // The re-timed crossing gives a racer without laps his first lap but completes none: it
    // does not count, and his next crossing completes his second lap.
    {"RetimedRacerWithoutLapsTakesHisFirstLapFromIt", kNoOptions,
     {Flag(Caution), X(1, 10, 1, 0, "C"), Flag(Green), X(1, 70, 1, 0), X(1, 130, 2, 1)},
     {{1, 2, 2}}},
    {"CounterMarkersRaiseLapNumbers", [](CRaceData &race) { race.m_markerCount = 1; },
     {Flag(Green), X(1, 10, 2, 1), X(1, 70, 3, 1)},
     {{1, 3, 2}}},
};

class ScoringTable : public RaceFixture, public ::testing::WithParamInterface<ScoringCase>
{
};

TEST_P(ScoringTable, LapsCountedFlagsAndStandings)
{
    const ScoringCase &scoring = GetParam();
    scoring.options(race);
    for (std::size_t i = 0; i < scoring.steps.size(); ++i) {
        const Step &step = scoring.steps[i];
        // Must come before the plain flag test: a Bytes step has its flag set too and would
        // otherwise go through SetFlagState.
        if (step.flag && step.bytesOnly) {
            // Each field is written from a comparison, so a new state also clears the one before
            // it. Green and Finish match none of the four and would both leave them cleared.
            race.m_bPreStart = *step.flag == PreStart;
            race.m_bCaution = *step.flag == Caution;
            race.m_bCautionScore = *step.flag == CautionScore;
            race.m_bRedFlag = *step.flag == RedFlag;
            continue;
        }
        if (step.flag) {
            race.SetFlagState(*step.flag);
            continue;
        }
        const CrossingRecord scored = Cross(step.tx, step.seconds, step.power);
        // The index counts flag changes too: after Green, two crossings and Caution, the next
        // crossing is step 4.
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(scored.m_lap, step.lap);
        EXPECT_EQ(scored.m_bCounted, step.counted);
        EXPECT_EQ(DescribeCrossingFlags(scored), step.flags);
    }
    // Has to end the test on a mismatch, because the loop below indexes the racers by the expected
    // count.
    ASSERT_EQ(race.m_racers.GetCount(), scoring.standings.size());
    for (std::size_t i = 0; i < scoring.standings.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        EXPECT_EQ(race.m_racers[i].m_txId, scoring.standings[i].tx);
        EXPECT_EQ(race.m_racers[i].m_laps, scoring.standings[i].laps);
        EXPECT_EQ(race.m_racers[i].m_countedLaps, scoring.standings[i].countedLaps);
    }
}

INSTANTIATE_TEST_SUITE_P(FlagStates, ScoringTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
