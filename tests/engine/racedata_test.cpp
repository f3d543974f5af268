// The race data store's own operations: lookups, lists, reset and the lap-leader table.

#include "tests/engine/racefixture.h"

#include <vector>

namespace {

using RaceData = RaceFixture;

// The defaults make a racer with a lap and a valid crossing but no best lap, so each test spells
// out only what it is about. Zero valid crossings or a best lap of 0 are the special cases of the
// list and qualifying tests.
RacerRecord MakeRacer(std::int32_t tx, int validCrossings = 1, std::uint32_t laps = 1,
                      std::int64_t bestLap = 0)
{
    RacerRecord racer;
    racer.m_txId = tx;
    racer.m_validCrossings = validCrossings;
    racer.m_laps = laps;
    racer.m_bestLap = bestLap;
    return racer;
}

// The transponders in list order, so that one comparison checks both membership and order.
std::vector<std::int32_t> Ids(const RacerList &list)
{
    std::vector<std::int32_t> ids;
    for (const RacerRecord &racer : list)
        ids.push_back(racer.m_txId);
    return ids;
}

TEST_F(RaceData, FindAssignmentTakesTheFirstEntryPrimaryBeforeBackup)
{
    Assign(10, 0, "1");
    Assign(20, 10, "2"); // by operator error, 10 is also this racer's backup
    Assign(30, 31, "3");
    Assign(31, 0, "4");  // and 31 another racer's primary

    // The order of the entries decides, not the role: 31 finds car 3, which names it as backup,
    // before car 4, whose primary it is. Transponder 0 finds nobody, although two entries hold 0
    // for no backup. The last column tells whether the entry found has a backup, not whether the
    // search matched one.
    struct
    {
        std::int32_t tx;
        int found;
        const char *carNo;
        std::uint8_t hasBackup;
    } const cases[] = {
        {10, 1, "1", 0}, {20, 1, "2", 1}, {30, 1, "3", 1},
        {31, 1, "3", 1}, {99, 0, "", 0},  {0, 0, "", 0},
    };
    for (const auto &c : cases) {
        TxAssignment assignment;
        // 7 is no valid answer, so a flag left unwritten shows; it must become 0 even when nothing
        // is found.
        std::uint8_t hasBackup = 7;
        EXPECT_EQ(race.FindAssignment(c.tx, assignment, &hasBackup), c.found) << c.tx;
        EXPECT_EQ(assignment.m_carNo, c.carNo) << c.tx;
        EXPECT_EQ(hasBackup, c.hasBackup) << c.tx;
    }
}

// The working list is searched through an index of its own: every way the list changes is seen
// by the next search, which answers as a walk through the list as it is now would.
TEST_F(RaceData, FindAssignmentFollowsEveryChangeOfTheWorkingList)
{
    // "-" stands for not found, which an empty car number could not be told from.
    const auto carOf = [this](std::int32_t tx) {
        TxAssignment assignment;
        return race.FindAssignment(tx, assignment) ? assignment.m_carNo : std::string("-");
    };
    Assign(10, 0, "1");
    Assign(20, 0, "2");
    EXPECT_EQ(carOf(20), "2");

    // A plain write to a field of an entry, with no call on the list as a whole: an index that
    // only followed insertions and removals would still answer "2".
    race.m_assignments[0].m_backupTxId = 20; // the first entry now names 20 as its backup
    EXPECT_EQ(carOf(20), "1");
    // The old primary has to disappear from the search as well as the new one appear.
    race.m_assignments[0].m_txId = 11;
    EXPECT_EQ(carOf(10), "-");
    EXPECT_EQ(carOf(11), "1");

    for (TxAssignment &entry : race.m_assignments)
        entry.m_carNo += "a";
    EXPECT_EQ(carOf(11), "1a");

    Assign(30, 0, "3");
    EXPECT_EQ(carOf(30), "3");
    // Shrinking counts too: an index still pointing at the removed entry would reach past the end
    // of the list.
    race.m_assignments.pop_back();
    EXPECT_EQ(carOf(30), "-");

    AssignmentList saved(1);
    saved[0].m_txId = 40;
    saved[0].m_carNo = "4";
    race.m_savedAssignments = saved;
    // Restoring replaces the whole working list and does not merge: 40 is found and 11 is gone.
    race.RestoreAssignments();
    EXPECT_EQ(carOf(40), "4");
    EXPECT_EQ(carOf(11), "-");
    race.m_assignments.clear();
    EXPECT_EQ(carOf(40), "-");
}

TEST_F(RaceData, RacerListLookupsAndPositions)
{
    RacerList list;
    const POSITION second = list.AddTail(MakeRacer(2));
    list.InsertBefore(second, MakeRacer(1));
    list.AddTail(MakeRacer(3));
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(list.GetAt(second).m_txId, 2); // still valid after an insertion before it
    EXPECT_EQ(list.IndexOf(second), 1);

    EXPECT_FALSE(list.FindPosition(4));
    RacerRecord found;
    // A failed search must leave the caller's record as it was; the text would be lost if the
    // record were cleared first.
    found.m_carNo = "untouched";
    EXPECT_EQ(list.FindRacer(found, 4), 0);
    EXPECT_EQ(found.m_carNo, "untouched");
    EXPECT_EQ(list.FindRacer(found, 3), 1);
    EXPECT_EQ(found.m_txId, 3);

    list.RemoveAt(second);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1, 3}));
    // The copy stands in for an official list, which FindOfficialPosition searches on its own;
    // m_racers is empty here.
    race.m_officialList = list;
    EXPECT_FALSE(race.FindOfficialPosition(2));
    EXPECT_TRUE(race.FindOfficialPosition(3));
}

