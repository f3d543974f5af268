// The list file pair "Assign/NAME.CSV" and "Assign/NAME.DAT", byte for byte, and the list of
// lists.

#include "backoffice/assigncsv.h"
#include "backoffice/newassignment.h"
#include "tests/backoffice/assignfixture.h"
#include "tests/support/smallfilesystem.h"

namespace {

using AssignFiles = AssignFixture;

// Checks the files behind an assignment list down to their line ends: how a new pair is made, how
// the folder is listed, how a pair is read when chosen and how it is written back. CSV parsing and
// formatting are also called directly, while the DAT is seen through the model's parameter texts
// and the race data. Unlike the edit tests, nothing is chosen at the start, so a test writes its
// own files and then calls Choose.
TEST_F(AssignFiles, NewListGetsOneEmptyRowAndTheDefaultTrackLength)
{
    // Takes away the folder the fixture made, so making the list has to create it too.
    std::filesystem::remove(root.File("Assign"));
    // Blanks and tabs around the name are trimmed before it is checked and used.
    EXPECT_EQ(MakeNewAssignment("  RACE 1 \t", 402.5f), NewAssignmentResult::Made);

    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"RACE 1.CSV", "RACE 1.DAT"}));
    EXPECT_EQ(ReadAssign("RACE 1.CSV"), ",,,\r\n");
    // A new DAT has two keys and plain LF ends; the four keys with CRLF appear once the model
    // saves the list.
    EXPECT_EQ(ReadAssign("RACE 1.DAT"), "Laps,0\nLength,402.500\n");
    EXPECT_TRUE(boxes.Texts().empty());

    // Chosen, it shows one editable empty row and the parameters of a new list.
    race.m_trackLength = 1.0f;
    Choose("RACE 1");
    EXPECT_EQ(model.GetRowCount(), 2);
    EXPECT_EQ(Row(1), std::vector<std::string>(7));
    EXPECT_TRUE(model.IsEditable());
    EXPECT_EQ(model.ParamText(CAssignModel::kLaps), "0");
    EXPECT_EQ(model.ParamText(CAssignModel::kLength), "402.500");
    EXPECT_EQ(model.ParamText(CAssignModel::kDuration), "0");
    EXPECT_EQ(model.ParamText(CAssignModel::kBreakout), "0.0");
    EXPECT_FLOAT_EQ(race.m_trackLength, 402.5f);
}

TEST_F(AssignFiles, NewListLeavesTheFilesOfAnExistingListAlone)
{
    WriteAssign("heat.csv", "11,7,Lee,Ann,,,\r\n");
    EXPECT_EQ(MakeNewAssignment("HEAT", 100.0f), NewAssignmentResult::Made);
    // The existing heat.csv is found without regard to case, so no second CSV appears, and just
    // the missing DAT is made under the typed name. Names sort by byte here, capitals first.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"HEAT.DAT", "heat.csv"}));
    EXPECT_EQ(ReadAssign("heat.csv"), "11,7,Lee,Ann,,,\r\n");
    EXPECT_EQ(ReadAssign("HEAT.DAT"), "Laps,0\nLength,100.000\n");
}

TEST_F(AssignFiles, NamesThatWouldLeaveTheFolderAreRefusedAndNothingIsWritten)
{
    std::filesystem::remove(root.File("Assign"));
    // Covers path separators, the drive colon, wildcards, quotes, redirection signs, control
    // characters and double dots. A..B is refused too, although it would not leave the folder.
    const std::string names[] = {"../OUT", "A/B", "A\\B", "C:X", "A*", "WHO?", "A\"B", "A<B",
                                 "A>B", "A|B", "A\tB", std::string("A\x01", 2), "A\x7F", "..",
                                 "A..B"};
    for (const std::string &name : names) {
        EXPECT_EQ(MakeNewAssignment(name, 402.5f), NewAssignmentResult::InvalidName) << name;
    }
    EXPECT_EQ(boxes.Texts().size(), std::size(names));
    EXPECT_NE(boxes.Texts().front().find("may not contain"), std::string::npos);
    // The "Assign" folder was removed above, so an empty root shows that a refused name doesn't
    // even create the folder.
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));

    // Trimming comes first: a name of blanks and tabs counts as empty, while a tab inside a name,
    // as in the list above, is invalid.
    EXPECT_EQ(MakeNewAssignment(" \t ", 402.5f), NewAssignmentResult::EmptyName);
    ASSERT_EQ(boxes.Boxes().back().text, "Please Enter Name!");
    EXPECT_EQ(boxes.Boxes().back().icon, MB_ICONWARNING);
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

