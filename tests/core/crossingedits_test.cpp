// The operator's edits of the crossing log on the all-crossings pane's rows, each followed by
// the rescore the session runs after it: the log and the standings after each, as a table of
// cases on one scored race.

#include "core/crossingedits.h"
#include "core/flaglogedits.h"

#include "engine/recoverywriter.h"
#include "engine/resultsfiletext.h"
#include "tests/engine/racefixture.h"
#include "tests/support/tempdir.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Three racers in green, the log's rows 1 to 8: 1001 at 10, 40 and 70 s, 1002 a second
// behind each, 1003 two seconds behind and a lap down at the end.
class CrossingEdits : public RaceFixture
{
protected:
    // The base class comes first because the crossings go into the race it holds; every test then
    // starts from the same eight scored rows.
    void SetUp() override
    {
        RaceFixture::SetUp();
        CrossThreeRacers();
    }

    // The log as "tx:flags", "+" for a counted crossing; markers as "lap+1" and "finish".
    Strings Log() const
    {
        Strings entries;
        // Markers are entries of the log like any crossing and are told apart by their m_txId
        // alone, so they are tested first and their flags left out. "1001:-+" is a crossing
        // without a flag that counts; "1001:C" is one under caution that does not. The "+" is as
        // fresh as the last scoring, so most tests rescore before they read it.
        for (const CrossingRecord &c : race.m_crossings) {
            if (c.m_txId == kCounterMarkerTx)
                entries.push_back("lap+1");
            else if (c.m_txId == kFinishMarkerTx)
                entries.push_back("finish");
            else
                entries.push_back(std::to_string(c.m_txId) + ":" + DescribeCrossingFlags(c) +
                                  (c.m_bCounted ? "+" : ""));
        }
        return entries;
    }
    // The standings as "tx=laps", in place order.
    Strings Standings() const
    {
        Strings places;
        for (const RacerRecord &racer : race.m_racers)
            places.push_back(std::to_string(racer.m_txId) + "=" + std::to_string(racer.m_laps));
        return places;
    }
    // The index counts from 0, while the edits take the pane's rows, which count from 1: row 4 is
    // TimeOf(3). The index is not checked and must lie inside the log.
    std::int64_t TimeOf(std::size_t index) const { return race.m_crossings[index].m_time; }
};

const Strings kFixtureLog{"1001:-+", "1002:-+", "1003:-+", "1001:-+",
                          "1002:-+", "1003:-+", "1001:-+", "1002:-+"};
// The laps are the counted crossings, the first one included: 1001 has three at 10, 40 and 70 s,
// 1003 only two at 12 and 42 s.
const Strings kFixtureStandings{"1001=3", "1002=3", "1003=2"};

// One edit of the rows of the fixture, what the edit itself answered, and the log and
// standings after the rescore.
struct EditCase
{
    const char *name;
    // Each edit turns its own result type into text through an Answer overload, so that edits
    // returning an enum, an index or a list of rows fit in one table.
    std::function<std::string(CRaceData &)> edit;
    std::string answer;
    Strings log;
    Strings standings;
};

std::string Answer(RowsEdit edit)
{
    switch (edit) {
    case RowsEdit::EmptyLog: return "empty";
    case RowsEdit::NoRowInLog: return "no rows";
    case RowsEdit::NoneFound: return "none found";
    case RowsEdit::Done: return "done";
    }
    // Reached only by a value outside the four enumerators. The text matches no expected answer,
    // so such a value fails its case.
    return "?";
}

// The number is an index into the log, one less than the row asked for: a manual crossing on row 3
// answers "at 2".
std::string Answer(const std::optional<std::size_t> &index)
{
    return index ? "at " + std::to_string(*index) : "none";
}

// The rows keep the order in which the edit returned them, so "rows 7 6" also proves that it
// worked from the bottom up. An empty list gives "rows" alone.
std::string Answer(const std::vector<int> &rows)
{
    std::string text = "rows";
    for (int row : rows)
        text += " " + std::to_string(row);
    return text;
}

