// The names of the results upload and the "UploadXML" folder the chooser lists and deletes from.

#include "upload/uploadfolder.h"
#include "upload/uploadnames.h"
#include "tests/upload/uploadfixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Checks the text rules for event folders, remote names and race rows, then the listing and
// deleting of local upload files. The first three tests pass strings to plain functions and need
// no disk. The UploadFolderTest cases work in a data root of their own, since the upload path is
// derived from the global working directory, and they record message boxes to see which failures
// are reported.
TEST(UploadNames, EventFoldersAreNamedByDateAndName)
{
    EventDate date;
    ASSERT_TRUE(ParseEventDate("2024-03-02", date));
    EXPECT_EQ(EventFolderName(date, "spring"), "03-02-2024 SPRING");
    // Outer blanks are trimmed and inner ones kept. Capitals cover single-byte accented letters
    // too: the byte E9 becomes C9.
    EXPECT_EQ(EventFolderName(date, "  Club Cup \xE9t\xE9 "), "03-02-2024 CLUB CUP \xC9T\xC9");
    // An empty name: the date and the blank alone.
    EXPECT_EQ(EventFolderName(date, ""), "03-02-2024 ");
    ASSERT_TRUE(ParseEventDate("2024-02-29", date));
    EXPECT_EQ(EventFolderName(date, "x"), "02-29-2024 X");
    // The parser wants exactly four, two and two digits and a day that exists: 2023 has no 29
    // February, while 2024 does. "+024" fills four places but holds a sign.
    for (const char *bad : {"2023-02-29", "2024-13-01", "2024-3-2", "24-03-02", "2024-03-02x",
                            "+024-03-02", ""})
        EXPECT_FALSE(ParseEventDate(bad, date)) << bad;
}

TEST(UploadNames, NamesThatWouldEndACommandOrLeaveTheFolderAreRefused)
{
    // An empty result means the name is accepted. An empty event name passes, as the date still
    // names the folder, but an empty remote name is refused below.
    EXPECT_EQ(EventNameProblem("SPRING CUP"), "");
    EXPECT_EQ(EventNameProblem(""), "");
    EXPECT_EQ(RemoteNameProblem("03-02-2024 SPRING"), "");
    // A line break inside a name would end the command it is sent in, and "DELE y" would then
    // stand as a command of its own. The last string is given its length, 3, because a plain
    // literal would stop at the zero byte.
    for (const std::string &bad : {std::string("A/B"), std::string("X\r\nDELE y"),
                                  std::string("X\n"), std::string("X\0Y", 3)}) {
        EXPECT_NE(EventNameProblem(bad), "") << bad;
        EXPECT_NE(RemoteNameProblem(bad), "") << bad;
    }
    for (const char *bad : {"", ".", ".."})
        EXPECT_NE(RemoteNameProblem(bad), "") << bad;
}

TEST(UploadNames, RaceRowsOfTheServersFiles)
{
    // The extension is found in any case and need not be at the end: "heat.xml.bak" gives "HEAT".
    // In "a.pdf.xml" the cut is made at ".xml", not at the earlier ".pdf", which leaves "A.PDF".
    // An empty row means the file stands for no race.
    const struct
    {
        const char *file;
        const char *row;
    } cases[] = {
        {"RACE1.XML", "RACE1"},   {"race1.pdf", "RACE1"},       {"heat.xml.bak", "HEAT"},
        {"a.pdf.xml", "A.PDF"},   {".XML", ""},                 {"notes.txt", ""},
        {"Fin\xE4le.Xml", "FIN\xC4LE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RaceRowOfRemoteFile(c.file), c.row) << c.file;
}

class UploadFolderTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    ScopedDataRoot m_root{m_dir.File("data")};
    MessageBoxRecorder m_boxes;
};

TEST_F(UploadFolderTest, ListsOneRowPerFileInCapitals)
{
    // race2.xml and RACE2.XML are two files on a case-sensitive disk but share one row. ".xml" has
    // no name to show and gives no row.
    for (const char *name : {"report.XML", "race2.xml", "RACE2.XML", "Heat 1.xml", ".xml",
                             "notes.txt", "race1.xml.bak"})
        WriteFileBytes(ScopedDataRoot::UploadFile(name), "x");
    mkdir(ScopedDataRoot::UploadFile("folder.xml").c_str(), 0755);
    EXPECT_EQ(ListUploadFiles(UploadXmlPattern()),
              (std::vector<std::string>{"HEAT 1", "RACE2", "REPORT"}));
    // The file a chosen row stands for, as it is named on disk.
    EXPECT_EQ(UploadFilePath("REPORT.XML"), ScopedDataRoot::UploadFile("report.XML"));
    EXPECT_TRUE(ListUploadFiles(m_dir.File("missing/*.xml")).empty());
    // race2.xml would fit this pattern, yet the list is empty: a "*" behind a prefix is not
    // expanded.
    EXPECT_TRUE(ListUploadFiles(ScopedDataRoot::UploadFile("race*.xml")).empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UploadFolderTest, DeleteSelectedTellsOfAFileAlreadyGoneAndGoesOn)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("race1.xml"), "1");
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE3.XML"), "3");
    // The result counts the files really deleted. The rows are in capitals, so "RACE1" has to find
    // race1.xml whatever its case, and the absent RACE2 costs one message without stopping RACE3.
    EXPECT_EQ(DeleteUploadFiles({"RACE1", "RACE2", "RACE3"}), 2);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The file could not be located."});
    EXPECT_TRUE(ListUploadFiles(UploadXmlPattern()).empty());
}