TEST_F(AssignFiles, ListsAreListedInNaturalOrder)
{
    for (const char *name : {"race 10.csv", "race 2.CSV", "race 1.Csv", "b.csv", "a.txt",
                             "race 3.csv.bak", "only.DAT", "RACE 9.csv"})
        WriteAssign(name, ",,,\r\n");
    // A folder whose name ends in .csv must not be listed as a list.
    std::filesystem::create_directory(AssignFile("folder.csv"));

    model.RefreshAssignmentList();
    // Digits compare by value, so race 2 comes before race 10. Capitals come before small letters,
    // which puts RACE 9 ahead of b.
    EXPECT_EQ(model.Entries(),
              (std::vector<std::string>{"RACE 9", "b", "race 1", "race 2", "race 10"}));
    // Nothing was chosen yet: the first refresh takes over no list.
    EXPECT_EQ(model.Selection(), -1);
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_FALSE(model.IsEditable());
}

TEST_F(AssignFiles, AnEmptyFolderListsNothingAndTakesNothingOver)
{
    model.RefreshAssignmentList();
    EXPECT_TRUE(model.Entries().empty());
    // With no list in the folder the model doesn't count as loaded; the test above shows that it
    // does once there are entries, even with none selected.
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_FALSE(model.AssignFolderChanged());
}

TEST_F(AssignFiles, RoundTripOfALatin1ListWithCrLfIsByteIdentical)
{
    // The literal is split after \xF1 because the e that follows is a hex digit and would be read
    // as part of the escape.
    const std::string csv = "11,7,M\xFCller,J\xF6rg,Pro,111,61.250\r\n"
                            "12,8,Ca\xF1" "ete,Ren\xE9,,,\r\n"
                            "13,9,O'Neil,Se\xE1n,Am,,\r\n";
    const std::string dat = "Laps,10\r\nLength,402.500\r\nDuration,15\r\nBreakout,0.500\r\n";
    WriteAssign("heat 1.csv", csv);
    WriteAssign("heat 1.dat", dat);

    Choose("heat 1");
    EXPECT_EQ(model.GetItemText(1, CAssignModel::kLastName), "M\xFCller");
    EXPECT_EQ(race.m_raceLaps, 10u);
    EXPECT_FLOAT_EQ(g_SessionDuration, 15.0f);
    EXPECT_FLOAT_EQ(race.m_breakoutSec, 0.5f);
    model.SaveAssignment();

    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"heat 1.csv", "heat 1.dat"}));
    // Holds because each line already has its seven fields and CRLF ends; a list in another form
    // is normalised, as the next test shows.
    EXPECT_EQ(ReadAssign("heat 1.csv"), csv);
    EXPECT_EQ(ReadAssign("heat 1.dat"), dat);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(AssignFiles, LowerCaseKeysAreReadAndWrittenBackAsTheProgramWritesThem)
{
    WriteAssign("HEAT.CSV", "11,7,Lee,Ann,,,\n");
    WriteAssign("heat.dat", "laps,10\nLENGTH,402.5\nduration,15\nbreakout,2\n");
    Choose("heat");
    EXPECT_EQ(race.m_raceLaps, 10u);
    EXPECT_FLOAT_EQ(race.m_trackLength, 402.5f);
    EXPECT_FLOAT_EQ(g_SessionDuration, 15.0f);
    EXPECT_FLOAT_EQ(race.m_breakoutSec, 2.0f);
    model.SaveAssignment();

    // Saved back to the files found, whatever their case, not to new files beside them.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"HEAT.CSV", "heat.dat"}));
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,\r\n");
    // Saving writes the program's own spelling of the keys, CRLF ends and three decimals: 402.5
    // becomes 402.500 and 2 becomes 2.000, while the duration stays 15.
    EXPECT_EQ(ReadAssign("heat.dat"), "Laps,10\r\nLength,402.500\r\nDuration,15\r\nBreakout,2.000\r\n");
}