std::string Answer(const FinishFlagResult &result)
{
    // The names are picked by the enumerator's numeric value, so they must stand in the order of
    // FinishFlagEdit; a new enumerator needs its name at the same position here. The number that
    // follows is a row counting from 1, unlike the index of the other inserts.
    const char *const names[] = {"too few", "no row", "unchanged", "inserted", "moved"};
    return std::string(names[static_cast<int>(result.edit)]) + " " + std::to_string(result.flagRow);
}

} // namespace

TEST_F(CrossingEdits, EachEditOfTheRowsAsTheLogAndTheStandingsShowIt)
{
    // Places with equal laps go to the racer who completed them first. With 1001's first crossing
    // made a pre-start, 1001 and 1003 both have 2 laps, but 1003 reached them at 42 s and 1001 at
    // 70 s, so 1003 stands ahead. A lap marker gives a lap to the racers who cross after it: on
    // row 2 all three gain one, after the last row nobody does. After a finish flag a racer's next
    // crossing still counts and the later ones are marked deleted, which is why 1001 ends with 2
    // laps when the flag is on row 4.
    const EditCase cases[] = {
        {"caution on 1001's second crossing: the field's next crossings only start laps",
         [](CRaceData &r) { return Answer(TagCrossings(r, 4, 4, CrossingTag::Caution)); }, "done",
         {"1001:-+", "1002:-+", "1003:-+", "1001:C", "1002:-", "1003:-", "1001:-", "1002:-+"},
         {"1002=2", "1001=1", "1003=1"}},
        {"caution - score counts on",
         [](CRaceData &r) { return Answer(TagCrossings(r, 7, 8, CrossingTag::CautionScore)); }, "done",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:S+", "1002:S+"},
         kFixtureStandings},
        {"red flag",
         [](CRaceData &r) { return Answer(TagCrossings(r, 7, 8, CrossingTag::RedFlag)); }, "done",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:R", "1002:R"},
         {"1001=2", "1002=2", "1003=2"}},
        {"pre-start on the first row",
         [](CRaceData &r) { return Answer(TagCrossings(r, 1, 1, CrossingTag::PreStart)); }, "done",
         {"1001:P", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+"},
         {"1002=3", "1003=2", "1001=2"}},
        {"a selection wholly below the log",
         [](CRaceData &r) { return Answer(TagCrossings(r, 9, 12, CrossingTag::Caution)); }, "no rows",
         kFixtureLog, kFixtureStandings},
        {"no selection at all",
         [](CRaceData &r) { return Answer(TagCrossings(r, -1, -1, CrossingTag::Green)); }, "no rows",
         kFixtureLog, kFixtureStandings},
        {"Insert Manual Crossing at the first row: a second before it, the race starts there",
         [](CRaceData &r) { return Answer(InsertManualCrossing(r, 1, 1003)); }, "at 0",
         {"1003:M+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+"},
         {"1003=3", "1001=3", "1002=3"}},
        {"Insert Manual Crossing between rows 2 and 3",
         [](CRaceData &r) { return Answer(InsertManualCrossing(r, 3, 1003)); }, "at 2",
         {"1001:-+", "1002:-+", "1003:M+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+"},
         {"1003=3", "1001=3", "1002=3"}},
        {"Insert Manual Crossing on the row after the log",
         [](CRaceData &r) { return Answer(InsertManualCrossing(r, 9, 1003)); }, "at 8",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:M+"},
         {"1001=3", "1002=3", "1003=3"}},
        {"Insert Manual Crossing two rows after the log",
         [](CRaceData &r) { return Answer(InsertManualCrossing(r, 10, 1003)); }, "none", kFixtureLog,
         kFixtureStandings},
        {"Insert Manual Crossing with no racer in the single pane",
         [](CRaceData &r) { return Answer(InsertManualCrossing(r, 2, 0)); }, "none", kFixtureLog,
         kFixtureStandings},
        {"Delete Crossing of decoder crossings, from the last row up",
         [](CRaceData &r) { return Answer(DeleteCrossings(r, 6, 7)); }, "rows 7 6",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:D", "1001:D", "1002:-+"},
         {"1002=3", "1001=2", "1003=1"}},
        {"Delete Crossing past the log deletes nothing",
         [](CRaceData &r) { return Answer(DeleteCrossings(r, 9, 9)); }, "rows", kFixtureLog,
         kFixtureStandings},
        {"Insert Lap on row 2",
         [](CRaceData &r) { return Answer(InsertLap(r, 2)); }, "at 1",
         {"1001:-+", "lap+1", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+"},
         {"1001=4", "1002=4", "1003=3"}},
        {"Insert Lap on the row after the log",
         [](CRaceData &r) { return Answer(InsertLap(r, 9)); }, "at 8",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "lap+1"},
         kFixtureStandings},
        {"Insert Finish Flag on the last row goes after it",
         [](CRaceData &r) { return Answer(InsertFinishFlag(r, 8)); }, "inserted 9",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "finish"},
         kFixtureStandings},
        {"Insert Finish Flag on the row before the last goes before its crossing",
         [](CRaceData &r) { return Answer(InsertFinishFlag(r, 7)); }, "inserted 7",
         {"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+", "finish", "1001:-+", "1002:-+"},
         kFixtureStandings},
        {"Insert Finish Flag on row 4: the racers finish on their next crossing",
         [](CRaceData &r) { return Answer(InsertFinishFlag(r, 4)); }, "inserted 4",
         {"1001:-+", "1002:-+", "1003:-+", "finish", "1001:-+", "1002:-+", "1003:-+", "1001:D", "1002:D"},
         {"1001=2", "1002=2", "1003=2"}},
    };
    // Copies, not references: the edits change the race's own log and racers, and each case must
    // start from the untouched fixture.
    const CrossingArray scored = race.m_crossings;
    const RacerList standings = race.m_racers;
    for (const EditCase &c : cases) {
        race.m_crossings = scored;
        race.m_racers = standings;
        // The race is scored again from the restored log before the edit, so that nothing a former
        // case left in the scoring, such as a finish, reaches this one.
        race.Rescore(false);
        // The edit runs inside this check and must stay ahead of the second rescore. A wrong
        // answer does not end the loop, so the log and standings of the case are still compared.
        EXPECT_EQ(c.edit(race), c.answer) << c.name;
        race.Rescore(false);
        EXPECT_EQ(Log(), c.log) << c.name;
        EXPECT_EQ(Standings(), c.standings) << c.name;
    }
}

