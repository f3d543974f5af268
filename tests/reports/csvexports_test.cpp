// The CSV exports: each file kind against files written by hand, the full session's file names,
// the rules of the lines, the grid files, and the commands' choosers, folders and failures.

#include "reports/csvexports.h"
#include "reports/csvfiles.h"
#include "reports/exportcommands.h"
#include "reports/exportfile.h"
#include "reports/gridtexts.h"
#include "tests/reports/exportfixture.h"
#include "tests/reports/fakeexportpage.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace {

class CsvExportTest : public ExportFixture
{
protected:
    std::string Place()
    {
        std::lock_guard lock(race.Mutex());
        return BuildCsvPlaceFile(race);
    }

    FakeExportPage m_page;
    CExportCommands m_commands{m_page, race};
};

TEST_F(CsvExportTest, FilesAreThoseWrittenByHand)
{
    FillSession();
    ASSERT_TRUE(WriteCsvPlace(m_dir.File("place.csv"), race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("place.csv")), Golden("place.csv"));
    ASSERT_TRUE(WriteCsvFinalResults(m_dir.File("final.csv"), race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("final.csv")), Golden("final.csv"));
    ASSERT_TRUE(WriteCsvCrossingsSingle(m_dir.File("single.csv"), 103, race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("single.csv")), Golden("single.csv"));
}

TEST_F(CsvExportTest, FullSessionWritesTheResultsAndALapTimesFilePerRacer)
{
    FillSession();
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    int files = 0;
    ASSERT_TRUE(WriteCsvFullSession(folder + "/session.csv", race, &files));
    EXPECT_EQ(files, 4);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"session.csv", "session-ID-102.csv",
                                                       "session-7.csv", "session-5_B.csv"}));
    EXPECT_EQ(ReadFileBytes(folder + "/session.csv"), Golden("final.csv"));
    for (const char *name : {"session-ID-102.csv", "session-7.csv", "session-5_B.csv"})
        EXPECT_EQ(ReadFileBytes(folder + "/" + name), Golden(name)) << name;
}

// A set exported again over its own files replaces only those that differ: a file that holds
// its bytes already is left as it stands (replacing it would free its blocks on the disk).
TEST_F(CsvExportTest, AnExportMadeAgainReplacesOnlyTheFilesThatDiffer)
{
    FillSession();
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    ASSERT_TRUE(WriteCsvFullSession(folder + "/session.csv", race));
    const auto inode = [&folder](const std::string &name) {
        FileStamp stamp;
        EXPECT_TRUE(GetFileStamp(folder + "/" + name, stamp)) << name;
        return stamp.inode;
    };
    const auto unchanged = inode("session.csv"), unchangedLapTimes = inode("session-ID-102.csv");
    // One file changed in place, its size kept, and one removed.
    std::string changed = ReadFileBytes(folder + "/session-7.csv");
    changed[0] = 'l';
    WriteFileBytes(folder + "/session-7.csv", changed);
    const auto changedInode = inode("session-7.csv");
    std::filesystem::remove(folder + "/session-5_B.csv");

    ASSERT_TRUE(WriteCsvFullSession(folder + "/session.csv", race));
    EXPECT_EQ(ReadFileBytes(folder + "/session.csv"), Golden("final.csv"));
    for (const char *name : {"session-ID-102.csv", "session-7.csv", "session-5_B.csv"})
        EXPECT_EQ(ReadFileBytes(folder + "/" + name), Golden(name)) << name;
    EXPECT_EQ(inode("session.csv"), unchanged);
    EXPECT_EQ(inode("session-ID-102.csv"), unchangedLapTimes);
    EXPECT_NE(inode("session-7.csv"), changedInode);
}

TEST_F(CsvExportTest, RacersOfOneCarNumberGetAFileEach)
{
    // The racers named as their assignments name them.
    const char *const named[][3] = {
        {"7", "A", "One"}, {"7", "B", "Two"}, {"7a", "C", "Three"}, {"7A", "D", "Four"}};
    for (std::int32_t tx = 1; tx <= 4; ++tx) {
        const auto &[car, first, last] = named[tx - 1];
        Assign(tx, car, first, last);
        race.m_officialList.AddTail(Racer(tx, car, first, last, "", 2, 2, 0, 0, 0, 0, 0));
        Log(tx, 10.0 * tx, 1.0, 2, "c");
    }
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    ASSERT_TRUE(WriteCsvFullSession(folder + "/s.csv", race));
    EXPECT_EQ(FilesIn(folder),
              (std::set<std::string>{"s.csv", "s-7.csv", "s-7-2.csv", "s-7a.csv", "s-7A-4.csv"}));
    EXPECT_NE(ReadFileBytes(folder + "/s-7-2.csv").find("LAPTIMES - Car: 7 - B Two"), std::string::npos);
}

