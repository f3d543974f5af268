// tavrick-sh's print command: printouts of a scripted race and of a results file read back, to
// PDF files read with poppler's tools, with no display at all.

#include "tests/print/pdffile.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the script in the test's own folder, so a bare name such as place.pdf in a print command is
// the file that dir.File("place.pdf") finds afterwards.
std::vector<std::string> RunShell(const TempDir &dir, const std::string &script)
{
    return RunShellScript(TAVRICK_SH, dir, script);
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Racer 11 crosses at 10, 70 and 130, racer 21 at 11 and 72. The last line ends in a newline too,
// so a test can append its own commands directly.
const char *const kRace = "class Pro Stock\n"
                          "assign 11 7 Lee Ann - -\n"
                          "assign 21 8 Roe Bo - -\n"
                          "flag green\n"
                          "x 1 11 10\n"
                          "x 2 21 11\n"
                          "x 3 11 70\n"
                          "x 4 21 72\n"
                          "x 5 11 130\n";

TEST(PrintShell, PrintsTheRaceInMemoryToPdf)
{
    TempDir dir;
    // Kind 5 takes a transponder after the path, here 21 for Roe Bo. The results file written last
    // is the input of the second run below.
    const auto lines = RunShell(dir, std::string(kRace) + "print 2 place.pdf\n"
                                                          "print 5 single.pdf 21\n"
                                                          "print 9 chart.pdf\n"
                                                          "write-results race.csv\n");
    const auto printed = LinesStarting(lines, "PRINTED");
    // Stops the test here on a wrong count, because printed[0] is read next.
    ASSERT_EQ(printed.size(), 3u);
    // Only the start of the line is compared, which leaves the value after rowsfirst= open.
    EXPECT_EQ(printed[0].rfind("PRINTED kind=2 pages=1 rowsfirst=", 0), 0u) << printed[0];
    EXPECT_TRUE(Has(printed[0], " path=place.pdf"));
    EXPECT_TRUE(LinesStarting(lines, "ERROR").empty());

    const PdfFile place = ReadPdf(dir.File("place.pdf"));
    EXPECT_EQ(place.pages, 1);
    EXPECT_TRUE(Has(place.AllText(), "Session: Pro Stock"));
    EXPECT_TRUE(Has(place.AllText(), "Lee, Ann"));
    EXPECT_TRUE(Has(place.AllText(), "Roe, Bo"));
    const PdfFile single = ReadPdf(dir.File("single.pdf"));
    EXPECT_TRUE(Has(single.AllText(), "Roe, Bo"));
    // Lee Ann ran in the same race, so her absence shows that the printout was narrowed to
    // transponder 21.
    EXPECT_FALSE(Has(single.AllText(), "Lee, Ann"));
    EXPECT_TRUE(Has(ReadPdf(dir.File("chart.pdf")).AllText(), "Lap Chart"));

    // The same race read back from its results file in a new run.
    const auto again = RunShell(dir, "read-results race.csv\nprint 1 again.pdf\n");
    ASSERT_EQ(LinesStarting(again, "PRINTED").size(), 1u);
    // The second script has no assign or crossing lines of its own to supply this name.
    EXPECT_TRUE(Has(ReadPdf(dir.File("again.pdf")).AllText(), "Roe, Bo"));
}

TEST(PrintShell, WrongArgumentsAndAFileThatCannotBeWrittenPrintNothing)
{
    TempDir dir;
    // The first four lines have a missing, non-numeric or surplus argument; the fifth is well
    // formed and fails only at its folder.
    const auto lines = RunShell(dir, std::string(kRace) + "print\n"
                                                          "print 2\n"
                                                          "print two place.pdf\n"
                                                          "print 5 single.pdf 21 22\n"
                                                          "print 2 no-such-folder/place.pdf\n");
    EXPECT_EQ(LinesStarting(lines, "ERROR usage=print_KIND_PDFPATH_[TX]").size(), 4u);
    // A failed write is reported as a BOX line, apart from the four usage errors.
    EXPECT_EQ(LinesStarting(lines, "BOX The printout could not be written to no-such-folder/place.pdf: "
                              "The file could not be located.").size(),
              1u);
    EXPECT_TRUE(LinesStarting(lines, "PRINTED").empty());
}

} // namespace