// Every edit tells the log where it changed it: the recovery file, written again from there
// a row at a time, is after each edit and its rescore the text of the store.
TEST_F(CrossingEdits, TheRecoveryFileFollowsEveryEditOfTheLog)
{
    // The edits build on one another and their order matters. The manual crossing makes the log 9
    // entries long, deleting rows 7 and 8 only marks decoder crossings, and the lap goes in and
    // out again; the finish flag then makes 10, which is why the later selections run from row 1
    // to 10.
    const std::pair<const char *, std::function<void(CRaceData &)>> edits[] = {
        {"caution", [](CRaceData &r) { TagCrossings(r, 4, 4, CrossingTag::Caution); }},
        {"force count", [](CRaceData &r) { ForceCount(r, 5, 5); }},
        {"manual crossing", [](CRaceData &r) { InsertManualCrossing(r, 3, 1003); }},
        {"deleted", [](CRaceData &r) { DeleteCrossings(r, 7, 8); }},
        {"lap inserted", [](CRaceData &r) { InsertLap(r, 2); }},
        {"lap deleted", [](CRaceData &r) { DeleteLaps(r, 2, 2); }},
        {"finish flag", [](CRaceData &r) { InsertFinishFlag(r, 6); }},
        {"finish flag moved", [](CRaceData &r) { MoveFinishMarker(r, 6, 4); }},
        {"finish flag deleted", [](CRaceData &r) { DeleteFinishFlag(r, 1, 10); }},
        {"green again", [](CRaceData &r) { TagCrossings(r, 1, 10, CrossingTag::Green); }},
        {"caution laps", [](CRaceData &r) { TagCautionLaps(r); }},
        {"red flag laps", [](CRaceData &r) {
             // Clears the tags of the step before, so that the red flag scan works on a green log.
             // Both edits fall before a single write, which therefore has to start at the earlier
             // of the two changes.
             TagCrossings(r, 1, 10, CrossingTag::Green);
             TagRedFlagLaps(r);
         }},
        {"finish marker", [](CRaceData &r) { r.PutFinishMarker(); }},
        {"finish marker gone", [](CRaceData &r) { RemoveNewestFinishMarker(r); }},
    };
    TempDir dir;
    const std::string path = dir.File("recovery.csv");
    // One writer serves all the steps, because it is its continuing from an earlier write that is
    // tested. The stamp holds the same 1, 8, 1 that BuildRecoveryText is given below; the two must
    // agree or the texts differ.
    RecoveryFileWriter writer(1);
    const RecoveryStamp stamp{1, 8, 1};
    ASSERT_EQ(writer.Write(race, path, stamp), 0);
    for (const auto &[name, edit] : edits) {
        edit(race);
        race.Rescore(false);
        // A failed write ends the test, since the later steps build on the file it should have
        // left.
        ASSERT_EQ(writer.Write(race, path, stamp), 0) << name;
        // Guards the race while the expected text is built from it. It is taken after Write has
        // returned and released at the end of each turn, before the next edit.
        std::lock_guard lock(race.Mutex());
        // Compared as a plain truth value, so a failure names the edit instead of printing two
        // whole files.
        EXPECT_TRUE(ReadFileBytes(path) == BuildRecoveryText(race, 1, 8, 1)) << name;
    }
}

