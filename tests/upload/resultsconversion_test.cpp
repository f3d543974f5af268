// The conversion of a folder of results files into the results XML files of "UploadXML",
// through the page's own results file commands.

#include "engine/settingsstore.h"
#include "upload/resultsconversion.h"
#include "upload/uploadfolder.h"
#include "tests/upload/sessionpage.h"
#include "tests/upload/uploadfixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Converts results files from a temporary folder and checks the XML files written, the message
// boxes shown, the remembered folder and the session left in memory. The fixture's members are
// built in declaration order and depend on it: the temporary directory comes first, then the
// settings, the data root, the race and the page that works on that race. Each test writes files
// into m_results, runs the conversion through m_conversion, then reads the outcome back with
// ClassOf, Session and the message recorder.
class ResultsConversionTest : public ::testing::Test
{
protected:
    ResultsConversionTest()
    {
        SetSettingsStore(&m_store);
        MakeFolder(m_results);
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while
    // m_store still exists.
    ~ResultsConversionTest() override { SetSettingsStore(nullptr); }

    std::string ClassOf(const std::string &xmlName)
    {
        const std::string xml = ReadFileBytes(ScopedDataRoot::UploadFile(xmlName));
        const std::size_t open = xml.find("<CLASS>");
        const std::size_t close = xml.find("</CLASS>");
        if (open == std::string::npos || close == std::string::npos)
            return "<none>";
        // The 7 is the length of "<CLASS>". For "<CLASS>Pro</CLASS>" open is 0 and close is 10, so
        // three characters are taken from position 7: "Pro".
        return xml.substr(open + 7, close - open - 7);
    }

    std::string Session()
    {
        // Class and crossing count are read under one lock, so the string describes a single state
        // of the race. A closed session reads "/0": no class, no crossings.
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_strClass + "/" + std::to_string(m_race.m_crossings.size());
    }

    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()};
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    ScopedDataRoot m_root{m_dir.File("data")};
    std::string m_results = m_dir.File("results");
    MessageBoxRecorder m_boxes;
    CRaceData m_race;
    SessionPage m_page{m_race};
    CResultsFileCommands &m_commands = m_page.Commands();
    CResultsConversionPage &m_conversion = m_page.Conversion();
};

} // namespace

TEST_F(ResultsConversionTest, EveryReadableResultsFileBecomesAnXmlFile)
{
    // The four names cover both spellings of the extension, a pipe that is no regular file, and a
    // text file that must not be picked up. Opening a pipe that has no writer would block, so the
    // conversion has to recognise it before reading.
    WriteFileBytes(m_results + "/race1.csv", ResultsText("Pro"));
    WriteFileBytes(m_results + "/RACE2.CSV", ResultsText("Junior"));
    // Read last, after RACE2 and race1: the session in memory is then race1's.
    ASSERT_EQ(mkfifo((m_results + "/race3.csv").c_str(), 0644), 0);
    WriteFileBytes(m_results + "/notes.txt", "not results");

    const ResultsConversion result = ConvertResultsFolder(m_results, m_conversion);
    // The count covers the names that match, the pipe included, while the written list holds only
    // those converted. The order is case-sensitive: "R" sorts before "r", so RACE2 comes ahead of
    // race1.
    EXPECT_EQ(result.found, 3);
    EXPECT_EQ(result.written, (std::vector<std::string>{"RACE2.xml", "race1.xml"}));
    EXPECT_EQ(ClassOf("race1.xml"), "Pro");
    EXPECT_EQ(ClassOf("RACE2.xml"), "Junior");
    // The list gives rows in capitals without the extension, so race1.xml on disk shows as
    // "RACE1".
    EXPECT_EQ(ListUploadFiles(UploadXmlPattern()), (std::vector<std::string>{"RACE1", "RACE2"}));
    // One message, naming the file; nothing published under its name.
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "\"" + m_results +
                                      "/race3.csv\" is not a file that can be read (a pipe or a "
                                      "device).\nIts results were not converted.");
    EXPECT_FALSE(FileExists(ScopedDataRoot::UploadFile("race3.xml")));
    // The folder is remembered, and the session is closed afterwards.
    EXPECT_EQ(g_AddRacesPath, m_results);
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "AddRacesPath", "<missing>"), m_results);
    EXPECT_EQ(Session(), "/0");
}

TEST_F(ResultsConversionTest, AFileThatIsNoResultsFileIsNotPublished)
{
    WriteFileBytes(m_results + "/a.csv", ResultsText("Pro"));
    WriteFileBytes(m_results + "/b.csv", "Lap chart,heat 2\r\n1,7,12\r\n");
    // No name before the extension: never ".xml".
    WriteFileBytes(m_results + "/.csv", ResultsText("Hidden"));

    const ResultsConversion result = ConvertResultsFolder(m_results, m_conversion);
    // The two refused files still count as found; only a.csv gets as far as an XML file.
    EXPECT_EQ(result.found, 3);
    EXPECT_EQ(result.written, std::vector<std::string>{"a.xml"});
    EXPECT_FALSE(FileExists(ScopedDataRoot::UploadFile("b.xml")));
    EXPECT_FALSE(FileExists(ScopedDataRoot::UploadFile(".xml")));
    ASSERT_EQ(m_boxes.Texts().size(), 2u);
    // Messages come in the order the files are handled, and "." sorts before "b", so the nameless
    // file is reported first.
    EXPECT_NE(m_boxes.Texts()[0].find("/.csv\" has no name before \".csv\"."), std::string::npos);
    EXPECT_NE(m_boxes.Texts()[1].find("/b.csv\" is not a results file"), std::string::npos);
}

TEST_F(ResultsConversionTest, AnEmptyFolderLeavesTheSessionOpen)
{
    m_page.ResultsFiles().m_strResultsPath = m_results + "/open.csv";
    WriteFileBytes(m_page.ResultsFiles().m_strResultsPath, ResultsText("Open"));
    ASSERT_TRUE(m_commands.ReadResultsFile(false));
    // The file was needed only to fill the session. Left in place it would be found and converted,
    // and the folder would not be empty.
    std::remove(m_page.ResultsFiles().m_strResultsPath.c_str());

    const ResultsConversion result = ConvertResultsFolder(m_results, m_conversion);
    EXPECT_EQ(result.found, 0);
    // With nothing found the session is not closed, unlike after a conversion that had files to
    // read, which leaves "/0".
    EXPECT_EQ(Session(), "Open/2");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ResultsConversionTest, TheUploadFolderIsMadeWhenMissingAndFilesAreConvertedByName)
{
    // An empty name gives the upload folder itself, which the data root has just made. rmdir
    // succeeds only because nothing has been written there yet.
    rmdir(ScopedDataRoot::UploadFile("").c_str());
    WriteFileBytes(m_results + "/Heat 4.csv", ResultsText("Heat 4"));
    // The second path does not exist. Its failure costs one message and leaves the file converted
    // before it in place.
    const ResultsConversion result =
        ConvertResultsFiles({m_results + "/Heat 4.csv", m_results + "/gone.csv"}, m_conversion);
    EXPECT_EQ(result.written, std::vector<std::string>{"Heat 4.xml"});
    EXPECT_EQ(ClassOf("Heat 4.xml"), "Heat 4");
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"\"" + m_results +
                                                        "/gone.csv\" could not be read: The file "
                                                        "could not be located.\nIts results were "
                                                        "not converted."});
    // Converting files by name does not remember their folder, so the value is still the empty one
    // set by the data root.
    EXPECT_EQ(g_AddRacesPath, "");
}