TEST_F(AssignFiles, CsvLinesAreReadAsTheListWasWritten)
{
    // Far longer than a fixed line buffer would be likely to hold, so a reader that cut lines into
    // pieces would return more than one row.
    const std::string longName(5000, 'x');
    // An empty line still gives a row, so row positions are kept; the last line counts without a
    // line end; and a line of commas equals a row of empty fields.
    const struct
    {
        const char *what;
        std::string text;
        std::vector<AssignRow> rows;
    } cases[] = {
        {"a line of any length is one row", "1," + longName + "\r\n", {{"1", longName}}},
        {"no trailing CR in a value", "1,2,3,4,5,6,7.000\r\r\n", {{"1", "2", "3", "4", "5", "6", "7.000"}}},
        {"fields beyond the seventh dropped", "1,2,3,4,5,6,7,8,9\n", {{"1", "2", "3", "4", "5", "6", "7"}}},
        {"short lines, LF ends, an empty line", "1,2\n\n3", {{"1", "2"}, {}, {"3"}}},
        {"empty pieces", ",,,\r\n", {{}}},
        {"an empty file", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseAssignCsv(c.text), c.rows) << c.what;
}

TEST_F(AssignFiles, TextsWithCommasDoNotSplitTheirRowInTheFile)
{
    const std::vector<AssignRow> rows = {{"11", "7", "Lee, Jr", "Ann", "Team A, Sponsor B", "", ""}};
    // The format has no quoting, so a comma inside a text is written as a space. The row keeps its
    // seven fields, but the comma doesn't come back on reading.
    EXPECT_EQ(FormatAssignCsv(rows), "11,7,Lee  Jr,Ann,Team A  Sponsor B,,\r\n");
    EXPECT_EQ(ParseAssignCsv(FormatAssignCsv(rows)).front()[4], "Team A  Sponsor B");
}

TEST_F(AssignFiles, AListWithoutItsDatKeepsTheOtherParameters)
{
    WriteAssign("A.CSV", "11,7,Lee,Ann,,,\r\n");
    WriteAssign("A.DAT", "Laps,30\r\nLength,1.25\r\n");
    WriteAssign("B.CSV", "12,8,Roe,Bo,,,\r\n");
    Choose("A");
    Choose("B");
    EXPECT_EQ(model.ParamText(CAssignModel::kLaps), "0");
    EXPECT_EQ(model.ParamText(CAssignModel::kLength), "1.250");
    // Without a DAT the race keeps the 30 laps of list A although the laps edit shows 0; the
    // length edit shows the value still in force.
    EXPECT_EQ(race.m_raceLaps, 30u);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(AssignFiles, DatValuesThatAreNoNumbersShowZero)
{
    // The keys are expected in a fixed order: with Length ahead of Laps, neither is taken. A value
    // that isn't a single number, such as 10,5 or 1:30, shows as 0. Laps may be shown as written
    // yet reach the race as a whole number of at least 0: 12.5 gives 12 and -3 gives 0.
    const struct
    {
        const char *dat;
        const char *laps, *length, *duration, *breakout;
        std::uint32_t raceLaps;
    } cases[] = {
        {"Laps,10,5\r\nLength,400\r\nDuration,9\r\nBreakout,1\r\n", "0", "400.000", "9", "1.000", 99},
        {"Laps,12.5\r\n", "12.5", "0", "0", "0.0", 12},
        {"Length,400\r\nLaps,10\r\n", "0", "0", "0", "0.0", 99},
        {"Laps\r\nLength,abc\r\nDuration,1:30\r\nBreakout,.5\r\n", "0", "0", "0", "0.500", 99},
        {"Laps,-3\r\n", "-3", "0", "0", "0.0", 0},
    };
    for (const auto &c : cases) {
        // 99 marks the race's laps as untouched: where a case still expects 99, the DAT gave no
        // usable value.
        race.m_raceLaps = 99;
        WriteAssign("L.CSV", ",,,\r\n");
        WriteAssign("L.DAT", c.dat);
        model.ResetAssignGrid();
        Choose("L");
        EXPECT_EQ(model.ParamText(CAssignModel::kLaps), c.laps) << c.dat;
        EXPECT_EQ(model.ParamText(CAssignModel::kLength), c.length) << c.dat;
        EXPECT_EQ(model.ParamText(CAssignModel::kDuration), c.duration) << c.dat;
        EXPECT_EQ(model.ParamText(CAssignModel::kBreakout), c.breakout) << c.dat;
        EXPECT_EQ(race.m_raceLaps, c.raceLaps) << c.dat;
        // Leave the list without writing it back, so the next case starts from its own file.
        model.OnDeleteMultipleDone("");
    }
}

// Every cell edit saves both files of the list: on a full disk the operator is told once,
// not twice an edit, until a save has worked again.
TEST_F(AssignFiles, SavesOnAFullDiskAreToldOnceUntilOneWorksAgain)
{
    // One megabyte (1 << 20 bytes), small enough to fill quickly. Where such a file system can't
    // be set up, the test is skipped.
    SmallFileSystem disk(1 << 20);
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << disk.Unavailable();
    g_WorkingDir = disk.Path();
    ASSERT_EQ(MakeFolder(disk.File("Assign")), 0);
    WriteFileBytes(disk.File("Assign/heat.csv"), "11,7,Lee,Ann,,,\r\n");
    // The list is chosen while there is still room, so the failures below come from the edits
    // alone.
    Choose("heat");
    ASSERT_TRUE(disk.Fill());
    // The number at the end makes each text differ from the one before, so all five calls change
    // the cell.
    auto edits = [this](const std::string &misc) {
        for (int i = 0; i < 5; ++i)
            model.OnEndEdit(1, CAssignModel::kMisc, misc + std::to_string(i));
    };
    edits("Am");
    // Five edits with two files each give one box in total.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to save grid list"});
    // A failed save must leave the old file whole, not cut short or empty.
    EXPECT_EQ(ReadFileBytes(disk.File("Assign/heat.csv")), "11,7,Lee,Ann,,,\r\n");

    std::filesystem::remove(disk.File("filler"));
    model.OnEndEdit(1, CAssignModel::kMisc, "Pro");
    EXPECT_EQ(ReadFileBytes(disk.File("Assign/heat.csv")), "11,7,Lee,Ann,Pro,,\r\n");
    // The save that worked shows nothing, but it lets the next failure be told again, hence the
    // second box below.
    EXPECT_EQ(boxes.Texts().size(), 1u);
    ASSERT_TRUE(disk.Fill());
    edits("Pro");
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST_F(AssignFiles, ADatThatCannotBeReadShowsTheCause)
{
    WriteAssign("L.CSV", ",,,\r\n");
    // A folder in place of the DAT is found under its name but can't be read as a file, which
    // forces the error without touching access rights.
    std::filesystem::create_directory(AssignFile("L.DAT"));
    Choose("L");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The file could not be accessed."}));
    // The CSV is still taken over, so the operator can go on editing the rows.
    EXPECT_TRUE(model.IsEditable());
}

} // namespace