TEST_F(CrossingEdits, ManualCrossingsAreTimedFromTheirNeighboursAndNeverTakenForFiltered)
{
    race.m_minPower = 120;
    const std::int64_t second = kTicks;
    // The times are read before the first insertion, because each insertion shifts the indexes
    // behind it.
    const std::int64_t first = TimeOf(0);
    const std::int64_t last = TimeOf(7);
    const std::int64_t midpoint = (TimeOf(0) + TimeOf(1)) / 2;
    ASSERT_EQ(InsertManualCrossing(race, 1, 1002), std::optional<std::size_t>(0));
    // The first insertion has moved the fixture down a row, so row 3 now lies between 1001 at 10 s
    // and 1002 at 11 s, and the new crossing gets 10.5 s.
    ASSERT_EQ(InsertManualCrossing(race, 3, 1002), std::optional<std::size_t>(2));
    // The log holds 10 entries by now, so row 11 is the one just after it, the last row an
    // insertion accepts.
    ASSERT_EQ(InsertManualCrossing(race, 11, 1002), std::optional<std::size_t>(10));
    EXPECT_EQ(TimeOf(0), first - second);
    EXPECT_EQ(TimeOf(2), midpoint);
    EXPECT_EQ(TimeOf(10), last + second);
    // Checked before any rescore: the insertion itself must leave the crossing counted and past
    // both filters.
    for (std::size_t index : {0u, 2u, 10u}) {
        const CrossingRecord &manual = race.m_crossings[index];
        EXPECT_EQ(manual.m_txId, 1002);
        EXPECT_EQ(manual.m_hits, 255) << index;
        EXPECT_EQ(manual.m_power, 200) << index;
        EXPECT_EQ(manual.m_bManual, 1);
        EXPECT_EQ(manual.m_bCounted, 1);
        EXPECT_EQ(manual.m_bMinTimeOk, 1);
        EXPECT_EQ(manual.m_bMinPowerOk, 1);
    }
    // The power limit filters the decoder crossings, not the hand-made ones.
    race.Rescore(false);
    for (std::size_t index : {0u, 2u, 10u})
        EXPECT_EQ(race.m_crossings[index].m_bMinPowerOk, 1) << index;
    // The decoder crossing of 1001 does fall to the limit of 120, which shows that the limit was
    // in force for the check above.
    EXPECT_EQ(race.m_crossings[1].m_bMinPowerOk, 0);
}

