// The results XML export: the file against one written by hand, its rules for racers without
// a valid crossing and laps without a value, where its chooser starts and what it remembers,
// and how a failure is reported.

#include "reports/resultsxml.h"
#include "reports/resultsxmlcopies.h"
#include "tests/reports/exportfixture.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ResultsXmlTest : public ExportFixture
{
protected:
    std::string Xml(bool qualify = false)
    {
        std::lock_guard lock(race.Mutex());
        return BuildResultsXml(race, true, qualify);
    }
};

TEST_F(ResultsXmlTest, FileIsTheOneWrittenByHand)
{
    FillSession();
    const std::string path = m_dir.File("results.xml");
    ASSERT_TRUE(ExportXmlFile(true, path, false, {}, race));
    EXPECT_EQ(ReadFileBytes(path), Golden("results.xml"));
    EXPECT_EQ(XmlLintErrors(path), "");
    EXPECT_TRUE(m_choosers.Requests().empty());
    EXPECT_TRUE(FileExists(g_WorkingDir + "/UploadXML")) << "made at every export";
}

TEST_F(ResultsXmlTest, ModeIsTheFlagGivenNotTheSessions)
{
    FillSession();
    EXPECT_NE(Xml(true).find("<MODE>QUALIFY</MODE>"), std::string::npos);
    race.m_bQualify = 1;
    EXPECT_NE(Xml(false).find("<MODE>RACE</MODE>"), std::string::npos);
}

TEST_F(ResultsXmlTest, EmptyOfficialListGivesTheSessionAndAnEmptyTiming)
{
    FillSession();
    race.m_officialList.RemoveAll();
    const std::string xml = Xml();
    EXPECT_EQ(xml.find("<CAR>"), std::string::npos);
    EXPECT_TRUE(xml.ends_with("\t</SESSION>\r\n\t<TIMING>\r\n\t</TIMING>\r\n</RACEDATA>\r\n"));
}

TEST_F(ResultsXmlTest, OneLapWithoutCountingTheFirstCrossingHasNoAverage)
{
    race.m_officialList.AddTail(Racer(9, "", "A", "B", "", 1, 1, 30, 0, 0, 0, 0));
    Log(9, 30.0, 0, 1, "c");
    const std::string xml = Xml();
    EXPECT_NE(xml.find("<LAPS>0</LAPS>"), std::string::npos);
    EXPECT_NE(xml.find("<AVGTIME>---</AVGTIME>"), std::string::npos);
    EXPECT_NE(xml.find("<LASTLAP>---</LASTLAP>"), std::string::npos);
    EXPECT_NE(xml.find("<FASTTIME>---</FASTTIME>"), std::string::npos) << "no best lap yet";
    EXPECT_NE(xml.find("<FIRSTNAME>A</FIRSTNAME>"), std::string::npos) << "the racer's own names";
}

// A racer's laps go to the file in pieces of a few thousand at most: a long race's file lists
// every lap of each racer in order, as the document made whole does.
TEST_F(ResultsXmlTest, LongRaceFileListsEveryLapOfEachRacerInOrder)
{
    constexpr std::uint32_t kLaps = 1200;
    for (const std::int32_t tx : {7, 8}) {
        const RacerRecord racer = Racer(tx, "", "A", "B", "", kLaps, kLaps, kLaps * 30.0, 29, 2, 31, 0);
        race.m_officialList.AddTail(racer);
        race.m_racers.AddTail(racer);
    }
    for (std::uint32_t lap = 1; lap <= kLaps; ++lap)
        for (const std::int32_t tx : {7, 8})
            Log(tx, lap * 30.0 + tx, lap > 1 ? (lap - 1) * 30.0 + tx : 0.0, lap, "c");
    const std::string path = m_dir.File("long.xml");
    ASSERT_TRUE(ExportXmlFile(true, path, false, {}, race));
    const std::string file = ReadFileBytes(path);
    EXPECT_EQ(file, Xml());
    std::string expected;
    for (const int tx : {7, 8})
        for (std::uint32_t lap = 2; lap <= kLaps; ++lap)
            expected += std::to_string(tx) + ":" + std::to_string(lap - 1) + " ";
    std::string listed;
    const std::string txTag = "<TXID>";
    const std::string lapTag = "<LAP>";
    for (std::size_t at = file.find("<CROSS>"); at != std::string::npos; at = file.find("<CROSS>", at + 1)) {
        const std::size_t tx = file.find(txTag, at) + txTag.size();
        const std::size_t lap = file.find(lapTag, at) + lapTag.size();
        listed += file.substr(tx, file.find('<', tx) - tx) + ":" + file.substr(lap, file.find('<', lap) - lap) + " ";
    }
    EXPECT_EQ(listed, expected);
}