TEST_F(RaceData, FullNameNeedsBothNames)
{
    TxAssignment assignment;
    assignment.m_txId = 5;
    assignment.m_lastName = "Lee";
    RacerRecord racer;
    // With only a last name given, the earlier full name stays and is not replaced by half a name.
    racer.m_fullName = "kept";
    racer.TakeAssignment(assignment);
    EXPECT_EQ(racer.m_fullName, "kept");
    assignment.m_firstName = "Ann";
    racer.TakeAssignment(assignment);
    EXPECT_EQ(racer.m_fullName, "Ann Lee");
}

TEST_F(RaceData, ResetKeepsFlagsAssignmentsTextsAndOptions)
{
    Assign(1);
    race.m_savedAssignments = race.m_assignments;
    race.m_strClass = "Pro";
    race.m_minLapSeconds = 5;
    race.SetFlagState(FlagState::PreStart);
    // The bytes are set one by one so that several are 1 together and the reset's effect on each
    // can be seen apart.
    race.m_bCautionScore = 1;
    race.m_bFinish = 1;
    race.m_bQualify = 1;
    race.m_bRedFlag = 1;
    race.m_bCaution = 1;
    race.m_elapsed = 12.0;
    race.m_markerCount = 2;
    // A passing taken before the reset, so that the checks for emptiness are not made on a store
    // that never received anything.
    engine.TakeCrossing(Passing(1, 10));
    race.RebuildQualifyingOrder();

    race.Reset();
    // Pre-start, caution scoring, finish and qualifying outlast the reset, while caution and red
    // flag are cleared.
    EXPECT_EQ(race.m_bPreStart, 1);
    EXPECT_EQ(race.m_bCautionScore, 1);
    EXPECT_EQ(race.m_bFinish, 1);
    EXPECT_EQ(race.m_bQualify, 1);
    EXPECT_EQ(race.m_bCaution, 0);
    EXPECT_EQ(race.m_bRedFlag, 0);
    EXPECT_EQ(race.m_bTiming, 0);
    EXPECT_EQ(race.m_elapsed.load(), 0.0);
    EXPECT_EQ(race.m_markerCount, 0u);
    EXPECT_EQ(race.m_raceStartTicks, 0);
    EXPECT_TRUE(race.m_racers.IsEmpty());
    EXPECT_TRUE(race.m_crossings.empty());
    EXPECT_TRUE(race.m_lapLeaders.empty());
    EXPECT_EQ(race.m_assignments.size(), 1u);
    EXPECT_EQ(race.m_savedAssignments.size(), 1u);
    EXPECT_EQ(race.m_strClass, "Pro");
    EXPECT_EQ(race.m_minLapSeconds, 5u);
}

