// tavrick-sh's export command on a scripted race saved and read back: every export that writes
// from the race data, each XML file parsed by xmllint, and a failure shown as its message box.

#include "tests/support/childprocess.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One shell serves a whole test, and its replies are read strictly in order. A reply line left
// unread would be taken for the answer to the next command.
class ExportShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_shell.Started());
        // A race with a caution, saved and read back so that it has its official results.
        m_shell.Send("assign 11 7 Smith Ann&Co - -\nassign 12 8 Lee Bo - -\nclass Heat\n"
                     "flag green\nx 1 11 10\nx 2 12 11\nx 3 11 70.25\nx 4 12 72\n"
                     "flag caution\nx 5 11 130\nflag green\nx 6 11 190\nx 7 13 191\nx 8 12 192\n"
                     "flag stopped\nwrite-results r.csv\nread-results r.csv");
        // Skips what the race itself prints. ReadLine gives an empty line on a timeout or at the
        // end of the output, so the assertion keeps this loop from running forever.
        for (std::string line = m_shell.ReadLine(); line.rfind("SESSION", 0) != 0; line = m_shell.ReadLine())
            ASSERT_FALSE(line.empty()) << "no SESSION line";
    }
    std::string Export(const std::string &arguments)
    {
        m_shell.Send("export " + arguments);
        // Takes just the first line of the reply; a failed export prints its box first and its
        // EXPORTED line second, which the caller must read.
        return m_shell.ReadLine();
    }

    TempDir m_dir;
    // Declared after m_dir, so it is destroyed first and the program has ended before its folder
    // is removed.
    ShellProcess m_shell{TAVRICK_SH, m_dir};
};

TEST_F(ExportShellTest, EachExportWritesItsFiles)
{
    struct Case
    {
        const char *arguments;
        const char *line;
        const char *file;
        const char *holds;
    };
    // The "&" in Ann&Co has to come out as &amp; in XML and HTML but unchanged in CSV. Tx 13
    // crossed without being assigned, so its page is named by ID, set-ID-13.htm, while tx 12 is
    // car 8 and gives set-8.csv. Of the four files a session export writes, one is opened here.
    const Case cases[] = {
        {"xml r.xml", "EXPORTED kind=xml path=r.xml files=1", "r.xml", "<FIRSTNAME>Ann&amp;Co</FIRSTNAME>"},
        {"live live.xml", "EXPORTED kind=live path=live.xml files=1", "live.xml", "<FLAG>Stop</FLAG>"},
        {"feed feed.xml", "EXPORTED kind=feed path=feed.xml files=1", "feed.xml", "<NAME>Ann&amp;Co Smith</NAME>"},
        {"html-place p.htm", "EXPORTED kind=html-place path=p.htm files=1", "p.htm", "<td>Ann&amp;Co Smith</td>"},
        {"html-final f.htm", "EXPORTED kind=html-final path=f.htm files=1", "f.htm", "<td><b>Misc</b></td>"},
        {"html-single s.htm 12", "EXPORTED kind=html-single path=s.htm files=1", "s.htm", "LAPTIMES - No: 8 - Bo Lee"},
        {"html-session set.htm", "EXPORTED kind=html-session path=set.htm files=4", "set-ID-13.htm", "Laptimes-"},
        {"csv-place p.csv", "EXPORTED kind=csv-place path=p.csv files=1", "p.csv", "Place,No.,Name,Tx ID,Laps,Lag"},
        {"csv-final f.csv", "EXPORTED kind=csv-final path=f.csv files=1", "f.csv", "Fast Lap,Misc\r\n"},
        {"csv-single s.csv 11", "EXPORTED kind=csv-single path=s.csv files=1", "s.csv", "LAPTIMES - No: 7 - Ann&Co Smith"},
        {"csv-session set.csv", "EXPORTED kind=csv-session path=set.csv files=4", "set-8.csv", "LAPTIMES - Car: 8 - Bo Lee"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Export(c.arguments), c.line);
        // The shell runs in m_dir, so the relative paths in the commands end up there.
        const std::string bytes = ReadFileBytes(m_dir.File(c.file));
        EXPECT_NE(bytes.find(c.holds), std::string::npos) << bytes;
        if (std::string(c.file).ends_with(".xml")) {
            // xmllint exits with 0 only when the file parses, which a search for text cannot show.
            const ProgramResult lint = RunProgram({"xmllint", "--noout", m_dir.File(c.file)});
            EXPECT_EQ(lint.status, 0) << lint.output;
        }
    }
}

TEST_F(ExportShellTest, FailuresShowTheirMessage)
{
    // The folder "no" does not exist, so nothing can be written and the count is 0.
    EXPECT_EQ(Export("xml no/r.xml"), "BOX ExportXML - The file could not be located.");
    EXPECT_EQ(m_shell.ReadLine(), "EXPORTED kind=xml path=no/r.xml files=0");
    // No car with tx 99 is in the race, so there is no driver to export.
    EXPECT_EQ(Export("csv-single s.csv 99"), "BOX No driver selected.  Please select a driver first");
    EXPECT_EQ(m_shell.ReadLine(), "EXPORTED kind=csv-single path=s.csv files=0");
    // Without its tx the command is answered with the usage; only the beginning is compared.
    EXPECT_EQ(Export("html-single s.htm").rfind("ERROR usage=export_xml|live|feed|", 0), 0u);
}

} // namespace
