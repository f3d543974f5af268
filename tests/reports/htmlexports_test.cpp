// The HTML exports: one page of each kind against pages written by hand, the full session set
// with links that reach its lap-times pages, the rules for the pages' rows, and the commands'
// notes dialog, chooser, folders and failures.

#include "reports/exportcommands.h"
#include "reports/htmlexports.h"
#include "reports/htmlpages.h"
#include "tests/reports/exportfixture.h"
#include "tests/reports/fakeexportpage.h"

#include <filesystem>
#include <mutex>
#include <regex>
#include <set>

namespace {

class HtmlExportTest : public ExportFixture
{
protected:
    // The page is built with the race's mutex held, since the builder reads the race directly. The
    // WriteHtml functions are called without it in these tests.
    std::string Page(HtmlResultsKind kind)
    {
        std::lock_guard lock(race.Mutex());
        return BuildHtmlResultsPage(race, kind);
    }

    // Declared before m_commands, which is constructed with a reference to it. Its settings may be
    // changed between commands to give the next one other answers.
    FakeExportPage m_page;
    CExportCommands m_commands{m_page, race};
};

// Compared byte for byte, so a changed line ending or space in a page fails here, too.
TEST_F(HtmlExportTest, PagesAreThoseWrittenByHand)
{
    FillSession();
    ASSERT_TRUE(WriteHtmlPlace(m_dir.File("place.htm"), race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("place.htm")), Golden("place.htm"));
    ASSERT_TRUE(WriteHtmlFinalResults(m_dir.File("final.htm"), race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("final.htm")), Golden("final.htm"));
    ASSERT_TRUE(WriteHtmlCrossingsSingle(m_dir.File("single.htm"), 101, race));
    EXPECT_EQ(ReadFileBytes(m_dir.File("single.htm")), Golden("single.htm"));
}

TEST_F(HtmlExportTest, FullSessionLinksEveryLapTimesPageItWrites)
{
    FillSession();
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    int pages = 0;
    ASSERT_TRUE(WriteHtmlFullSession(folder + "/session.htm", race, &pages));
    // The results page and three lap-times pages. Racer 104 of the session gets no page, and the
    // three links counted below match the three that do.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(ReadFileBytes(folder + "/session.htm"), Golden("session.htm"));
    EXPECT_EQ(ReadFileBytes(folder + "/session-ID-102.htm"), Golden("session-ID-102.htm"));
    // A page is named after the results file, the car number and the racer's id; a racer without a
    // car number has "ID" in its place, as in session-ID-102.htm.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"session.htm", "session-ID-102.htm",
                                                       "session-7-101.htm", "session-5_B-103.htm"}));
    // Every link of the results page names a page of the folder.
    const std::string page = ReadFileBytes(folder + "/session.htm");
    // The iterator below points into page while it runs, so the text is kept in a named string and
    // not read as a temporary.
    const std::regex link("href=\"([^\"]+)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it, ++links)
        EXPECT_TRUE(FileExists(folder + "/" + (*it)[1].str())) << (*it)[1];
    EXPECT_EQ(links, 3);
}

TEST_F(HtmlExportTest, CarNumbersNeverLeaveTheFolderAndLinksMatchTheFiles)
{
    // A slash, a backslash, a control character and a leading dot each become an underscore, so
    // "../up" turns into "_._up": the second dot is no longer leading and stays. The two cars
    // numbered 7 are kept apart by the id at the end of the name.
    const char *cars[] = {"../up", "a\\b", ".hidden", "7#1?%", "x\x01y", "7", "7"};
    std::int32_t tx = 1;
    for (const char *car : cars) {
        race.m_officialList.AddTail(Racer(tx, car, "N", "M", "", 2, 2, 0, 0, 0, 0, 0));
        Log(tx, tx, 0, 1, "c");
        ++tx;
    }
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    ASSERT_TRUE(WriteHtmlFullSession(folder + "/s.htm", race));
    EXPECT_EQ(FilesIn(folder),
              (std::set<std::string>{"s.htm", "s-_._up-1.htm", "s-a_b-2.htm", "s-_hidden-3.htm",
                                     "s-7#1?%-4.htm", "s-x_y-5.htm", "s-7-6.htm", "s-7-7.htm"}));
    const std::string page = ReadFileBytes(folder + "/s.htm");
    // The characters #, ? and % are allowed in the file name but have a meaning in a link, so the
    // link writes them as %23, %3F and %25. The text shown keeps the car number as it was entered.
    EXPECT_NE(page.find("<a href=\"s-7%231%3F%25-4.htm\">7#1?%</a>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"s-_._up-1.htm\">../up</a>"), std::string::npos);
}

