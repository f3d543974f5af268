// Edits of the assignment grid and of the race parameters outside a timed session: the checks
// of each column, the saved assignment list and the list's files.

#include "tests/backoffice/assignfixture.h"

#include <mutex>

namespace {

// Drives the grid model through edits, key presses and timer calls while no session is being
// timed, and checks what follows from them. SetUp writes the pair HEAT.CSV and HEAT.DAT and takes
// that list over, so a test starts with headings in row 0, transponder 11 in row 1 and 012 in row
// 2. An edit can show in three places, which the tests compare separately: the cell texts, the
// saved list in the race data, and the bytes of the two files. Outputs and notices recorded during
// that first take-over are already there when a test body begins.
class AssignEdits : public AssignFixture
{
protected:
    void SetUp() override
    {
        // The base class must run first: it points g_WorkingDir at the temporary root and makes
        // the "Assign" folder that the next lines write into.
        AssignFixture::SetUp();
        // The leading zero of 012 is deliberate: the cell and the file keep the text as it was
        // typed, while the saved entry holds the number 12.
        WriteAssign("HEAT.CSV", "11,7,Lee,Ann,,,\r\n012,8,Roe,Bo,,,\r\n");
        WriteAssign("HEAT.DAT", "Laps,10\r\nLength,402.500\r\nDuration,15\r\nBreakout,0.500\r\n");
        Choose("HEAT");
    }

    // Returns a copy made under the race data's mutex, so the expectations read it without holding
    // the lock. A later edit doesn't show in a copy already taken; call it again.
    AssignmentList Saved()
    {
        std::lock_guard lock(race.Mutex());
        return race.m_savedAssignments;
    }
};

TEST_F(AssignEdits, ChoosingAListFillsTheGridTheTitleAndTheSavedList)
{
    EXPECT_EQ(model.GetItemText(0, 3), "Last Name");
    EXPECT_EQ(model.GetItemText(2, CAssignModel::kIndex), "2");
    EXPECT_EQ(Row(2), (std::vector<std::string>{"012", "8", "Roe", "Bo", "", "", ""}));
    EXPECT_EQ(model.Title(), "On Track Assign  - HEAT");
    EXPECT_EQ(model.Name(), "HEAT");
    ASSERT_EQ(Saved().size(), 2u);
    EXPECT_EQ(Saved()[1].m_txId, 12);
    EXPECT_EQ(race.m_strSavedClass, "HEAT");
    EXPECT_TRUE(race.m_assignments.empty()) << "the working list is the Timing page's";
    // The whole vector is compared, so a take-over that asked for one more output, or for these in
    // another order, fails here.
    EXPECT_EQ(outputs.calls, (std::vector<std::string>{"SendRunningOrder", "SendRaceState"}));
    // The session answers this notice with FollowNewCrossings, so posting it once is how a
    // take-over gets the new names followed up.
    EXPECT_EQ(mainWindow.Count(WM_DECODER_PASSINGS), 1);
}

TEST_F(AssignEdits, ATransponderThatAnotherRowHoldsIsEmptied)
{
    // 12 and 012 are the same number.
    EXPECT_TRUE(model.OnEndEdit(1, CAssignModel::kTxId, "12"));
    // The row being edited gives way and the row that already held the number keeps it; OnEndEdit
    // returns true to report the clash.
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kTxId), "");
    EXPECT_EQ(model.GetItemText(2, CAssignModel::kTxId), "012");
    ASSERT_EQ(Saved().size(), 1u) << "the row drops out until a number is typed again";
    // The emptied row stays in the file with a blank first field, although it has left the saved
    // list.
    EXPECT_EQ(ReadAssign("HEAT.CSV"), ",7,Lee,Ann,,,\r\n012,8,Roe,Bo,,,\r\n");
    EXPECT_TRUE(boxes.Texts().empty()) << "the box comes from the page's posted message";
    model.OnDuplicateTx();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Duplicate Tx ID!"}));

    // A backup transponder equal to another row's transponder is not reported.
    EXPECT_FALSE(model.OnEndEdit(1, CAssignModel::kTxId, "21"));
    // The clash check looks at the transponder column alone. Row 1 has a number again after 21 was
    // typed, so it is back at index 0 of the saved list.
    EXPECT_FALSE(model.OnEndEdit(1, CAssignModel::kBackupTxId, "12"));
    EXPECT_EQ(Saved()[0].m_backupTxId, 12);
}

