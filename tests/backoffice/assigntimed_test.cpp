// What the assignment edits do to a session that is being timed, and to one that is not.

#include "tests/backoffice/assignfixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Checks how far an edit on the Assign page reaches while a session is timed. Setup hands a list
// of two racers to the engine, goes green and scores three crossings for transponder 11 and two
// for 21. The tests then drive the model and compare the racers, the working list, the output
// calls and the file on disk; the last one edits on one thread while crossings arrive on another.
class AssignTimed : public AssignFixture
{
protected:
    void SetUp() override
    {
        AssignFixture::SetUp();
        WriteAssign("HEAT.CSV", "11,7,Lee,Ann,Pro,,\r\n21,8,Roe,Bo,Am,,\r\n");
        // The session runs with the list the Timing page took at its start.
        Choose("HEAT");
        {
            // Chosen before the session is timed, the list is only the saved one; restoring makes
            // it the working list that crossings are scored against.
            std::lock_guard lock(race.Mutex());
            race.RestoreAssignments();
        }
        race.SetFlagState(FlagState::Green);
        for (double t : {10.0, 70.0, 130.0})
            Cross(11, t);
        for (double t : {11.0, 72.0})
            Cross(21, t);
        // Filled before the edit, so that a name left stale in the display, official or qualifying
        // list would show up in the checks.
        race.BuildDisplayList(0);
        race.BuildOfficialList(true);
        race.RebuildQualifyingOrder();
        // Setup's own calls are dropped, so a test can compare the whole call list, order
        // included.
        outputs.calls.clear();
    }

    std::string FullNameIn(const RacerList &list, std::int32_t tx)
    {
        RacerRecord racer;
        std::lock_guard lock(race.Mutex());
        return list.FindRacer(racer, tx) ? racer.m_fullName : "(none)";
    }
    std::string SortedFullName(std::int32_t tx)
    {
        RacerRecord racer;
        std::lock_guard lock(race.Mutex());
        return race.FindSortedIndex(racer, tx) >= 0 ? racer.m_fullName : "(none)";
    }
};

TEST_F(AssignTimed, ANameEditShowsInTheStandingsAtOnce)
{
    ASSERT_EQ(FullNameIn(race.m_racers, 11), "Ann Lee");
    const int posted = mainWindow.Count(WM_DECODER_PASSINGS);

    // Grid rows count from 1: row 1 is transponder 11, at index 0 of the assignment lists.
    model.OnEndEdit(1, CAssignModel::kLastName, "Leigh");

    EXPECT_EQ(FullNameIn(race.m_racers, 11), "Ann Leigh");
    EXPECT_EQ(Racer(11).m_lastName, "Leigh");
    EXPECT_EQ(FullNameIn(race.m_displayList, 11), "Ann Leigh");
    EXPECT_EQ(FullNameIn(race.m_officialList, 11), "Ann Leigh");
    EXPECT_EQ(SortedFullName(11), "Ann Leigh");
    // The crossings were scored again: the standings are as before.
    EXPECT_EQ(Racer(11).m_laps, 3u);
    EXPECT_EQ(Racer(21).m_laps, 2u);
    EXPECT_EQ(race.m_racers[0].m_txId, 11);
    EXPECT_EQ(race.m_assignments.size(), 2u);
    EXPECT_EQ(outputs.calls, (std::vector<std::string>{"ResendRMonitorHeader", "SendRunningOrder",
                                                       "ClearBoard", "RefreshBoard"}));
    EXPECT_EQ(mainWindow.Count(WM_DECODER_PASSINGS), posted + 1);
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Leigh,Ann,Pro,,\r\n21,8,Roe,Bo,Am,,\r\n");
}

TEST_F(AssignTimed, QualifyingTimesAndCarNumbersReachTheRacers)
{
    // At 65536 ticks to the second, 58.5 is stored as 3833856.
    model.OnEndEdit(2, CAssignModel::kQualifyTime, "58.5");
    model.OnEndEdit(2, CAssignModel::kCarNumber, "88");
    EXPECT_EQ(Racer(21).m_qualifyTime, Ticks(58.5));
    EXPECT_EQ(Racer(21).m_carNo, "88");
}

TEST_F(AssignTimed, OutsideATimedSessionOnlyTheSavedListChanges)
{
    race.SetFlagState(FlagState::Stopped);
    model.OnEndEdit(1, CAssignModel::kLastName, "Leigh");
    EXPECT_EQ(FullNameIn(race.m_racers, 11), "Ann Lee");
    EXPECT_EQ(race.m_assignments[0].m_lastName, "Lee");
    EXPECT_EQ(race.m_savedAssignments[0].m_lastName, "Leigh");
    EXPECT_TRUE(outputs.calls.empty());
}

TEST_F(AssignTimed, ChoosingAListWhileTimedHandsItToTheSession)
{
    WriteAssign("FINAL.CSV", "11,17,Lee,Anna,,,\r\n");
    Choose("FINAL");
    EXPECT_EQ(FullNameIn(race.m_racers, 11), "Anna Lee");
    EXPECT_EQ(Racer(11).m_carNo, "17");
    EXPECT_EQ(race.m_strClass, "FINAL");
    EXPECT_EQ(outputs.calls,
              (std::vector<std::string>{"ShowTransponderCheck", "SendRunningOrder", "SendRaceState",
                                        "ResendRMonitorHeader", "ClearBoard", "RefreshBoard"}));
}

TEST_F(AssignTimed, DeleteRowTakesTheAssignmentOutOfTheWorkingList)
{
    model.OnDeleteRow(2, 2);
    ASSERT_EQ(race.m_assignments.size(), 1u);
    EXPECT_EQ(race.m_assignments[0].m_txId, 11);
    // The racer keeps the names he had until the next rescore.
    EXPECT_EQ(FullNameIn(race.m_racers, 21), "Bo Roe");
}

// The decoder's reader scores crossings against the working list while the operator edits it.
TEST_F(AssignTimed, EditsWhileTheReaderHandsOffCrossings)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        double t = 200.0;
        // Even turns are 21 and odd ones 11, 31 seconds apart, so each racer crosses every 62
        // seconds, after setup's last crossing at 130.
        for (int i = 0; i < 2000 && !stop; ++i, t += 31.0)
            Cross(i % 2 ? 11 : 21, t);
    });
    // Bounds the test where edits are slowed by the reader; fewer than 50 may then be made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 50 && std::chrono::steady_clock::now() < deadline; ++i)
        model.OnEndEdit(1, CAssignModel::kFirstName, "Ann" + std::to_string(i));
    stop = true;
    reader.join();
    // The edit loop can end early, so the number after the name is not fixed and just its start is
    // compared.
    EXPECT_EQ(Racer(11).m_firstName.rfind("Ann", 0), 0u);
    EXPECT_EQ(race.m_assignments.size(), 2u);
}

} // namespace
