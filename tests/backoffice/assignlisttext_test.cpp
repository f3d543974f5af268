// List files that a spreadsheet saved (every cell in quotes, a UTF-8 byte-order mark) read for
// what they hold or refused with a box naming the file; the system's own files read as ever.

#include "backoffice/assignlisttext.h"
#include "tests/backoffice/assignfixture.h"

namespace {

using AssignSpreadsheetFiles = AssignFixture;

const std::string kMark = "\xEF\xBB\xBF";

TEST(AssignListText, SpreadsheetFilesAreReadForWhatTheyHoldOrRefused)
{
    const struct
    {
        const char *what;
        std::string bytes;
        std::vector<AssignRow> rows;
        // Empty when the file is read.
        std::string problem;
    } cases[] = {
        {"every cell quoted",
         "\"101\",\"12\",\"Smith\",\"Ann\",\"\",\"\",\"\"\r\n\"102\",\"7\",\"Lee\",\"Bo\",\"\",\"201\",\"65.250\"\r\n",
         {{"101", "12", "Smith", "Ann", "", "", ""}, {"102", "7", "Lee", "Bo", "", "201", "65.250"}}, ""},
        // A comma or a line break inside a text is a blank, as when it is typed into the grid.
        {"quoted commas, quotes and line breaks; a heading row",
         "\"Trns ID\",\"Racer No.\",\"Last Name\"\n\"101\",\"12\",\"Smith, Jr\",\"Ann \"\"A\"\"\",\"line\none\"\n",
         {{"101", "12", "Smith  Jr", "Ann \"A\"", "line one", "", ""}}, ""},
        {"only the cells that need it quoted",
         "101,12,\"Smith, Jr\",Ann,,,\r\n", {{"101", "12", "Smith  Jr", "Ann", "", "", ""}}, ""},
        {"a byte-order mark, UTF-8 letters made Latin-1",
         kMark + "101,12,M\xC3\xBCller,Ann,,,\r\n",
         {{"101", "12", "M\xFCller", "Ann", "", "", ""}}, ""},
        {"a byte-order mark and quotes", kMark + "\"101\",\"12\",\"Smith\"\r\n",
         {{"101", "12", "Smith", "", "", "", ""}}, ""},
        {"a transponder that is not a whole number", "\"1.01E+05\",\"12\"\r\n", {},
         "on line 1 the transponder \"1.01E+05\" is not a whole number."},
        {"a qualifying time in another locale", kMark + "101,12,A,B,,,\"65,250\"\r\n", {},
         "on line 1 the qualifying time \"65,250\" is not a number."},
        {"a quote never closed", "\"101\",\"12\",\"Smith\r\n102,7,Lee\r\n", {},
         "the quote that opens a cell on line 1 is never closed."},
        {"text after a closing quote", "\"101\",\"12\"x,A\r\n", {},
         "on line 1 a quoted cell goes on after its closing quote."},
        {"a character Latin-1 has not", kMark + "101,12,\xE2\x82\xAC,A\r\n", {},
         "line 1 holds a character that an assignment list cannot hold."},
        {"not UTF-8 after the mark", kMark + "\n101,12,M\xFCller\r\n", {},
         "line 2 is not UTF-8 text, as its byte-order mark says it is."},
        {"UTF-16", "\xFF\xFE" "1\0" "0\0", {}, "it is UTF-16 text; save it as CSV."},
        // The system's own files, quotes the operator typed included, as they always read.
        {"the system's file", "101,12,\"Bud\",Ann,\"The Rocket\",,\r\n",
         {{"101", "12", "\"Bud\"", "Ann", "\"The Rocket\"", "", ""}}, ""},
        {"a lone quote the operator typed", "101,12,\"Bud,Ann,,,\r\n",
         {{"101", "12", "\"Bud", "Ann", "", "", ""}}, ""},
        {"a heading line in a file of the system's", "Trns ID,Racer No.\r\n",
         {{"Trns ID", "Racer No.", "", "", "", "", ""}}, ""},
    };
    for (const auto &c : cases) {
        std::vector<AssignRow> rows;
        std::string problem;
        const bool read = ReadAssignListText(c.bytes, rows, problem);
        EXPECT_EQ(read, c.problem.empty()) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        if (read) {
            EXPECT_EQ(rows, c.rows) << c.what;
        }
    }
}

TEST_F(AssignSpreadsheetFiles, ARefusedFileIsNamedAndNotWrittenOver)
{
    const std::string bytes = "\"101\",\"12\",\"Smith\r\n";
    WriteAssign("HEAT.CSV", bytes);
    Choose("HEAT");
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts()[0], "The assignment list file " + AssignFile("HEAT.CSV") +
                                    " was not read: the quote that opens a cell on line 1 is never "
                                    "closed.");
    // The grid is not the file: leaving the page does not write it over, and says so once.
    model.OnPageHidden();
    model.OnPageHidden();
    EXPECT_EQ(ReadAssign("HEAT.CSV"), bytes);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_NE(boxes.Texts()[1].find("was not written"), std::string::npos);

    // Mended, it reads (the empty grid is not saved over it first) and is written as the
    // system writes.
    WriteAssign("HEAT.CSV", "\"101\",\"12\",\"Smith\"\r\n");
    Choose("HEAT");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"101", "12", "Smith", "", "", "", ""}));
    model.OnPageHidden();
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "101,12,Smith,,,,\r\n");
}

} // namespace