TEST_F(ResultsXmlTest, ChooserStartsInXmlExportAndRemembersTheFolder)
{
    FillSession();
    const std::string chosen = m_dir.File("mine");
    MakeFolder(chosen);
    m_choosers.Choose({chosen + "/Heat 2.xml"});
    ASSERT_TRUE(ExportXmlFile(true, "", false, "Heat 2", race));
    ASSERT_EQ(m_choosers.Requests().size(), 1u);
    const FileChooserRequest request = m_choosers.Requests()[0];
    EXPECT_EQ(request.kind, ChooserKind::SaveFile);
    EXPECT_EQ(request.initialPath, g_WorkingDir + "/XMLEXPORT/Session Heat 2");
    EXPECT_EQ(request.filter, "Results Files (*.xml)|*.xml||");
    EXPECT_EQ(request.defaultExt, "xml");
    EXPECT_EQ(request.flags & FC_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(g_SaveXMLPath, chosen);
    EXPECT_EQ(Stored("SaveXMLPath"), chosen);
    EXPECT_EQ(ReadFileBytes(chosen + "/Heat 2.xml"), Golden("results.xml"));

    // The next chooser starts in the folder remembered, offering the sorted name.
    race.m_bSortByMisc = 1;
    m_choosers.Cancel();
    EXPECT_FALSE(ExportXmlFile(true, "", false, "", race));
    EXPECT_EQ(m_choosers.Requests()[1].initialPath, chosen + "/Session XXXX - Sorted");

    // A remembered folder that is gone sends it back to XMLEXPORT, made again.
    g_SaveXMLPath = m_dir.File("gone");
    m_choosers.Cancel();
    EXPECT_FALSE(ExportXmlFile(true, "", false, "", race));
    EXPECT_EQ(m_choosers.Requests()[2].initialPath, g_WorkingDir + "/XMLEXPORT/Session XXXX - Sorted");
    EXPECT_EQ(Stored("SaveXMLPath"), chosen) << "a cancel changes nothing";
}

TEST_F(ResultsXmlTest, FailureShowsExportXmlAndItsCauseOnce)
{
    FillSession();
    EXPECT_FALSE(ExportXmlFile(true, m_dir.File("no/such/folder.xml"), false, {}, race));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"ExportXML - The file could not be located."});
}

TEST_F(ResultsXmlTest, AnExistingFileInAnotherLetterCaseIsTheOneReplaced)
{
    FillSession();
    const std::string upload = g_WorkingDir + "/UploadXML";
    MakeFolder(upload);
    WriteFileBytes(upload + "/HEAT 2.XML", "old");
    ASSERT_TRUE(ExportXmlFile(true, upload + "/Heat 2.xml", false, {}, race));
    EXPECT_EQ(ReadFileBytes(upload + "/HEAT 2.XML"), Golden("results.xml"));
    EXPECT_FALSE(FileExists(upload + "/Heat 2.xml"));
}

// The copies a save makes for the upload are written on a thread of their own, in the order
// asked, each of the session as it stood when its save asked for it; what became of each goes
// to the save that asked for it, which tells it.
TEST_F(ResultsXmlTest, SaveCopiesAreOfTheSessionAtTheSaveAndSayWhatBecameOfThem)
{
    FillSession();
    const std::string upload = g_WorkingDir + "/UploadXML";
    const std::string golden = Golden("results.xml");
    std::vector<int> outcomes;
    {
        ResultsXmlCopies copies;
        std::vector<std::shared_future<int>> written;
        written.push_back(copies.Write(upload + "/Heat 2.xml", false, race));
        {
            std::lock_guard lock(race.Mutex());
            race.m_strClass = "Corrected";
        }
        written.push_back(copies.Write(m_dir.File("no/such/folder.xml"), false, race));
        written.push_back(copies.Write(upload + "/Heat 3.xml", false, race));
        ASSERT_TRUE(copies.WaitUntilWritten(std::chrono::seconds(60)));
        for (const std::shared_future<int> &copy : written)
            outcomes.push_back(copy.get());
    }
    EXPECT_EQ(ReadFileBytes(upload + "/Heat 2.xml"), golden);
    EXPECT_NE(ReadFileBytes(upload + "/Heat 3.xml").find("<CLASS>Corrected</CLASS>"), std::string::npos);
    EXPECT_EQ(outcomes, (std::vector<int>{0, ENOENT, 0}));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The export reads the race data under its mutex while the decoder's thread adds crossings.
TEST_F(ResultsXmlTest, ReadsUnderTheRaceDataMutex)
{
    FillSession();
    std::thread reader([this] {
        for (int i = 0; i < 300; ++i) {
            std::lock_guard lock(race.Mutex());
            Log(101, 200.0 + i, 199.0 + i, 4 + i, "c");
        }
    });
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ExportXmlFile(true, m_dir.File("live.xml"), false, {}, race));
    reader.join();
    EXPECT_EQ(XmlLintErrors(m_dir.File("live.xml")), "");
}

} // namespace