TEST_F(AssignEdits, CellEditsAreCheckedByColumn)
{
    // The cases run one after another on row 1 without a reset, so the file compared at the end
    // holds the last result for each column. A comma becomes a space, which leaves two spaces in
    // "Team A  Sponsor B"; letters are dropped from a transponder, so 2x1 gives 21; a time that is
    // no plain number of seconds, such as 1:02.5, empties the cell.
    const struct
    {
        int col;
        const char *typed, *shown;
    } cases[] = {
        {CAssignModel::kQualifyTime, "61.25", "61.250"},
        {CAssignModel::kQualifyTime, "1:02.5", ""},
        {CAssignModel::kQualifyTime, "fast", ""},
        {CAssignModel::kTxId, "2x1", "21"},
        {CAssignModel::kMisc, "Team A, Sponsor B", "Team A  Sponsor B"},
        {CAssignModel::kLastName, "M\xFCller", "M\xFCller"},
    };
    for (const auto &c : cases) {
        model.OnEndEdit(1, c.col, c.typed);
        EXPECT_EQ(model.GetItemText(1, c.col), c.shown) << c.typed;
    }
    // The seventh field is empty because "fast" came after 61.25 and cleared it. The name stays
    // one Latin-1 byte per letter.
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "21,7,M\xFCller,Ann,Team A  Sponsor B,,\r\n012,8,Roe,Bo,,,\r\n");
}

TEST_F(AssignEdits, TheSavedListTakesTheRowsWithATransponderInGridOrder)
{
    model.OnEndEdit(1, CAssignModel::kQualifyTime, "61.5");
    model.OnEndEdit(1, CAssignModel::kBackupTxId, "111");
    // Row 3 doesn't exist yet: writing to it makes the grid grow, which is why the row count is 4
    // at the end though OnOK was never called.
    model.SetItemText(3, CAssignModel::kCarNumber, "99"); // a paste: no transponder, no entry
    model.OnEndEdit(2, CAssignModel::kMisc, "Am");
    const AssignmentList saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].m_txId, 11);
    EXPECT_EQ(saved[0].m_carNo, "7");
    EXPECT_EQ(saved[0].m_lastName, "Lee");
    EXPECT_EQ(saved[0].m_firstName, "Ann");
    EXPECT_EQ(saved[0].m_backupTxId, 111);
    EXPECT_EQ(saved[0].m_qualifyTime, Ticks(61.5));
    EXPECT_EQ(saved[1].m_txId, 12);
    EXPECT_EQ(saved[1].m_misc, "Am");
    // An empty backup cell is stored as 0.
    EXPECT_EQ(saved[1].m_backupTxId, 0);
    EXPECT_EQ(model.GetRowCount(), 4);
}

TEST_F(AssignEdits, EnterAddsARowOnlyAfterAFilledLastRow)
{
    // OnOK returns the row to go to next. From row 1 that is the existing row 2; from the filled
    // last row 2 it is a new row 3; -1 means there is nowhere to go.
    EXPECT_EQ(model.OnOK(1), 2);
    EXPECT_EQ(model.OnOK(2), 3);
    EXPECT_EQ(model.GetRowCount(), 4);
    EXPECT_EQ(model.GetItemText(3, CAssignModel::kIndex), "3");
    EXPECT_EQ(model.OnOK(3), -1) << "an empty last row adds none";
    EXPECT_EQ(model.GetRowCount(), 4);
}

TEST_F(AssignEdits, AHeadingClickSortsTheRowsAndTheyAreNumberedAgain)
{
    model.OnOK(2);
    // This row gets a name but no transponder, so the second sort has an empty key to place.
    model.OnEndEdit(3, CAssignModel::kLastName, "Ash");
    model.SortByColumn(CAssignModel::kLastName, true);
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kLastName), "Ash");
    EXPECT_EQ(model.GetItemText(2, CAssignModel::kLastName), "Lee");
    EXPECT_EQ(model.GetItemText(3, CAssignModel::kLastName), "Roe");
    model.SortByColumn(CAssignModel::kTxId, false);
    // Descending, with the empty transponder still last.
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kTxId), "11");
    EXPECT_EQ(model.GetItemText(2, CAssignModel::kTxId), "012");
    EXPECT_EQ(model.GetItemText(3, CAssignModel::kTxId), "");
    // The row named Ash was numbered 1 after the first sort; the number follows the position and
    // does not travel with the row.
    EXPECT_EQ(model.GetItemText(3, CAssignModel::kIndex), "3");
}