TEST_F(CrossingEdits, AManualCrossingAfterAFinishByHandIsTimedFromTheLastPassing)
{
    race.m_crossings.push_back(MakeMarker(kFinishMarkerTx));
    // The flag at index 8 is the newest entry, but the time is taken from 1002's crossing before
    // it: 71 s plus one second.
    ASSERT_TRUE(InsertManualCrossing(race, 10, 1003));
    EXPECT_EQ(TimeOf(9), TimeOf(7) + kTicks);
    // Row 9 is the flag itself, so the lap goes between 1002's crossing and the flag. Both stand
    // at 71 s for this purpose, and the lap gets 71 s too.
    ASSERT_TRUE(InsertLap(race, 9));
    EXPECT_EQ(TimeOf(8), TimeOf(7)) << "the flag stands at the time before it";
}

TEST_F(CrossingEdits, ReTaggingPassesOverMarkersAndGreenAloneClearsAForcedCount)
{
    // The marker becomes row 4 and pushes 1001's second crossing to index 4 and 1002's to index 5.
    // The flags are set by hand and no rescore follows, so the checks see just what the tagging
    // changed.
    race.m_crossings.insert(race.m_crossings.begin() + 3, MakeMarker(kCounterMarkerTx, TimeOf(2)));
    race.m_crossings[4].m_bForceCount = 1;
    race.m_crossings[5].m_bForceCount = 1;
    race.m_crossings[5].m_bDeleted = 1;
    // Only the marker selected: nothing changes, and it counts as a selection in the log.
    EXPECT_EQ(TagCrossings(race, 4, 4, CrossingTag::Caution), RowsEdit::Done);
    EXPECT_EQ(race.m_crossings[3].m_bCaution, 0);

    EXPECT_EQ(TagCrossings(race, 5, 5, CrossingTag::Caution), RowsEdit::Done);
    EXPECT_EQ(race.m_crossings[4].m_bForceCount, 1);
    EXPECT_EQ(TagCrossings(race, 6, 6, CrossingTag::Green), RowsEdit::Done);
    EXPECT_EQ(race.m_crossings[5].m_bForceCount, 0);
    EXPECT_EQ(race.m_crossings[5].m_bDeleted, 0) << "a deleted crossing comes back by re-tagging";

    race.m_crossings.clear();
    // An empty log has its own answer, which comes before the check of the rows; row 1 would
    // otherwise be a selection outside the log.
    EXPECT_EQ(TagCrossings(race, 1, 1, CrossingTag::Green), RowsEdit::EmptyLog);
    EXPECT_EQ(ForceCount(race, 1, 1), RowsEdit::EmptyLog);
}

TEST_F(CrossingEdits, ForceCountCountsTheFirstCrossingAfterACaution)
{
    TagCrossings(race, 4, 4, CrossingTag::Caution);
    race.Rescore(false);
    // The rescore has taken the count from 1001's crossing after the caution; without it there
    // would be nothing to force. The test stops here if that precondition fails.
    ASSERT_EQ(Log()[6], "1001:-");
    // Rows 4 to 7: the caution crossing and the counted one are left as they are.
    EXPECT_EQ(ForceCount(race, 4, 7), RowsEdit::Done);
    EXPECT_EQ(race.m_crossings[3].m_bForceCount, 0);
    EXPECT_EQ(race.m_crossings[6].m_bForceCount, 1);
    race.Rescore(false);
    EXPECT_EQ(Log()[6], "1001:F+");
    // The first crossing and the forced one make 2 laps; the caution crossing between them still
    // gives none.
    EXPECT_EQ(Racer(1001).m_laps, 2u);
    EXPECT_EQ(ForceCount(race, 20, 30), RowsEdit::NoRowInLog);
}