TEST_F(RaceData, RestoredAssignmentsRenameRacersSeenUnderTheirBackup)
{
    race.SetFlagState(FlagState::Green);
    // No assignment exists yet, so the crossing is booked under 22 itself; the saved entry later
    // names 22 as the backup of 21.
    Cross(22, 10);
    Cross(5, 11);
    TxAssignment assignment;
    assignment.m_txId = 21;
    assignment.m_backupTxId = 22;
    assignment.m_carNo = "12";
    assignment.m_firstName = "Ann";
    assignment.m_lastName = "Lee";
    race.m_savedAssignments = {assignment};
    race.m_strSavedClass = "Junior";

    race.RestoreAssignments();
    // Restoring changes the assignments, and this call carries them over to racers already in the
    // standings. It must come second, or it would still work from the old list.
    race.RefreshRacerNames();
    EXPECT_EQ(race.m_strClass, "Junior");
    EXPECT_EQ(race.m_racers[0].m_txId, 21);
    EXPECT_EQ(race.m_racers[0].m_carNo, "12");
    EXPECT_EQ(race.m_racers[0].m_fullName, "Ann Lee");
    // Racer 5 has no assignment and keeps his transponder and his empty car number.
    EXPECT_EQ(race.m_racers[1].m_txId, 5);
    EXPECT_EQ(race.m_racers[1].m_carNo, "");
}

TEST_F(RaceData, OfficialListStopsOrSkipsAtRacersWithoutValidCrossings)
{
    race.m_racers.AddTail(MakeRacer(1));
    race.m_racers.AddTail(MakeRacer(2, 0));
    race.m_racers.AddTail(MakeRacer(3));
    // With false the list ends at the first racer without a valid crossing, so racer 3 is missing
    // although he has one; with true only racer 2 is passed over.
    race.BuildOfficialList(false);
    EXPECT_EQ(Ids(race.m_officialList), (std::vector<std::int32_t>{1}));
    race.BuildOfficialList(true);
    EXPECT_EQ(Ids(race.m_officialList), (std::vector<std::int32_t>{1, 3}));

    // In qualifying the list comes from m_sortedRacers, in its order, and racer 2 is skipped
    // rather than ending it, even with false.
    race.m_bQualify = 1;
    race.m_sortedRacers.Add(MakeRacer(3));
    race.m_sortedRacers.Add(MakeRacer(2, 0));
    race.m_sortedRacers.Add(MakeRacer(1));
    race.BuildOfficialList(false);
    EXPECT_EQ(Ids(race.m_officialList), (std::vector<std::int32_t>{3, 1}));
}

TEST_F(RaceData, DisplayListByMode)
{
    race.m_racers.AddTail(MakeRacer(1));
    race.m_racers.AddTail(MakeRacer(2, 0));
    race.m_sortedRacers.Add(MakeRacer(2, 0));
    race.m_sortedRacers.Add(MakeRacer(1));
    race.m_officialList.AddTail(MakeRacer(3));
    race.m_officialList.AddTail(MakeRacer(4, 0));

    // Mode 0 shows the standings with racers lacking valid crossings, 1 the qualifying order and 2
    // the official list, both without them. An unknown mode such as 7 is treated as 0.
    const struct
    {
        int mode;
        std::vector<std::int32_t> ids;
    } cases[] = {{0, {1, 2}}, {1, {1}}, {2, {3}}, {7, {1, 2}}};
    for (const auto &c : cases) {
        race.BuildDisplayList(c.mode);
        EXPECT_EQ(Ids(race.m_displayList), c.ids) << "mode " << c.mode;
    }
}