// A session set's files come from one walk through the log: a transponder listed twice in the
// official results gives each of its racers' files all its laps.
TEST_F(CsvExportTest, ATransponderListedTwiceGivesBothFilesItsLaps)
{
    FillSession();
    std::lock_guard lock(race.Mutex());
    race.m_officialList.AddTail(*race.m_officialList.begin());
    std::vector<const RacerRecord *> racers;
    for (const RacerRecord &racer : race.m_officialList)
        racers.push_back(&racer);
    const CsvLapTimesFiles files(race, racers, CsvLapTimesKind::FullSession);
    ASSERT_EQ(files.Count(), racers.size());
    std::string first, last;
    files.Build(0, first);
    files.Build(racers.size() - 1, last);
    const std::set<std::string> written = {Golden("session-ID-102.csv"), Golden("session-7.csv"),
                                           Golden("session-5_B.csv")};
    EXPECT_EQ(written.count(first), 1u);
    EXPECT_EQ(last, first);
}

TEST_F(CsvExportTest, LineRules)
{
    FillSession();
    // Counting the first crossing shows the laps themselves.
    race.m_bCountFirstCross = 1;
    EXPECT_NE(Place().find("1,, ,102,4,00.000,"), std::string::npos);
    race.m_bCountFirstCross = 0;

    // A racer whose newest counted crossing is his first lap, or who has no best lap.
    race.m_racers[0].m_bestLap = 0;
    race.m_crossings.erase(race.m_crossings.begin() + 12); // 102's lap at 134 s
    race.m_crossings.erase(race.m_crossings.begin() + 9);  // 102's lap at 95 s
    race.m_crossings.erase(race.m_crossings.begin() + 6);  // 102's lap at 53 s
    EXPECT_NE(Place().find("1,, ,102,3,00.000,0,---,---,---\n"), std::string::npos);

    // A lap of no time has no speed; a manual crossing of the single racer shows "Manual".
    Log(101, 150.0, 150.0, 4, "c");
    std::lock_guard lock(race.Mutex());
    const std::string single = BuildCsvLapTimesFile(race, race.m_racers[1], CsvLapTimesKind::SingleRacer);
    EXPECT_TRUE(single.ends_with("3,3,00.000,---\r\n"));
}

// Every line end of a text in text mode gets its CR, wherever it falls in the eight-byte words
// the copy takes at a time, and a CR of the text's own stays one.
TEST(TextModeBytes, EveryLineEndGetsItsCarriageReturn)
{
    const struct { const char *text; const char *bytes; } cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"ab", "ab"},
        {"\n\n\n", "\r\n\r\n\r\n"},
        {"1234567\n", "1234567\r\n"},
        {"12345678\n", "12345678\r\n"},
        {"12345678123456781234\nend", "12345678123456781234\r\nend"},
        {"a\r\nb\n\nlast line without end", "a\r\r\nb\r\n\r\nlast line without end"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextModeBytes(c.text), c.bytes) << c.text;
    std::string lines, expected;
    for (int i = 0; i < 5000; ++i) {
        lines += std::string(static_cast<std::size_t>(i % 19), 'x') + "\n";
        expected += std::string(static_cast<std::size_t>(i % 19), 'x') + "\r\n";
    }
    EXPECT_EQ(TextModeBytes(lines), expected);
}

// A text-mode file is written a piece at a time: a long run of nothing but line ends (each
// piece's bytes twice its text) and lines across the pieces' bounds reach the file whole.
TEST_F(CsvExportTest, ATextModeFileWrittenInPiecesHoldsEveryLineEnd)
{
    std::string text(70000, '\n'), bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += "\r\n";
    for (int i = 0; i < 9000; ++i) {
        text += std::to_string(i) + ",x\n";
        bytes += std::to_string(i) + ",x\r\n";
    }
    text += "no line end";
    bytes += "no line end";
    const std::string path = m_dir.File("pieces.csv");
    ASSERT_TRUE(WriteTextModeExportFile(path, text));
    EXPECT_TRUE(ReadFileBytes(path) == bytes);
}

TEST_F(CsvExportTest, NoRacerTimedGivesTheHeaderLinesAlone)
{
    race.m_racers.AddTail(Racer(5, "", "", "", "", 0, 0, 0, 0, 0, 0, 0));
    race.m_officialList.AddTail(Racer(5, "", "", "", "", 0, 0, 0, 0, 0, 0, 0));
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(BuildCsvPlaceFile(race), "Place,No.,Name,Tx ID,Laps,Lag,Adjust,Last Time,Fast Time,Fast Lap\n");
    EXPECT_EQ(BuildCsvFinalResultsFile(race), "Place,No.,Name,Tx ID,Laps,Adjust,Last Time,Fast Time,Fast Lap,Misc\n");
}