TEST_F(CrossingEdits, DeleteCrossingRemovesAManualOneAndMarksADecoderOneWithoutItsTags)
{
    // Row 9 is just after the log, so the manual crossing is its last entry, at index 8, until the
    // marker below moves it to row 10.
    ASSERT_TRUE(InsertManualCrossing(race, 9, 1003));
    race.m_crossings[6].m_bCaution = 1;
    // Rows 7 to 9: 1001's decoder crossing, 1002's, and the manual one; a marker is no crossing.
    race.m_crossings.insert(race.m_crossings.begin() + 7, MakeMarker(kCounterMarkerTx, TimeOf(6)));
    // Row 8, the marker, is passed over. Working upwards matters: taking out the manual crossing
    // on row 10 does not shift the rows still to be handled.
    EXPECT_EQ(DeleteCrossings(race, 7, 10), (std::vector<int>{10, 9, 7}));
    race.Rescore(false);
    EXPECT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+",
                              "1001:D", "lap+1", "1002:D"}));
    // DeleteCrossing takes an index from 0, not a row: index 7 is the marker on row 8. The tagging
    // below takes rows, and its row 7 is 1001's crossing at index 6.
    EXPECT_EQ(DeleteCrossing(race, 7), DeleteResult::IsMarker);
    // A later Set Green restores it.
    TagCrossings(race, 7, 7, CrossingTag::Green);
    race.Rescore(false);
    EXPECT_EQ(Log()[6], "1001:-+");
    // A decoder crossing that is only marked is reported just like one that was removed.
    EXPECT_TRUE(DeleteCrossings(race, 1, 1).size() == 1);
    race.m_crossings.clear();
    EXPECT_TRUE(DeleteCrossings(race, 1, 1).empty());
}

TEST_F(CrossingEdits, InsertLapOnTheFirstRowAndDeleteLapOfTwoAdjacentMarkers)
{
    const std::int64_t first = TimeOf(0);
    ASSERT_EQ(InsertLap(race, 1), std::optional<std::size_t>(0));
    EXPECT_EQ(TimeOf(0), first - kTicks);
    ASSERT_EQ(InsertLap(race, 5), std::optional<std::size_t>(4));
    // The same row again puts a second marker directly before the first, so that the two stand at
    // indexes 4 and 5.
    ASSERT_EQ(InsertLap(race, 5), std::optional<std::size_t>(4));
    // The log has 11 entries: row 12 would still be accepted as the row after it, row 13 is not.
    EXPECT_EQ(InsertLap(race, 13), std::nullopt);
    race.Rescore(false);
    // All three racers cross after each of the three markers, so everyone gains 3 laps: 1001 goes
    // from 3 to 6, 1003 from 2 to 5.
    EXPECT_EQ(Standings(), (Strings{"1001=6", "1002=6", "1003=5"}));
    // A marker that was not made by hand (read from a file of another program) stays.
    race.m_crossings[0].m_bManual = 0;
    // The selection covers all three markers. The adjacent pair must both go, although removing
    // one moves the other into its place; the one lap left gives 1001 its 3 + 1 = 4.
    EXPECT_EQ(DeleteLaps(race, 1, 7), 2u);
    race.Rescore(false);
    EXPECT_EQ(Log()[0], "lap+1");
    EXPECT_EQ(Standings(), (Strings{"1001=4", "1002=4", "1003=3"}));
    race.m_crossings.clear();
    // Row 1 is the row after an empty log, yet nothing is inserted: there is no entry to take a
    // time from.
    EXPECT_EQ(InsertLap(race, 1), std::nullopt);
}

TEST_F(CrossingEdits, InsertFinishFlagMovesTheFlagThatIsThereAndNeedsTwoEntries)
{
    ASSERT_EQ(InsertFinishFlag(race, 7).edit, FinishFlagEdit::Inserted);
    const FinishFlagResult moved = InsertFinishFlag(race, 4);
    EXPECT_EQ(moved.edit, FinishFlagEdit::Moved);
    EXPECT_EQ(moved.fromRow, 7);
    EXPECT_EQ(moved.flagRow, 4);
    // A move must take the old flag out, not add a second one.
    EXPECT_EQ(std::count_if(race.m_crossings.begin(), race.m_crossings.end(),
                            [](const CrossingRecord &c) { return c.m_txId == kFinishMarkerTx; }),
              1);
    EXPECT_EQ(InsertFinishFlag(race, 0).edit, FinishFlagEdit::NoRow);
    EXPECT_EQ(InsertFinishFlag(race, 30).edit, FinishFlagEdit::NoRow);
    // The flag already stands on row 4, so this request leaves the log alone.
    EXPECT_EQ(InsertFinishFlag(race, 4).edit, FinishFlagEdit::Unchanged);

    race.m_crossings.resize(1);
    EXPECT_EQ(InsertFinishFlag(race, 1).edit, FinishFlagEdit::TooFewEntries);
    // The refusal must come before anything is inserted.
    EXPECT_EQ(race.m_crossings.size(), 1u);
}