TEST_F(RaceData, FindOrAddRacerAndSortedPlace)
{
    race.m_racers.AddTail(MakeRacer(1));
    race.m_racers.AddTail(MakeRacer(2));
    int place = 0;
    EXPECT_EQ(race.m_racers.GetAt(race.FindOrAddRacer(2, &place)).m_txId, 2);
    // Places count from 1, so the second racer has place 2, while IndexOf counts from 0.
    EXPECT_EQ(place, 2);
    place = 0;
    // An unknown transponder is appended at the tail, index 2 here, and the place reads 0 for a
    // racer who was not there before.
    const POSITION added = race.FindOrAddRacer(9, &place);
    EXPECT_EQ(place, 0);
    EXPECT_EQ(race.m_racers.IndexOf(added), 2);
    EXPECT_EQ(race.m_racers.GetAt(added).m_txId, 9);

    race.m_sortedRacers.Add(MakeRacer(2));
    race.m_sortedRacers.Add(MakeRacer(1));
    // GetSortedPlace returns whether the racer was found and gives his place from 1;
    // FindSortedIndex returns the index from 0, or -1 for nobody.
    EXPECT_EQ(race.GetSortedPlace(1, &place), 1);
    EXPECT_EQ(place, 2);
    EXPECT_EQ(race.GetSortedPlace(9, &place), 0);
    RacerRecord racer;
    EXPECT_EQ(race.FindSortedIndex(racer, 2), 0);
    EXPECT_EQ(race.FindSortedIndex(racer, 9), -1);
}

TEST_F(RaceData, QualifyingOrderByBestLapWithUntimedRacersLast)
{
    race.RebuildQualifyingOrder(); // empty standings leave the order alone
    // Racer 99 is not in the standings: he survives the rebuild while they are empty and is gone
    // after the one made with racers in them.
    race.m_sortedRacers.Add(MakeRacer(99));
    race.RebuildQualifyingOrder();
    EXPECT_EQ(race.m_sortedRacers.GetSize(), 1u);

    race.m_racers.AddTail(MakeRacer(1, 1, 3, 0));
    race.m_racers.AddTail(MakeRacer(2, 1, 3, 500));
    race.m_racers.AddTail(MakeRacer(3, 1, 0, 100)); // no laps: not in the order
    race.m_racers.AddTail(MakeRacer(4, 1, 2, 400));
    race.m_racers.AddTail(MakeRacer(5, 1, 2, -1));
    race.RebuildQualifyingOrder();
    std::vector<std::int32_t> ids;
    for (const RacerRecord &racer : race.m_sortedRacers)
        ids.push_back(racer.m_txId);
    // 400 goes before 500; racers 1 and 5 have no positive best lap and follow in the order of the
    // standings. Racer 3 is missing despite the best time of 100.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{4, 2, 1, 5}));

    // 0 means no time, not the fastest one, so it sorts after 900. Zero and negative times compare
    // equal to each other.
    EXPECT_GT(CompareBestLap(MakeRacer(1, 1, 1, 0), MakeRacer(2, 1, 1, 900)), 0);
    EXPECT_LT(CompareBestLap(MakeRacer(1, 1, 1, 900), MakeRacer(2, 1, 1, 0)), 0);
    EXPECT_EQ(CompareBestLap(MakeRacer(1, 1, 1, 0), MakeRacer(2, 1, 1, -5)), 0);
}

// A counted crossing made by hand, so the table gets exactly the lap and time of the case without
// the engine numbering it.
CrossingRecord Lap(std::int32_t tx, std::uint32_t lap, std::int64_t time)
{
    CrossingRecord crossing;
    crossing.m_txId = tx;
    crossing.m_lap = lap;
    crossing.m_time = time;
    crossing.m_bCounted = 1;
    return crossing;
}