TEST_F(CsvExportTest, GridFilesHoldTheGridsTextsRowByRow)
{
    m_page.placeGrid.rows = {{"Place", "No.", "Name"}, {"1", "7", "Ann, Jo"}, {"2", "", "Line\r\nBreak"}};
    m_page.resultsName = "Heat 1.csv";
    const std::string chosen = m_dir.File("grid");
    MakeFolder(chosen);
    m_choosers.Choose({chosen + "/place.csv"});
    EXPECT_EQ(m_commands.ExportCsvPlaceGrid(""), 0);
    EXPECT_EQ(m_choosers.Requests().at(0).initialPath, g_WorkingDir + "/CSVEXPORT/Session Heat 1 - Place");
    EXPECT_EQ(ReadFileBytes(chosen + "/place.csv"), "Place,No.,Name\r\n1,7,Ann  Jo\r\n2,,Line  Break\r\n");

    m_page.allGrid.rows = {{"Tx", "Time"}, {"101", "10.000"}};
    m_choosers.Choose({chosen + "/all.csv"});
    EXPECT_TRUE(m_commands.ExportCsvCrossingsAll());
    EXPECT_EQ(m_choosers.Requests().at(1).initialPath, chosen + "/Session Heat 1 - All");
    EXPECT_EQ(ReadFileBytes(chosen + "/all.csv"), "Tx,Time\r\n101,10.000\r\n");

    // A path given is written without a chooser; a failure is reported and is a failure.
    EXPECT_EQ(m_commands.ExportCsvPlaceGrid(m_dir.File("given.csv")), 0);
    EXPECT_EQ(m_choosers.Requests().size(), 2u);
    EXPECT_EQ(m_commands.ExportCsvPlaceGrid(m_dir.File("none/given.csv")), -1);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The file could not be located."});
}

TEST_F(CsvExportTest, CommandsOfferTheirNamesAndRememberTheFolder)
{
    FillSession();
    m_page.resultsName = "Heat 1";
    race.m_bSortByMisc = 1;
    const std::string chosen = m_dir.File("out");
    MakeFolder(chosen);
    m_choosers.Choose({chosen + "/Heat 1.csv"});
    ASSERT_TRUE(m_commands.ExportCsvFullSession());
    const FileChooserRequest request = m_choosers.Requests().at(0);
    EXPECT_EQ(request.initialPath, g_WorkingDir + "/CSVEXPORT/Session Heat 1 - Results - Sorted");
    EXPECT_EQ(request.filter, "Results Files (*.csv)|*.csv||");
    EXPECT_EQ(request.defaultExt, "csv");
    EXPECT_EQ(Stored("SaveCSVPath"), chosen);
    EXPECT_EQ(FilesIn(chosen), (std::set<std::string>{"Heat 1.csv", "Heat 1-ID-102.csv",
                                                       "Heat 1-7.csv", "Heat 1-5_B.csv"}));

    // The place file with a path given: no chooser, the folder setting untouched.
    EXPECT_EQ(m_commands.ExportCsvPlace(m_dir.File("p.csv")), 0);
    EXPECT_EQ(m_choosers.Requests().size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_dir.File("p.csv")), Golden("place.csv"));

    // Cancelled: -1 and nothing written.
    m_choosers.Cancel();
    EXPECT_EQ(m_commands.ExportCsvFinalResults(""), -1);
    EXPECT_EQ(m_choosers.Requests().at(1).initialPath, chosen + "/Session Heat 1 - Results - Sorted");

    // The single racer's name, and no racer shown.
    m_page.selectedTx = 101;
    m_choosers.Cancel();
    EXPECT_FALSE(m_commands.ExportCsvCrossingsSingle());
    EXPECT_EQ(m_choosers.Requests().at(2).initialPath, chosen + "/Session Heat 1 - Car 7");
    m_page.selectedTx = 0;
    EXPECT_FALSE(m_commands.ExportCsvCrossingsSingle());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"No driver selected.  Please select a driver first"});
}

TEST_F(CsvExportTest, RemovedFolderSendsTheChooserBackToCsvExport)
{
    g_SaveCSVPath = m_dir.File("removed");
    m_choosers.Cancel();
    EXPECT_EQ(m_commands.ExportCsvPlace(""), -1);
    EXPECT_EQ(m_choosers.Requests().at(0).initialPath, g_WorkingDir + "/CSVEXPORT/Session XXXX - Place");
    EXPECT_TRUE(std::filesystem::is_directory(g_WorkingDir + "/CSVEXPORT"));
}

} // namespace