TEST_F(CrossingEdits, TheFinishFlagDraggedKeepsTheOperatorsDeletionsAndRedoesItsOwn)
{
    // The flag before 1001's last lap; 1003's second crossing deleted by the operator.
    ASSERT_EQ(InsertFinishFlag(race, 7).edit, FinishFlagEdit::Inserted);
    DeleteCrossings(race, 6, 6);
    // These crossings give 1001 and 1002 a second one each after the flag. The finish lets the
    // first count and deletes the second, so the log holds deletions of both kinds: the operator's
    // and the finish's.
    Cross(1001, 100);
    Cross(1002, 101);
    race.Rescore(false);
    EXPECT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:D",
                              "finish", "1001:-+", "1002:-+", "1001:D", "1002:D"}));

    // Dropped on its own row or the row below it: the log stays in its order.
    EXPECT_EQ(MoveFinishMarker(race, 7, 7), std::nullopt);
    // The target is the row the flag is dropped before, counted with the flag still in place.
    // Taking it out of row 7 moves row 8 up, so it lands on row 7 again; in the same way a drop on
    // row 12 below ends on row 11.
    EXPECT_EQ(MoveFinishMarker(race, 7, 8), std::optional<int>(7));
    EXPECT_EQ(Log()[6], "finish");

    // Up before 1002's second crossing: 1002 and 1001 finish there, 1003 is deleted already.
    EXPECT_EQ(MoveFinishMarker(race, 7, 5), std::optional<int>(5));
    // No rescore is called here: the move itself has to redo the finish's deletions and the
    // counts. 1002's crossing at 71 s, which counted before, is now the second after the flag and
    // is deleted.
    EXPECT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "1001:-+", "finish", "1002:-+",
                              "1003:D", "1001:-+", "1002:D", "1001:D", "1002:D"}));

    // Down after the last entry: everything counts again but the operator's deletion.
    EXPECT_EQ(MoveFinishMarker(race, 5, 12), std::optional<int>(11));
    EXPECT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:D",
                              "1001:-+", "1002:-+", "1001:-+", "1002:-+", "finish"}));
    // 1001 counts at 10, 40, 70 and 100 s; 1003 keeps just the first lap, because the operator's
    // deletion outlives every move of the flag.
    EXPECT_EQ(Standings(), (Strings{"1001=4", "1002=4", "1003=1"}));

    // A row that holds no flag, or one beyond the row after the log.
    EXPECT_EQ(MoveFinishMarker(race, 3, 1), std::nullopt);
    // With 11 entries the furthest target is row 12.
    EXPECT_EQ(MoveFinishMarker(race, 11, 13), std::nullopt);
}

TEST_F(CrossingEdits, DeleteFinishFlagWhileTimingLeavesTheFinishAndCountsTheLaterCrossings)
{
    ASSERT_EQ(InsertFinishFlag(race, 4).edit, FinishFlagEdit::Inserted);
    race.Rescore(false);
    race.m_finishTime = 75.0;
    // The finish has deleted this crossing already. Deleting it by hand as well makes it the
    // operator's, so it stays deleted when the flag goes, while 1002's on row 9 comes back.
    DeleteCrossings(race, 8, 8);
    race.Rescore(false);
    ASSERT_EQ(race.m_bFinish, 1);
    ASSERT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "finish", "1001:-+", "1002:-+",
                              "1003:-+", "1001:D", "1002:D"}));

    // The rows around the flag are searched from the last up; a selection without it does
    // nothing.
    EXPECT_EQ(DeleteFinishFlag(race, 1, 2), RowsEdit::NoneFound);
    EXPECT_EQ(DeleteFinishFlag(race, 20, 22), RowsEdit::NoRowInLog);
    EXPECT_EQ(race.m_crossings.size(), 9u);
    EXPECT_EQ(DeleteFinishFlag(race, 2, 6), RowsEdit::Done);
    // The edit itself takes back the finish and its time, before any rescore.
    EXPECT_EQ(race.m_bFinish, 0);
    EXPECT_EQ(race.m_finishTime, 0.0);
    race.Rescore(false);
    EXPECT_EQ(Log(), (Strings{"1001:-+", "1002:-+", "1003:-+", "1001:-+", "1002:-+", "1003:-+",
                              "1001:D", "1002:-+"}));
    // 1001 and 1003 both have 2 laps; 1001 completed them at 40 s, 1003 at 42 s.
    EXPECT_EQ(Standings(), (Strings{"1002=3", "1001=2", "1003=2"}));
    EXPECT_EQ(race.GetFlagState(), FlagState::Green);

    race.m_crossings.clear();
    EXPECT_EQ(DeleteFinishFlag(race, 1, 1), RowsEdit::EmptyLog);
}