TEST_F(AssignEdits, DeleteRowOnTheOnlyRowLeavesOneEmptyRow)
{
    // The arguments are the first and the last row of the selection, both included.
    model.OnDeleteRow(2, 2);
    EXPECT_EQ(model.GetRowCount(), 2);
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,\r\n");
    model.OnDeleteRow(-1, -1);
    EXPECT_EQ(model.GetRowCount(), 2) << "no selection deletes nothing";
    // The range takes in the heading row and the one list row. Two rows remain: the heading and a
    // blank row, so there is still a line to type in.
    model.OnDeleteRow(0, 1);
    EXPECT_EQ(model.GetRowCount(), 2);
    EXPECT_EQ(Row(1), std::vector<std::string>(7));
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kIndex), "1");
    EXPECT_TRUE(Saved().empty());
}

TEST_F(AssignEdits, ParametersReachTheRaceDataAndTheDat)
{
    model.OnKillFocusLaps("25");
    EXPECT_EQ(race.m_raceLaps, 25u);
    model.OnKillFocusLength("1.25");
    EXPECT_EQ(model.ParamText(CAssignModel::kLength), "1.250");
    model.OnKillFocusDuration("12.34");
    // The duration is cut to one decimal, and the rounded 12.3 is what goes into both the global
    // and the race data, not the 12.34 that was typed.
    EXPECT_EQ(model.ParamText(CAssignModel::kDuration), "12.3");
    EXPECT_FLOAT_EQ(g_SessionDuration, 12.3f);
    EXPECT_FLOAT_EQ(race.m_raceDuration, 12.3f);
    model.OnKillFocusBreakout("1.5");
    EXPECT_EQ(model.ParamText(CAssignModel::kBreakout), "1.500");
    EXPECT_FLOAT_EQ(race.m_breakoutSec, 1.5f);
    EXPECT_EQ(ReadAssign("HEAT.DAT"), "Laps,25\r\nLength,1.250\r\nDuration,12.3\r\nBreakout,1.500\r\n");

    // Texts that are no numbers: the length and the duration edits show the values in force,
    // the breakout edit keeps its text while the race and the file get 0.
    model.OnKillFocusLength("long");
    EXPECT_EQ(model.ParamText(CAssignModel::kLength), "1.250");
    model.OnKillFocusDuration("soon");
    EXPECT_EQ(model.ParamText(CAssignModel::kDuration), "12.3");
    model.OnKillFocusBreakout("none");
    EXPECT_EQ(model.ParamText(CAssignModel::kBreakout), "none");
    EXPECT_FLOAT_EQ(race.m_breakoutSec, 0.0f);
    model.OnKillFocusLaps("");
    EXPECT_EQ(race.m_raceLaps, 0u);
    // A breakout that is no number is written as a bare 0, without the three decimals a valid one
    // gets; an empty laps text counts as 0.
    EXPECT_EQ(ReadAssign("HEAT.DAT"), "Laps,0\r\nLength,1.250\r\nDuration,12.3\r\nBreakout,0\r\n");
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(AssignEdits, UseQualifyFillsTheBestLapsOfTheSession)
{
    model.ApplyQualifyTimes();
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kQualifyTime), "") << "no racers, no change";
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,\r\n012,8,Roe,Bo,,,\r\n");

    // Three kinds of racer: one with a best lap, one without, and one whose transponder 99 is in
    // no row and so changes nothing. Matching goes by number, so 12 finds the row showing 012.
    RacerRecord fast;
    fast.m_txId = 12;
    fast.m_bestLap = Ticks(59.5);
    RacerRecord none;
    none.m_txId = 11;
    RacerRecord stranger;
    stranger.m_txId = 99;
    stranger.m_bestLap = Ticks(50);
    for (const RacerRecord &racer : {fast, none, stranger})
        race.m_sortedRacers.Add(racer);
    model.ApplyQualifyTimes();
    // A racer who is present but has no best lap gets 0.000; a blank cell would mean that no racer
    // matched.
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kQualifyTime), "0.000");
    EXPECT_EQ(model.GetItemText(2, CAssignModel::kQualifyTime), "59.500");
    EXPECT_EQ(Saved()[1].m_qualifyTime, Ticks(59.5));
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,0.000\r\n012,8,Roe,Bo,,,59.500\r\n");
}