TEST_F(HtmlExportTest, RowRules)
{
    FillSession();
    // The place page numbers by the place in the standings, so a racer without a valid
    // crossing leaves a gap; the official pages number their rows.
    race.m_racers.RemoveAll();
    // The standings are rebuilt with 104 first and 101, car 7, second. With 104 left out, car 7
    // keeps place 2 and no row has the number 1.
    for (std::int32_t tx : {104, 101})
        race.m_racers.AddTail(race.m_officialList[tx == 104 ? 2 : 1]);
    EXPECT_NE(Page(HtmlResultsKind::Place).find("<tr>\n<td>2</td>\n<td>7</td>"), std::string::npos);
    EXPECT_EQ(Page(HtmlResultsKind::Place).find("<td>1</td>"), std::string::npos);

    // Qualifying: the qualifying order, a Fast Time column and its title and headings.
    race.m_bQualify = 1;
    race.m_bSortByMisc = 1;
    // The qualifying page takes its order from m_sortedRacers, which holds only car 7 here, so
    // that car now gets place 1.
    race.m_sortedRacers.Add(race.m_officialList[1]);
    const std::string place = Page(HtmlResultsKind::Place);
    EXPECT_NE(place.find("<title>Qualify</title>"), std::string::npos);
    // The sort option is on, yet the place page leaves it out of its heading; the final results
    // page below does name it.
    EXPECT_NE(place.find("<b>QUALIFY Results</b><BR>\n"), std::string::npos) << "never sorted";
    EXPECT_NE(place.find("<td><b>Fast Time</b></td>\n</tr>"), std::string::npos);
    EXPECT_NE(place.find("<td>1</td>\n<td>7</td>\n<td>Ann &amp; Co Smith, Jr</td>\n<td>38.000</td>\n</tr>"),
              std::string::npos);
    const std::string final = Page(HtmlResultsKind::FinalResults);
    EXPECT_NE(final.find("<b>QUALIFY Results - Sorted by Misc</b><BR>\n"), std::string::npos);
    // A value that is absent is written as a cell with a single space, not as an empty cell.
    EXPECT_NE(final.find("<td>39.000</td>\n<td> </td>"), std::string::npos);

    // No class, no date, no notes, no finish yet.
    race.m_raceDate = RaceDateTime();
    race.m_strHtmlNotes.clear();
    race.m_finishTime = 0.0;
    EXPECT_NE(Page(HtmlResultsKind::Place).find("Elapsed from Green: ---<BR>\nDate: N\\A<BR>Time: N\\A<BR><BR><BR><b>"),
              std::string::npos);
}

TEST_F(HtmlExportTest, CountFirstCrossShowsTheCrossingsOwnLapNumbers)
{
    FillSession();
    race.m_bCountFirstCross = 1;
    std::lock_guard lock(race.Mutex());
    // The bold 1 is followed by lap 2, so the lap shown is the crossing's own and not a recount
    // from 1. This page ends its lines in CR LF while the results pages use LF alone, and the
    // search text has to match that.
    const std::string page = BuildHtmlLapTimesPage(race, race.m_racers[1], true);
    EXPECT_NE(page.find("<td><b>1</b></td>\r\n<td>2</td>\r\n<td>40.000</td>"), std::string::npos);
}