TEST_F(RaceData, LapLeaderTable)
{
    // Set by hand because laps above the highest one are ignored by the table.
    race.m_highestLap = 3;
    race.RecordLapLeader(Lap(1, 3, 500));
    // Lap n stands at index n - 1, and the table is made a hundred entries longer than the lap
    // needs: 3 + 100 here.
    EXPECT_EQ(race.m_lapLeaders.size(), 103u);
    race.RecordLapLeader(Lap(2, 3, 400)); // earlier: takes the lead
    race.RecordLapLeader(Lap(3, 3, 400)); // same time: the first keeps it
    EXPECT_EQ(race.m_lapLeaders[2].m_txId, 2);
    EXPECT_EQ(race.IsLapLeaderCrossing(Lap(2, 3, 400)), 1);
    // Lap and time match the leader's, so the transponder has to be compared as well.
    EXPECT_EQ(race.IsLapLeaderCrossing(Lap(3, 3, 400)), 0);

    // Lap 2 completed first only after someone completed lap 3: nobody leads it.
    race.RecordLapLeader(Lap(4, 2, 450));
    // The lap 2 crossing at 450 comes after lap 3 was completed at 400, so its entry gets the
    // marker transponder and not racer 4.
    EXPECT_EQ(race.m_lapLeaders[1].m_txId, kCounterMarkerTx);
    EXPECT_EQ(race.m_lapLeaders[1].m_lap, 2u);
    EXPECT_EQ(race.IsLapLeaderCrossing(Lap(4, 2, 450)), 0);

    CrossingRecord uncounted = Lap(2, 3, 400);
    uncounted.m_bCounted = 0;
    EXPECT_EQ(race.IsLapLeaderCrossing(uncounted), 0);
    uncounted.m_bCaution = 1; // a caution crossing may still lead its lap
    EXPECT_EQ(race.IsLapLeaderCrossing(uncounted), 1);
    race.RecordLapLeader(Lap(5, 4, 10)); // beyond the highest lap: ignored
    // The entry for lap 4 exists in the spare part of the table and must stay empty.
    EXPECT_EQ(race.m_lapLeaders[3].m_txId, 0);

    race.m_highestLap = 150;
    race.RecordLapLeader(Lap(1, 150, 9000));
    // Lap 150 does not fit the 103 entries, so the table grows to 150 + 100.
    EXPECT_EQ(race.m_lapLeaders.size(), 250u);
}

TEST_F(RaceData, NewLeaderMarks)
{
    race.m_racers.AddTail(MakeRacer(1, 3));
    race.m_racers.AddTail(MakeRacer(2, 0));
    CrossingRecord crossing = Lap(1, 3, 0);
    race.MarkNewLeader(crossing);
    EXPECT_EQ(crossing.m_bNewLeader, 1);
    EXPECT_EQ(race.m_leaderPasses, 3u);
    // The same crossing again brings no new lead: the count already stands at 3, and the mark is
    // taken back to 0.
    race.MarkNewLeader(crossing);
    EXPECT_EQ(crossing.m_bNewLeader, 0);
    CrossingRecord untimed = Lap(2, 1, 0);
    // Set to 1 beforehand to tell a mark left alone from one cleared: for a racer without valid
    // crossings nothing is written.
    untimed.m_bNewLeader = 1;
    race.MarkNewLeader(untimed);
    EXPECT_EQ(untimed.m_bNewLeader, 1);
}

TEST_F(RaceData, FlagStateFollowsTheBytes)
{
    // All states are set on the same store one after another, so each must also undo what would
    // make the one before it still be read.
    for (FlagState state : {FlagState::Stopped, FlagState::PreStart, FlagState::Green,
                            FlagState::Caution, FlagState::CautionScore, FlagState::RedFlag}) {
        race.SetFlagState(state);
        EXPECT_EQ(race.GetFlagState(), state);
    }
    race.SetFlagState(FlagState::Caution);
    race.m_bPreStart = 1; // caution during pre-start, through the function keys
    // Neither Caution nor PreStart is read when both bytes are set; the combination counts as
    // Green.
    EXPECT_EQ(race.GetFlagState(), FlagState::Green);
    race.SetFlagState(FlagState::Finish);
    EXPECT_EQ(race.GetFlagState(), FlagState::Finish);
    // Finish is read ahead of the caution byte, which setting the finish leaves at 1.
    EXPECT_EQ(race.m_bCaution, 1);
}

} // namespace