TEST_F(AssignEdits, ChoosingAnotherListTidiesAndSavesTheCurrentOne)
{
    WriteAssign("OTHER.CSV", "31,3,Kim,Jo,,,\r\n");
    model.OnOK(2);
    // A row holding nothing but spaces counts as empty when the list is tidied, so it is missing
    // from the file checked below.
    model.SetItemText(3, CAssignModel::kMisc, "  ");
    model.OnOK(3);
    model.OnKillFocusLaps("7");
    Choose("OTHER");
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,\r\n012,8,Roe,Bo,,,\r\n");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"31", "3", "Kim", "Jo", "", "", ""}));
    // OTHER has no DAT, so the laps edit goes back to 0 and does not carry over the 7 typed for
    // HEAT.
    EXPECT_EQ(model.ParamText(CAssignModel::kLaps), "0");
    EXPECT_EQ(race.m_strSavedClass, "OTHER");
}

TEST_F(AssignEdits, DeleteAsksFirstAndIsRefusedWhileTiming)
{
    boxes.Answer(IDNO);
    model.OnDelete();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "Deleting the assignment list \"HEAT\".\nDelete Cannot Be Undone! Continue?"}));
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"HEAT.CSV", "HEAT.DAT"}));
    EXPECT_EQ(model.GetRowCount(), 3);

    race.m_bTiming = 1;
    model.OnDelete();
    EXPECT_EQ(boxes.Texts().back(), "HEAT cannot be deleted while timing!");
    EXPECT_EQ(FolderNames().size(), 2u);
    // The flag has to be cleared again, or the next OnDelete would be refused as well.
    race.m_bTiming = 0;

    model.OnDelete();
    EXPECT_TRUE(FolderNames().empty());
    EXPECT_EQ(model.Name(), "");
    // Just the heading row is left, unlike deleting rows, which keeps one blank line to edit.
    EXPECT_EQ(model.GetRowCount(), 1);
    EXPECT_FALSE(model.IsEditable());
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_EQ(Saved().size(), 2u) << "the last list taken over stays in the race data";
}

TEST_F(AssignEdits, TheRefreshTimerSeesFilesComeAndGo)
{
    // SetUp has just listed the folder, so there is no difference to report yet.
    EXPECT_FALSE(model.OnRefreshTimer());
    WriteAssign("NEW.csv", ",,,\r\n");
    EXPECT_TRUE(model.OnRefreshTimer());
    EXPECT_EQ(model.Entries(), (std::vector<std::string>{"HEAT", "NEW"}));
    EXPECT_EQ(model.Selection(), 0) << "the current list is selected again";
    std::filesystem::rename(AssignFile("NEW.csv"), AssignFile("new.CSV"));
    EXPECT_FALSE(model.OnRefreshTimer()) << "names compare without regard to case";
    std::filesystem::remove(AssignFile("new.CSV"));
    std::filesystem::remove(AssignFile("HEAT.CSV"));
    EXPECT_TRUE(model.OnRefreshTimer());
    EXPECT_TRUE(model.Entries().empty());
}

TEST_F(AssignEdits, DatabaseModeListsOneEntryPerMotoAndKeepsTheGrid)
{
    // The listing callback captures this vector by reference, so clearing it later changes what
    // the next refresh sees.
    std::vector<std::string> motos{"1,Junior,Senior", "2,Open"};
    model.SetMotoListing([&motos] { return motos; });
    g_UseBackOfficeDb = 1;
    model.RefreshAssignmentList();
    EXPECT_EQ(model.Entries(), (std::vector<std::string>{"1,Junior,Senior", "2,Open"}));
    EXPECT_EQ(model.Selection(), -1);

    model.OnSelChangeAssignList(1);
    // Choosing a moto changes the saved class and the title, while the grid and its name still
    // belong to HEAT. That is what lets file mode select HEAT again at the end.
    EXPECT_EQ(model.Name(), "HEAT");
    EXPECT_EQ(model.GetRowCount(), 3);
    EXPECT_EQ(race.m_strSavedClass, "2,Open");
    EXPECT_EQ(model.Title(), "On Track Assign  - 2,Open");

    motos.clear();
    model.RefreshAssignmentList();
    EXPECT_TRUE(model.Entries().empty());

    // Back in file mode the current list is selected again.
    g_UseBackOfficeDb = 0;
    model.RefreshAssignmentList();
    EXPECT_EQ(model.Selection(), 0);
}

} // namespace
