// The grid text files: assignment lists and CSV exports, byte for byte.

#include "grid/gridctrl.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// The Assign page's grid: a heading row, the row-number column and seven fields.
void FillAssignmentGrid(CGridCtrl &grid)
{
    grid.SetColumnCount(8);
    // Only the heading row exists at first; the three data rows are added below by InsertRow.
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    const char *headings[] = {"Index", "Trns ID", "Racer No.", "Last Name", "First Name", "Misc",
                              "Backup Trns ID", "Qualify Time"};
    for (int col = 0; col < 8; col++)
        grid.SetItemText(0, col, headings[col]);
    // The first row carries the hard cases, a letter outside ASCII and a comma inside a field. The
    // last row is empty throughout, to show that such rows are kept.
    const char *rows[][7] = {
        {"1234567", "12", "M\xfcller", "Jan", "Team A, Sponsor B", "7654321", "01:02.5"},
        {"2345678", "7", "Smith", "Ann", "", "", ""},
        {"", "", "", "", "", "", ""},
    };
    for (int row = 0; row < 3; row++) {
        // The inserted text lands in column 0 as the row number, which is why the fields start at
        // col + 1.
        grid.InsertRow(QString::number(row + 1));
        for (int col = 0; col < 7; col++)
            grid.SetItemText(row + 1, col + 1, QString::fromLatin1(rows[row][col]));
    }
}

TEST(GridTextFile, AssignmentListIsWrittenByteForByte)
{
    TempDir dir;
    CGridCtrl grid;
    FillAssignmentGrid(grid);
    // Starting at row 1 and column 1 leaves out the headings and the row numbers.
    ASSERT_TRUE(grid.SaveText(QString::fromStdString(dir.File("Heat 1.CSV")), ',', 1, 1));
    // A comma inside a field becomes a blank instead of being quoted, so "Team A, Sponsor B" has
    // two blanks. The umlaut is one Latin-1 byte, seven empty fields leave six commas, and the
    // last line ends in CR LF too.
    const std::string golden =
        "1234567,12,M\xfcller,Jan,Team A  Sponsor B,7654321,01:02.5\r\n"
        "2345678,7,Smith,Ann,,,\r\n"
        ",,,,,,\r\n";
    EXPECT_EQ(ReadFileBytes(dir.File("Heat 1.CSV")), golden);
}

TEST(GridTextFile, ExportFromTheCornerIncludesHeadingsAndLineBreaksBecomeBlanks)
{
    TempDir dir;
    CGridCtrl grid(3, 4, 1, 1);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 4; col++)
            grid.SetItemText(row, col, QString("%1%2").arg(row).arg(col));
    grid.SetItemText(2, 3, "two\r\nlines");
    // Without further arguments the whole grid is written, headings included. CR and LF each turn
    // into a blank, hence the two in "two  lines".
    ASSERT_TRUE(grid.SaveText(QString::fromStdString(dir.File("export.csv"))));
    EXPECT_EQ(ReadFileBytes(dir.File("export.csv")),
              "00,01,02,03\r\n10,11,12,13\r\n20,21,22,two  lines\r\n");

    ASSERT_TRUE(grid.SaveText(QString::fromStdString(dir.File("body.csv")), ',', 1, 1));
    EXPECT_EQ(ReadFileBytes(dir.File("body.csv")), "11,12,13\r\n21,22,two  lines\r\n");
    // Column 4 is one past the last. There is nothing to write, but that is no error: the file is
    // made empty.
    ASSERT_TRUE(grid.SaveText(QString::fromStdString(dir.File("none.csv")), ',', 0, 4));
    EXPECT_EQ(ReadFileBytes(dir.File("none.csv")), "");
}

// One input file, given as raw bytes, and the body rows it must produce.
struct LoadCase
{
    const char *name;
    std::string file;
    int startRow;
    std::vector<std::vector<QString>> expected; // the body rows from row 1, columns 1 to 3
};