TEST_F(CrossingEdits, NotesShowTheRacerOfThePlaceRowAndTheAdjustmentReplacesHim)
{
    Assign(1002, 0, "7");
    race.Rescore(true);
    // The place row counts from 1, and a row outside the standings gives no notes: with three
    // racers both 0 and 4 are empty.
    const std::optional<RacerNotes> second = RacerNotesAt(race, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->txId, 1002);
    EXPECT_EQ(second->carText, "Car No: 7");
    EXPECT_EQ(second->laps, 3);
    EXPECT_EQ(RacerNotesAt(race, 1)->carText, "ID=1001");
    EXPECT_FALSE(RacerNotesAt(race, 4));
    EXPECT_FALSE(RacerNotesAt(race, 0));

    ASSERT_TRUE(AdjustRacerLaps(race, engine, 1003, 2, std::string("Jump start")));
    // 1003's 2 scored laps plus 2 make 4, enough for first place.
    EXPECT_EQ(Standings(), (Strings{"1003=4", "1001=3", "1002=3"}));
    EXPECT_EQ(Racer(1003).m_notes, "Jump start");
    EXPECT_EQ(PlaceGridRowOf(race, 1003), 1);
    ASSERT_TRUE(AdjustRacerLaps(race, engine, 1003, -2));
    // The new adjustment replaces the old one instead of adding to it: 2 - 2 = 0, where a sum of
    // both would leave 2. Called without a note, it keeps the one already there.
    EXPECT_EQ(Standings(), (Strings{"1001=3", "1002=3", "1003=0"}));
    EXPECT_EQ(Racer(1003).m_notes, "Jump start");
    EXPECT_EQ(PlaceGridRowOf(race, 1003), 3);
    // Row 0 stands for a racer who is not in the standings.
    EXPECT_EQ(PlaceGridRowOf(race, 4711), 0);
    EXPECT_FALSE(AdjustRacerLaps(race, engine, 4711, 1));
}

TEST_F(CrossingEdits, TheAdjustmentRangeEndsWhereTheShownLapsReachZero)
{
    // The shown laps are one less when the first crossing does not count. The low end is the
    // adjustment that brings them to zero: 7 laps with 2 of them adjusted show 6, and 2 - 6 = -4.
    // The high end is the laps plus 100, here 107. With no laps the shown value is -1, so the
    // range starts at 1. Both ends are held within a signed 16-bit number: for 40000 laps, -40000
    // and 40100 become -32768 and 32767.
    const struct
    {
        int laps, adjust;
        bool countFirst;
        int low, high, shown;
    } cases[] = {
        {5, 0, false, -4, 105, 4},
        {5, 0, true, -5, 105, 5},
        {7, 2, false, -4, 107, 6},
        {0, 0, false, 1, 100, -1},
        {40000, 0, true, -32768, 32767, 40000},
    };
    for (const auto &c : cases) {
        const LapAdjustRange range = AdjustRangeOf(c.laps, c.adjust, c.countFirst);
        EXPECT_EQ(range.low, c.low) << c.laps << "/" << c.adjust;
        EXPECT_EQ(range.high, c.high) << c.laps;
        EXPECT_EQ(range.shownLaps, c.shown) << c.laps;
    }
}