TEST_F(HtmlExportTest, CommandAsksForNotesThenTheFileAndRemembersTheFolder)
{
    FillSession();
    m_page.resultsName = "Heat 1";
    const std::string chosen = m_dir.File("web");
    MakeFolder(chosen);
    m_choosers.Choose({chosen + "/heat.htm"});
    ASSERT_TRUE(m_commands.ExportHtmlPlace());
    EXPECT_EQ(m_page.notesRuns, 1);
    const FileChooserRequest request = m_choosers.Requests().at(0);
    // With no folder remembered yet, the chooser opens in the HTML folder under the working
    // folder, with the results name as the suggested file.
    EXPECT_EQ(request.initialPath, g_WorkingDir + "/HTML/Heat 1");
    EXPECT_EQ(request.filter, "Results Files (*.htm)|*.htm||");
    EXPECT_EQ(request.defaultExt, "htm");
    // The chooser is not asked to confirm overwriting an existing file.
    EXPECT_EQ(request.flags & FC_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(Stored("SaveHTMLPath"), chosen);
    EXPECT_EQ(ReadFileBytes(chosen + "/heat.htm"), Golden("place.htm"));

    // The full session names its pages after the file chosen.
    m_choosers.Choose({chosen + "/Heat 1.htm"});
    ASSERT_TRUE(m_commands.ExportHtmlFullSession());
    // The second command starts in the folder the first one stored, even though it exports another
    // kind of page.
    EXPECT_EQ(m_choosers.Requests().at(1).initialPath, chosen + "/Heat 1");
    // The extension is taken off before the page names are built: "Heat 1.htm" leads to "Heat
    // 1-7-101.htm".
    EXPECT_TRUE(FileExists(chosen + "/Heat 1-7-101.htm"));
}

TEST_F(HtmlExportTest, CancellingTheNotesOrTheChooserWritesNothing)
{
    FillSession();
    // The notes come first, so refusing them ends the command before a chooser is opened.
    m_page.notesConfirmed = false;
    EXPECT_FALSE(m_commands.ExportHtmlFinalResults());
    EXPECT_TRUE(m_choosers.Requests().empty());

    m_page.notesConfirmed = true;
    m_choosers.Cancel();
    EXPECT_FALSE(m_commands.ExportHtmlFinalResults());
    // A cancelled chooser must not change the remembered folder; only a file that was chosen does.
    EXPECT_EQ(Stored("SaveHTMLPath"), "<missing>");
    EXPECT_EQ(FilesIn(g_WorkingDir + "/HTML"), std::set<std::string>{});
}

TEST_F(HtmlExportTest, SingleRacerNeedsTheRacerOfTheSinglePane)
{
    FillSession();
    // No racer has the id 999. The command stops at this box, before the notes dialog, so that
    // dialog's count stays at 0.
    m_page.selectedTx = 999;
    EXPECT_FALSE(m_commands.ExportHtmlCrossingsSingle());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"No driver selected.  Please select a driver first"});
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MB_OKCANCEL);
    EXPECT_EQ(m_page.notesRuns, 0);

    m_page.selectedTx = 103;
    m_choosers.Cancel();
    EXPECT_FALSE(m_commands.ExportHtmlCrossingsSingle());
    // Without a results name the suggestion uses "XXXX" and "ID"; with one it uses that name and
    // "Car". Cancelling is enough here, as only the suggested path is checked.
    EXPECT_EQ(m_choosers.Requests().at(0).initialPath, g_WorkingDir + "/HTML/Session XXXX - ID - 5_B");
    m_page.resultsName = "Heat 1";
    m_choosers.Cancel();
    m_commands.ExportHtmlCrossingsSingle();
    EXPECT_EQ(m_choosers.Requests().at(1).initialPath, g_WorkingDir + "/HTML/Session Heat 1 - Car 5_B");
}

TEST_F(HtmlExportTest, AFailedPageIsReportedOnceAndEndsTheSet)
{
    FillSession();
    const std::string folder = m_dir.File("set");
    MakeFolder(folder);
    // A folder where the second page would go cannot be replaced by a file.
    MakeFolder(folder + "/s-7-101.htm");
    int pages = 0;
    EXPECT_FALSE(WriteHtmlFullSession(folder + "/s.htm", race, &pages));
    // Of the four pages of a full set only two are counted when the set ends, and the page of 103,
    // which would come later, is not written.
    EXPECT_EQ(pages, 2);
    // One box for the whole set, not one for each page left undone.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The file could not be accessed."});
    EXPECT_FALSE(FileExists(folder + "/s-5_B-103.htm"));
}

} // namespace