TEST(GridTextFile, LoadCases)
{
    // A line end closes a row and does not open another, so a file ending in one adds no empty
    // row, while an empty line in the middle does count. Missing fields load as empty and those
    // past the last column are dropped.
    const LoadCase cases[] = {
        {"crlf lines append rows", "a,b,c\r\nd,e,f\r\n", 1, {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"lf lines", "a,b,c\nd,e,f\n", 1, {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"last line without end", "a,b,c\r\nd", 1, {{"a", "b", "c"}, {"d", "", ""}}},
        {"empty fields", ",b,\r\n", 1, {{"", "b", ""}}},
        {"empty line is a row", "a\r\n\r\nc\r\n", 1, {{"a", "", ""}, {"", "", ""}, {"c", "", ""}}},
        {"extra fields dropped", "a,b,c,d,e\r\n", 1, {{"a", "b", "c"}}},
        {"latin-1 text", "M\xfcller\r\n", 1, {{QString::fromLatin1("M\xfcller"), "", ""}}},
    };
    for (const LoadCase &c : cases) {
        TempDir dir;
        WriteFileBytes(dir.File("in.csv"), c.file);
        // The grid starts with its heading row alone, so each line has to append a row of its own.
        CGridCtrl grid(1, 4, 1, 1);
        ASSERT_TRUE(grid.LoadText(QString::fromStdString(dir.File("in.csv")), ',', c.startRow, 1))
            << c.name;
        // Checked with ASSERT because the loop below reads rows that would not exist if the count
        // were short.
        ASSERT_EQ(grid.GetRowCount(), 1 + int(c.expected.size())) << c.name;
        for (size_t row = 0; row < c.expected.size(); row++) {
            // The file has no row numbers; loading writes them into column 0 of the rows it
            // appends, from 1.
            EXPECT_EQ(grid.GetItemText(int(row) + 1, 0), QString::number(row + 1)) << c.name;
            for (int col = 0; col < 3; col++)
                EXPECT_EQ(grid.GetItemText(int(row) + 1, col + 1), c.expected[row][size_t(col)])
                    << c.name << " row " << row << " col " << col;
        }
    }
}

TEST(GridTextFile, LongLinesStayWholeAndExistingRowsKeepUnfilledColumns)
{
    TempDir dir;
    const std::string longField(3000, 'x');
    // Two fields for three columns: the line fills row 1, which already exists, and ends before
    // column 3.
    WriteFileBytes(dir.File("long.csv"), longField + ",y\r\n");
    CGridCtrl grid(2, 4, 1, 1);
    grid.SetItemText(1, 3, "kept");
    ASSERT_TRUE(grid.LoadText(QString::fromStdString(dir.File("long.csv")), ',', 1, 1));
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetItemText(1, 1).size(), 3000);
    EXPECT_EQ(grid.GetItemText(1, 2), "y");
    // A field the line lacks leaves the old text of an existing row alone.
    EXPECT_EQ(grid.GetItemText(1, 3), "kept");
    EXPECT_TRUE(grid.GetModified(1, 1));
}

TEST(GridTextFile, SavedAssignmentListLoadsBackTheSame)
{
    TempDir dir;
    CGridCtrl saved;
    FillAssignmentGrid(saved);
    // The comma in this field would be saved as a blank and could not come back the same, so it is
    // replaced first.
    saved.SetItemText(1, 5, "Team A");
    const QString path = QString::fromStdString(dir.File("round.CSV"));
    ASSERT_TRUE(saved.SaveText(path, ',', 1, 1));
    CGridCtrl loaded(1, 8, 1, 1);
    ASSERT_TRUE(loaded.LoadText(path, ',', 1, 1));
    // The last row is all empty and must still be counted after loading.
    ASSERT_EQ(loaded.GetRowCount(), saved.GetRowCount());
    for (int row = 1; row < saved.GetRowCount(); row++)
        for (int col = 1; col < 8; col++)
            EXPECT_EQ(loaded.GetItemText(row, col), saved.GetItemText(row, col));
}

TEST(GridTextFile, FileErrorsAreReportedWithTheirCauseAndReturnFalse)
{
    TempDir dir;
    // Has to exist before the calls below, as it collects the texts of their message boxes.
    MessageBoxRecorder boxes;
    CGridCtrl grid(2, 2);
    EXPECT_FALSE(grid.SaveText(QString::fromStdString(dir.File("missing/folder/out.csv"))));
    EXPECT_FALSE(grid.LoadText(QString::fromStdString(dir.File("absent.csv"))));
    // One box for each failed call: saving into a folder that is not there and loading a file that
    // is not there.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The file could not be located.",
                                                       "The file could not be located."}));
    // The failed load must not have touched the rows.
    EXPECT_EQ(grid.GetRowCount(), 2);
}

TEST(GridTextFile, NamesAreFoundWithoutRegardToCase)
{
    TempDir dir;
    // The name differs in case from the one asked for in both stem and extension, which matters
    // where the file system tells them apart.
    WriteFileBytes(dir.File("HEAT.csv"), "a\r\n");
    CGridCtrl grid(1, 2, 1, 1);
    ASSERT_TRUE(grid.LoadText(QString::fromStdString(dir.File("heat.CSV")), ',', 1, 1));
    EXPECT_EQ(grid.GetItemText(1, 1), "a");
    // Column 0 is left out, so the one body cell gives the line "a".
    ASSERT_TRUE(grid.SaveText(QString::fromStdString(dir.File("heat.CSV")), ',', 1, 1));
    EXPECT_EQ(ReadFileBytes(dir.File("HEAT.csv")), "a\r\n");
}

} // namespace
