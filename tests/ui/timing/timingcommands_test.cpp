// The Timing page's smaller commands on the real page with the demo decoder: the hide filters,
// the scoreboard window with the sign port closed, Recover in demo mode, the results pane's
// moves and its grouping question, the line-up window, and the print buttons' printouts.

#include "tests/ui/timingfixture.h"

#include "grid/gridctrl.h"
#include "platform/qt/printjob.h"
#include "print/dlgprintnotes.h"
#include "print/pdfprinter.h"
#include "print/resultsprinter.h"
#include "reports/ftp/ftpfeed.h"
#include "engine/backgroundtask.h"
#include "tests/peers/ftpserverpeer.h"
#include "tests/print/pdffile.h"
#include "tests/support/printdialogdriver.h"
#include "tests/ui/livepeers.h"
#include "core/resultsfilecommands.h"
#include "widgets/commandtable.h"
#include "ui/timing/dlglineup.h"
#include "ui/timing/dlgresultsgrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTabBar>

#include <chrono>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Opens the demo page in its constructor, so a test body starts with a live window and clicks the
// page's own buttons. Standings() puts racers into the shared race data, the page's commands
// rearrange them, and Official() or Cell() reads the outcome back from the list or from a grid.
// Message boxes are collected in m_boxes instead of stopping the run. The race data is reached
// through Race() and is put back by hand in the destructor.
class TimingCommands : public TimingPageFixture
{
protected:
    // The page is already open when a test body runs, so settings written in the body reach only
    // what is read later, such as the line-up window's column widths.
    TimingCommands() { Open(); }
    // Runs before the base fixture's destructor, so the lists are emptied under the race data's
    // mutex. Only what is named here is put back; a test that switches some other flag has to
    // switch it back itself.
    ~TimingCommands() override
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_crossings.clear();
        race.m_racers.RemoveAll();
        race.m_officialList.RemoveAll();
        race.m_bUseRaceResultsForLineup = 0;
        race.m_bSortByMisc = 0;
    }

    // Fills the fields these tests look at and leaves the rest of the record at its defaults. One
    // valid crossing is set for each racer, whatever the lap count passed in.
    static RacerRecord Racer(std::int32_t tx, const std::string &car, std::uint32_t laps,
                             const std::string &misc = "")
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = car;
        racer.m_laps = laps;
        racer.m_misc = misc;
        racer.m_validCrossings = 1;
        return racer;
    }

    // The official list and the standings alike.
    void Standings(const std::vector<RacerRecord> &racers)
    {
        CRaceData &race = Race();
        // One lock spans both lists, so a thread that takes the same mutex finds either the old
        // standings in both or the new ones in both.
        std::lock_guard lock(race.Mutex());
        race.m_racers.RemoveAll();
        race.m_officialList.RemoveAll();
        // AddTail keeps the order of the argument, so the first racer given is the leader:
        // Racer(1, "1", 5) listed first becomes entry 0 of both lists.
        for (const RacerRecord &racer : racers) {
            race.m_racers.AddTail(racer);
            race.m_officialList.AddTail(racer);
        }
    }

    // Copies the transponder ids out under the lock, so a test can compare the order with an Ids
    // literal after the mutex is free again.
    std::vector<std::int32_t> Official()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        std::vector<std::int32_t> order;
        for (const RacerRecord &racer : race.m_officialList)
            order.push_back(racer.m_txId);
        return order;
    }

    // Row 0 is the heading in the grids read here, so the first racer's values are in row 1.
    static std::string Cell(CGridCtrl &grid, int row, int col)
    {
        return grid.GetItemText(row, col).toStdString();
    }

};

using Ids = std::vector<std::int32_t>;

} // namespace

// Hidden rows are not removed from the grid but get height 0, so row numbers stay the same and row
// heights tell what is hidden. Crossings 0, 1 and 2 stand in rows 1, 2 and 3 below the heading.
TEST_F(TimingCommands, HideDeletedHidesTheRowsOfDeletedCrossingsAndIsStored)
{
    CRaceData &race = Race();
    {
        // The lock ends with this block, so the mutex is free again when the clicks below run the
        // page's code.
        std::lock_guard lock(race.Mutex());
        for (int i = 0; i < 3; ++i) {
            CrossingRecord crossing;
            crossing.m_txId = 1001 + i;
            crossing.m_time = (i + 1) * 1000;
            crossing.m_bMinPowerOk = 1;
            crossing.m_bMinTimeOk = 1;
            // Only the crossing with i == 1 is deleted, transponder 1002, which the grid shows in
            // row 2.
            crossing.m_bDeleted = i == 1 ? 1 : 0;
            race.m_crossings.push_back(crossing);
        }
        // The third crossing fails the power test but is not deleted. Row 3 therefore answers to
        // HideFiltered alone and tells the two filters apart.
        race.m_crossings[2].m_bMinPowerOk = 0;
    }
    CGridCtrl &grid = *page->AllPane().Grid();
    // The heading's height serves as the measure of a visible row. It must be above 0, or a shown
    // row could not be told from a hidden one.
    const int height = grid.GetRowHeight(0);
    ASSERT_GT(height, 0);

    page->Clocks().HideDeleted()->click();
    EXPECT_EQ(g_HideDeleted, 1u);
    EXPECT_EQ(StoredNumber("Miscl", "HideDeleted"), 1);
    EXPECT_EQ(grid.GetRowHeight(1), height);
    EXPECT_EQ(grid.GetRowHeight(2), 0);
    EXPECT_EQ(grid.GetRowHeight(3), height) << "a filtered crossing stays while only deleted ones hide";

    // Both filters are on now, so rows 2 and 3 are hidden together.
    page->Clocks().HideFiltered()->click();
    EXPECT_EQ(StoredNumber("Miscl", "HideFiltered"), 1);
    EXPECT_EQ(grid.GetRowHeight(3), 0);

    // A second click on each box switches its filter off, and the hidden rows get their full
    // height back.
    page->Clocks().HideDeleted()->click();
    page->Clocks().HideFiltered()->click();
    EXPECT_EQ(StoredNumber("Miscl", "HideDeleted"), 0);
    EXPECT_EQ(grid.GetRowHeight(2), height);
    EXPECT_EQ(grid.GetRowHeight(3), height);
}

// Two kinds of check box: Lap Countdown writes its state to the store at each click, while the
// other two change a flag in the race data and write nothing.
TEST_F(TimingCommands, TheDisplayCheckBoxesAndWhatTheyKeep)
{
    CRaceData &race = Race();
    page->Clocks().LapCountdown()->click();
    EXPECT_EQ(g_LapCountdown, 1u);
    EXPECT_EQ(StoredNumber("Miscl", "LapCountdown"), 1);
    page->Clocks().LapCountdown()->click();
    EXPECT_EQ(StoredNumber("Miscl", "LapCountdown"), 0);

    // Scroll Lock and RMon - Practice last for the run only.
    page->Clocks().ScrollLock()->click();
    EXPECT_EQ(race.m_bScrollLock, 1);
    page->Clocks().RMonPractice()->click();
    EXPECT_EQ(race.m_bRMonPractice, 1);
    // StoredNumber gives -1 for an entry that is not in the store, which is different from a
    // stored 0.
    EXPECT_EQ(StoredNumber("Miscl", "ScrollLock"), -1);
    EXPECT_EQ(StoredNumber("Miscl", "RMonPractice"), -1);
    // The destructor does not reset these two flags, so the second clicks are also what leaves
    // them at 0 in the race data.
    page->Clocks().ScrollLock()->click();
    page->Clocks().RMonPractice()->click();
    EXPECT_EQ(race.m_bScrollLock, 0);
    EXPECT_EQ(race.m_bRMonPractice, 0);
}

// With the port closed, the click ends in one message box and no window. The button has to come
// back up as well, or it would claim a scoreboard that is not there.
TEST_F(TimingCommands, TheScoreboardWindowNeedsAnOpenSignPort)
{
    ASSERT_FALSE(Sign().IsOpen());
    QPushButton *scoreboard = page->Clocks().Scoreboard();
    scoreboard->click();
    EXPECT_FALSE(scoreboard->isChecked());
    EXPECT_EQ(page->SignWindow(), nullptr);
    // An assertion rather than an expectation, because the lines below index entry 0 of the list.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Sign not set up");
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MB_OK);
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONNONE);
}

TEST_F(TimingCommands, RecoverInDemoModeShowsNothing)
{
    ASSERT_EQ(g_DemoMode, 1u);
    bool dialogShown = false;
    // Set up before the command runs. A modal dialog would hold the test in its own event loop, so
    // one that did appear is noted and rejected at once.
    ModalDialogAnswer answer([&dialogShown](QDialog &dialog) {
        dialogShown = true;
        dialog.reject();
    });
    // Calls the command's function directly. The greyed menu item would not let a click through,
    // so this checks that the command itself also does nothing in demo mode.
    window->MenuCommands().Row(ID_FILE_RECOVER)->run();
    // Gives a dialog or box that was only queued in the event loop time to appear before its
    // absence is checked.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(m_boxes.Texts().empty());
    // The menu item is greyed while the demo decoder runs.
    window->MenuCommands().Refresh();
    EXPECT_FALSE(window->MenuCommands().Action(ID_FILE_RECOVER)->isEnabled());
}

// The up button and the grouping both reorder the official list, not just the grid's rows.
// Grouping throws the manual moves away, which is why it asks first.
TEST_F(TimingCommands, TheResultsPaneMovesAndAsksBeforeGroupingByMisc)
{
    Standings({Racer(1, "1", 5), Racer(2, "2", 5, "Pro"), Racer(3, "3", 4, "Am")});
    // Called after Standings(), since the pane's rows come from the list: three racers give 13
    // rows.
    page->SetupResultsPane();
    CDlgResultsGrid &pane = page->ResultsPane();
    CGridCtrl &grid = *pane.Grid();
    EXPECT_EQ(grid.GetRowCount(), 3 + 10) << "the list's entries and ten more";

    // Selects row 2 across columns 0 to 4, which is racer 2, the second in the list.
    grid.SetSelectedRange(CellRange(2, 0, 2, 4), true);
    pane.Button(CDlgResultsGrid::kUpId)->click();
    // Racers 1 and 2 have changed places, and the selection has gone with racer 2 to row 1. A
    // further press therefore acts on the same racer and finds no row above.
    EXPECT_EQ(Official(), (Ids{2, 1, 3}));
    EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), 1);
    pane.Button(CDlgResultsGrid::kUpId)->click();
    EXPECT_EQ(Official(), (Ids{2, 1, 3})) << "row 1 cannot move up";

    // No: the moves stay, and so does the check box.
    auto *sortByMisc = static_cast<QCheckBox *>(pane.Button(CDlgResultsGrid::kSortByMiscId));
    // The answer has to be in place before the click, because the question is asked and answered
    // inside it.
    m_boxes.Answer(IDNO);
    sortByMisc->click();
    // Qt ticks a check box before its click handler runs, so after a No the page must untick it
    // for the box to agree with m_bSortByMisc.
    EXPECT_FALSE(sortByMisc->isChecked());
    EXPECT_EQ(Official(), (Ids{2, 1, 3}));
    EXPECT_EQ(Race().m_bSortByMisc, 0);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "This will undo your modifications.  Continue?");

    // Yes: grouped by misc, the racers without one last.
    m_boxes.Answer(IDYES);
    sortByMisc->click();
    EXPECT_TRUE(sortByMisc->isChecked());
    // "Am" comes before "Pro", and racer 1 without a misc text goes last. Racer 3 leads here
    // although it has a lap less than the other two, so the misc text outranks the laps.
    EXPECT_EQ(Official(), (Ids{3, 2, 1}));
    EXPECT_EQ(Race().m_bSortByMisc, 1);
    EXPECT_EQ(Cell(grid, 1, 4), "Am");
}

TEST_F(TimingCommands, TheLineUpWindowMovesItsOwnOrderAndKeepsItsPlace)
{
    // Set before the window is first shown, so that its order is taken from the standings given
    // below.
    Race().m_bUseRaceResultsForLineup = 1;
    Standings({Racer(1, "7", 5), Racer(2, "", 5), Racer(3, "9", 4)});
    page->ShowLineupWindow(true);
    CDlgLineup *lineup = page->LineupWindow();
    ASSERT_NE(lineup, nullptr);
    EXPECT_TRUE(lineup->isVisible());
    CGridCtrl &original = *lineup->OriginalGrid();
    CGridCtrl &modified = *lineup->ModifiedGrid();
    // One heading row and three racers.
    ASSERT_EQ(modified.GetRowCount(), 4);
    EXPECT_EQ(Cell(modified, 0, 1), "No.      ");
    // Racer 2 has an empty car number, so the cell falls back to the transponder id.
    EXPECT_EQ(Cell(modified, 2, 1), "ID=2");
    // The laps are shown against the leader's: 4 laps against 5 gives "-1 Laps".
    EXPECT_EQ(Cell(modified, 3, 3), "-1 Laps");

    modified.SetSelectedRange(CellRange(3, 0, 3, 1), true);
    // The buttons are found by object name, "id" followed by the control's number. Top takes the
    // selected row 3 to row 1, renumbers column 0 and moves the selection along, while the
    // computed grid beside it is untouched.
    lineup->findChild<QPushButton *>(QStringLiteral("id%1").arg(CDlgLineup::kTopId))->click();
    EXPECT_EQ(Cell(modified, 1, 1), "9");
    EXPECT_EQ(Cell(modified, 1, 0), "1");
    EXPECT_EQ(modified.GetSelectedCellRange().GetMinRow(), 1);
    EXPECT_EQ(Cell(original, 1, 1), "7") << "the computed order stays";

    // Reset brings the computed order back, so car 7 leads the modified grid again.
    lineup->findChild<QPushButton *>(QStringLiteral("id%1").arg(CDlgLineup::kResetId))->click();
    EXPECT_EQ(Cell(modified, 1, 1), "7");

    // OK hides it and keeps its rectangle; LINEUP shows it again without computing it anew.
    lineup->setGeometry(120, 130, 500, 300);
    // "id1" is the OK button. It hides the window without destroying it, so the pointer in lineup
    // stays usable below.
    lineup->findChild<QPushButton *>(QStringLiteral("id1"))->click();
    EXPECT_FALSE(lineup->isVisible());
    EXPECT_EQ(StoredNumber("LineupWndSize", "Left"), 120);
    // The race data now holds just car 9. Row 1 still showing car 7 after the next LINEUP proves
    // that the order was not computed again.
    Standings({Racer(3, "9", 6)});
    page->ShownSession().Commands().Lineup();
    EXPECT_TRUE(lineup->isVisible());
    EXPECT_EQ(page->LineupWindow(), lineup);
    EXPECT_EQ(Cell(modified, 1, 1), "7");
}

// Drives the whole path of a printout: tab, button caption, options dialog, printer setup, the job
// in the background, and the message at its end.
TEST_F(TimingCommands, ResultsPrintFromTheAllButtonOnTheResultsTab)
{
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_strClass = "Pro";
    }
    Standings({Racer(1, "17", 5), Racer(2, "28", 4)});
    page->SetupResultsPane();
    const std::string pdf = m_dir.File("results.pdf");
    // Stands in for the printer setup: it points the printer at the PDF file, and returning true
    // lets the printing go ahead. The lambda holds references to locals of this test, so the
    // previous hook must be put back before the test ends.
    const auto previous = CResultsPrinter::SetPrintSetupHook([&](QPrinter &printer) {
        SetUpPdfPrinter(printer, pdf);
        return true;
    });
    // The Results tab is disabled when the page opens, and a mouse click on a disabled tab would
    // not select it.
    page->EnablePaneTab(CDlgResultsGrid::kPaneTab, true);
    QTabBar *tabs = page->PaneTabs().TabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CDlgResultsGrid::kPaneTab).center());
    Pump();
    EXPECT_EQ(page->Button(CDlgTiming::kPrintAllId)->text(), QStringLiteral("RESULTS"));
    // Waits for the print options, which are shown from inside the button's click. The cast holds
    // because that is the dialog this button opens first.
    ModalDialogAnswer answer([](QDialog &dialog) {
        auto &notes = static_cast<CDlgPrintNotes &>(dialog);
        EXPECT_FALSE(notes.m_gridFormat->isChecked());
        dialog.accept();
    });
    QTest::mouseClick(page->Button(CDlgTiming::kPrintAllId), Qt::LeftButton);
    CResultsPrinter::SetPrintSetupHook(previous);
    EXPECT_TRUE(answer.Answered());
    // The printout is written apart; the operator is told once the file has it.
    WaitForPrintJobs();
    // Waiting for the job is not enough: the event loop has to run once more before the message
    // box reaches m_boxes.
    Pump();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The printout is in " + pdf + "."});
    const std::string text = ReadPdf(pdf).AllText();
    EXPECT_NE(text.find("17"), std::string::npos) << text;
    EXPECT_NE(text.find("28"), std::string::npos) << text;
    // The unticked "Grid Format" box is stored as 0, under an entry separate from the place grid's
    // PrintWysiwyg1.
    EXPECT_EQ(StoredNumber("Miscl", "PrintWysiwyg2"), 0);

    // The same button serves the three tabs, and its caption follows the shown one: SINGLE for tab
    // 1, ALL for tab 0.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(page->Button(CDlgTiming::kPrintAllId)->text(), QStringLiteral("SINGLE"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(page->Button(CDlgTiming::kPrintAllId)->text(), QStringLiteral("ALL"));
}

// A desk without a printer: the printouts in the grids' own format ("Grid Format" ticked once
// and kept for the rest of the day) and the line-up window's Print reach the PDF file the print
// dialog offers in place of a printer.
TEST_F(TimingCommands, GridFormatPrintoutsAndTheLineUpReachTheDialogsPdfFile)
{
    Standings({Racer(1, "17", 5), Racer(2, "28", 4)});
    page->ResizePlaceGridRows();
    page->SetupResultsPane();
    page->EnablePaneTab(CDlgResultsGrid::kPaneTab, true);
    // Numbers the files, grid1.pdf, grid2.pdf and so on, so a printout is never checked against
    // the pages of an earlier one.
    int printouts = 0;
    // The button pressed, the print options answered, the file chosen in the print dialog.
    const auto print = [&](QAbstractButton *button, bool tickGridFormat) {
        const std::string path = m_dir.File("grid" + std::to_string(++printouts) + ".pdf");
        // The box is clicked only when asked, but it must be ticked in both cases. A call with
        // false thus proves that the earlier tick was kept.
        ModalDialogAnswer notes([tickGridFormat](QDialog &dialog) {
            auto &options = static_cast<CDlgPrintNotes &>(dialog);
            if (tickGridFormat)
                options.m_gridFormat->click();
            EXPECT_TRUE(options.m_gridFormat->isChecked());
            dialog.accept();
        });
        // Both answers are armed before the click, since the options dialog and the print dialog
        // open one after the other within it.
        PrintDialogAnswer printer(path);
        // Messages pile up over the whole test, so the count before the click marks where this
        // printout's own message begins.
        const std::size_t toldBefore = m_boxes.Texts().size();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(printer.OfferedAFile()) << "printout " << printouts;
        // The pages are written apart; the operator is told once the file has them.
        WaitForPrintJobs();
        Pump();
        const std::vector<std::string> told = m_boxes.Texts();
        EXPECT_EQ(std::vector<std::string>(told.begin() + std::ptrdiff_t(toldBefore), told.end()),
                  std::vector<std::string>{"The printout is in " + path + "."});
        return ReadPdf(path);
    };

    // The first pass ticks "Grid Format", and the second finds it still ticked.
    for (const bool first : {true, false}) {
        const PdfFile place = print(page->Button(CDlgTiming::kPrintPlaceId), first);
        EXPECT_EQ(place.title, "Session - xxxx - Place");
        EXPECT_NE(place.AllText().find("Place - xxxx (Elapsed Time: "), std::string::npos) << place.AllText();
    }
    EXPECT_EQ(StoredNumber("Miscl", "PrintWysiwyg1"), 1);

    QTabBar *tabs = page->PaneTabs().TabBar();
    // The Single pane prints the selected racer, so one must be chosen before tab 1 is printed;
    // otherwise the button ends in "No Entry Selected".
    page->SinglePane().m_selectedTx = 1;
    for (const int tab : {0, 1, 2}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        Pump();
        // Ticks the box on tab 0 and leaves it alone on tabs 1 and 2, so the three panes share one
        // kept option. It is not the place grid's: a click on a box already ticked above would
        // have cleared it.
        const PdfFile pane = print(page->Button(CDlgTiming::kPrintAllId), tab == 0);
        // Tab 2 is known by car number 28, and the All and Single panes by their "Index" heading.
        EXPECT_NE(pane.AllText().find(tab == 2 ? "28" : "Index"), std::string::npos) << "tab " << tab;
    }

    page->ShowLineupWindow(true);
    const std::string lineup = m_dir.File("lineup.pdf");
    PrintDialogAnswer printer(lineup);
    // The line-up's Print goes straight to the print dialog. No options dialog comes first, so
    // none is answered here.
    page->LineupWindow()->findChild<QAbstractButton *>("id1185")->click();
    EXPECT_TRUE(printer.OfferedAFile());
    WaitForPrintJobs();
    Pump();
    const std::vector<std::string> told = m_boxes.Texts();
    // back() on an empty vector is undefined, so the test stops here if no message came.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "The printout is in " + lineup + ".");
    const PdfFile printed = ReadPdf(lineup);
    EXPECT_NE(printed.AllText().find("Lineup"), std::string::npos) << printed.AllText();
    EXPECT_NE(printed.AllText().find("Pos"), std::string::npos);
}

TEST_F(TimingCommands, PrintingTheSingleTabWithoutARacerSaysSo)
{
    QTabBar *tabs = page->PaneTabs().TabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(page->PaneTabs().GetCurSel(), 1);
    bool printed = false;
    // Returning false would call the printing off, but the hook should not be reached at all; the
    // flag shows whether it was. It refers to a local, so the previous hook is put back right
    // after the click.
    const auto previous = CResultsPrinter::SetPrintSetupHook([&printed](QPrinter &) {
        printed = true;
        return false;
    });
    ModalDialogAnswer answer([](QDialog &dialog) { dialog.accept(); });
    QTest::mouseClick(page->Button(CDlgTiming::kPrintAllId), Qt::LeftButton);
    CResultsPrinter::SetPrintSetupHook(previous);
    // The options dialog does come up and is accepted. The missing racer is noticed after it and
    // before the printer is set up.
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(printed);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "No Entry Selected");
}

TEST_F(TimingCommands, TheLineUpWindowRestoresOnlyTwoColumnWidths)
{
    // Four widths are stored, 41 to 44, but just the first two may reach the grid. This can be
    // written with the page open because the line-up window is not built until ShowLineupWindow.
    WriteSettingDword(kSettingsRoot, "LineupGrid2", "NCols", 4);
    for (int col = 0; col < 4; ++col)
        WriteSettingDword(kSettingsRoot, "LineupGrid2", "Col" + std::to_string(col),
                          static_cast<std::uint32_t>(41 + col));
    page->ShowLineupWindow(false);
    CGridCtrl &modified = *page->LineupWindow()->ModifiedGrid();
    EXPECT_EQ(modified.GetColumnWidth(0), 41);
    EXPECT_EQ(modified.GetColumnWidth(1), 42);
    EXPECT_NE(modified.GetColumnWidth(2), 43);
    EXPECT_NE(modified.GetColumnWidth(3), 44);
}

// A day of cautions: the line-up window, shown at each and hidden when the race goes green,
// comes back at the size it was left with, its columns too, and so after a restart.
TEST_F(TimingCommands, TheLineUpWindowKeepsItsSizeThroughADayOfCautions)
{
    // Reads four stored widths, two columns for each of the two grids, in a fixed order so that
    // two readings can be compared as vectors.
    const auto widths = [this] {
        std::vector<int> stored;
        for (const char *grid : {"LineupGrid", "LineupGrid2"})
            for (const char *col : {"Col0", "Col1"})
                stored.push_back(StoredNumber(grid, col));
        return stored;
    };
    std::optional<QRect> first;
    std::vector<int> firstWidths;
    // Two runs of the program with five cautions in each: the first caution of the first run sets
    // the measure, and the other nine are compared with it.
    for (int start = 0; start < 2; ++start) {
        Key(Qt::Key_F2);
        // The demo decoder has to bring three racers in first, so the line-up has something to
        // show.
        ASSERT_TRUE(WaitForRacers(3));
        for (int caution = 0; caution < 5; ++caution) {
            Key(Qt::Key_F3);
            CDlgLineup *lineup = page->LineupWindow();
            ASSERT_TRUE(lineup && lineup->isVisible());
            // Taken while the window is still visible. The widths are read after it is hidden.
            const QRect shown = lineup->geometry();
            Key(Qt::Key_F2);
            ASSERT_FALSE(lineup->isVisible());
            if (!first) {
                first = shown;
                firstWidths = widths();
                continue;
            }
            // Compares the size alone; the window's position on the screen is not part of the
            // check.
            EXPECT_EQ(shown.size(), first->size()) << "start " << start << ", caution " << caution;
            EXPECT_EQ(widths(), firstWidths) << "start " << start << ", caution " << caution;
        }
        Key(Qt::Key_F7);
        // The old window must be gone before Open() builds the next one, which then starts from
        // the stored settings. The last pass opens one too, so the fixture ends with a page as it
        // began.
        window->close();
        window.reset();
        Open();
    }
}

TEST_F(TimingCommands, TheLineUpWindowKeepsAClosedColumnClosed)
{
    WriteSettingDword(kSettingsRoot, "LineupGrid", "NCols", 2);
    // A width of 0 is a column the user has closed, and it must come back as 0. The place grid
    // treats a stored 0 differently and takes it as 1.
    WriteSettingDword(kSettingsRoot, "LineupGrid", "Col0", 0);
    WriteSettingDword(kSettingsRoot, "LineupGrid", "Col1", 50);
    page->ShowLineupWindow(false);
    CGridCtrl &original = *page->LineupWindow()->OriginalGrid();
    EXPECT_EQ(original.GetColumnWidth(0), 0);
    EXPECT_EQ(original.GetColumnWidth(1), 50);
}

TEST_F(TimingCommands, RefreshNetworkRebuildsTheDisplayListAndRewritesTheLiveFile)
{
    const std::string web = m_dir.File("web");
    MakeFolder(web);
    // Both the folder and the export switch are set before the command, as the live file goes into
    // that folder.
    Option::SaveWebPath.Set(web);
    Option::ExportXML.Set(1);
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_strClass = "Heat 4";
        // Emptied first, so the two entries counted later can only come from the refresh.
        race.m_displayList.RemoveAll();
    }
    // Standings() takes the mutex itself, so it is called after the block above has released it.
    Standings({Racer(1, "17", 5), Racer(2, "28", 4)});
    page->ShownSession().Commands().RefreshNetwork();
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        EXPECT_EQ(race.m_displayList.GetCount(), 2u);
    }
    // The file is written off the window's thread.
    ASSERT_TRUE(window->Outputs().WaitForLiveRaceData(std::chrono::seconds(10)));
    const std::string live = ReadFileBytes(web + "/racedata.xml");
    EXPECT_NE(live.find("Heat 4"), std::string::npos) << live;
    EXPECT_TRUE(page->FtpFeed().IsFtpUploadPending()) << "the feed owes the new race data";
}

namespace {

// The page's FTP feed against a real FTP server on 127.0.0.1, uploading every second.
class TimingFtpFeed : public TimingCommands
{
protected:
    // The base constructor has opened the page by now, and m_server, being a member, is running
    // before this body starts. The options and the port are set first and the timer is started
    // last, so its ticks go to this server at the one-second interval.
    TimingFtpFeed()
    {
        mkdir(m_server.RootFile("live").c_str(), 0755);
        Option::FtpXmlServer.Set("127.0.0.1");
        Option::FtpXmlUsername.Set("timer");
        Option::FtpXmlPassword.Set("pit lane");
        Option::FtpXmlPath.Set("/live");
        Option::FtpXmlUpdateInterval.Set(1);
        Option::EnableFtp.Set(1);
        page->FtpFeed().SetServerPort(m_server.Port());
        page->StartFtpTimer();
    }

    // Lets the page's timers run until the server has taken that many uploads, or the patience is out.
    bool WaitForUploads(int count)
    {
        // A steady clock is not moved by changes of the system time, so the wait cannot be cut
        // short or stretched by them.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (m_server.Count("EVENT RECEIVED") >= count)
                return true;
            // The page's timers fire only while events are handled, so a plain sleep here would
            // hold back the very uploads being waited for.
            PumpFor(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The one account matches the user name and password set in the options above.
    FtpServerPeer m_server{{.users = {{"timer", "pit lane"}}}};
};

} // namespace

TEST_F(TimingFtpFeed, RefreshNetworkOnTheResultsPaneSendsTheRaceDataOnce)
{
    ASSERT_TRUE(m_server.Running());
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_strClass = "Junior";
    }
    Standings({Racer(1, "17", 5)});
    page->SetupResultsPane();
    // No session is timed: the ticks send nothing until one upload is owed.
    PumpFor(std::chrono::milliseconds(1300));
    // 1300 ms covers at least one tick of the one-second timer, so a zero here means a tick passed
    // and sent nothing.
    EXPECT_EQ(m_server.Count("EVENT RECEIVED"), 0);

    page->ResultsPane().Button(CDlgResultsGrid::kRefreshNetworkId)->click();
    ASSERT_TRUE(WaitForUploads(1));
    EXPECT_NE(ReadFileBytes(m_server.RootFile("live/racedata.xml")).find("Junior"), std::string::npos);
    // Another tick passes after the upload. The count staying at 1 shows that the debt is cleared
    // once it is paid.
    PumpFor(std::chrono::milliseconds(1300));
    EXPECT_EQ(m_server.Count("EVENT RECEIVED"), 1) << "only the one owed";
}

namespace {

// The line-up window with a viewer and an RMonitor client connected to the page.
class LineupNetwork : public TimingPageFixture
{
protected:
    // The peers' settings have to be stored before the page opens and reads them, and connecting
    // needs the open window. That order rules out TimingCommands as the base, since its
    // constructor opens the page at once.
    LineupNetwork()
    {
        m_peers.WriteSettings();
        Open();
        m_peers.Connect(*window);
    }
    // Empties the display list as well, because Update Network fills it.
    ~LineupNetwork() override
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_racers.RemoveAll();
        race.m_displayList.RemoveAll();
        race.m_bUseRaceResultsForLineup = 0;
    }

    LivePeers m_peers{14};
};

} // namespace

// Follows one changed order to the places it must reach: the viewer, the display list and the
// RMonitor client.
TEST_F(LineupNetwork, UpdateNetworkSendsTheDirectorsOrder)
{
    CRaceData &race = Race();
    race.m_bUseRaceResultsForLineup = 1;
    {
        std::lock_guard lock(race.Mutex());
        // Transponders 501 to 503 get the car numbers 1 to 3, and equal laps leave them in list
        // order.
        for (std::int32_t tx : {501, 502, 503}) {
            RacerRecord racer;
            racer.m_txId = tx;
            racer.m_carNo = std::to_string(tx - 500);
            racer.m_laps = 3;
            race.m_racers.AddTail(racer);
        }
    }
    page->ShowLineupWindow(true);
    CDlgLineup *lineup = page->LineupWindow();
    ASSERT_NE(lineup, nullptr);
    lineup->ModifiedGrid()->SetSelectedRange(CellRange(3, 0, 3, 1), true);
    // Moves row 3, transponder 503, to the front, so the order to be sent is 503, 501, 502.
    lineup->OnTop();
    // Discards what the peers got while connecting and opening, so the lines counted below belong
    // to the update.
    m_peers.viewer.ReadAvailable();
    m_peers.rmonitor.ReadFor(std::chrono::milliseconds(50));

    lineup->findChild<QPushButton *>(QStringLiteral("id%1").arg(CDlgLineup::kUpdateNetworkId))->click();
    std::vector<ViewerMessage> lines;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    // The lines may arrive in several pieces, so messages are gathered until there are three racer
    // lines or the time is up. Messages of other kinds are dropped.
    while (lines.size() < 3 && std::chrono::steady_clock::now() < end) {
        PumpFor(std::chrono::milliseconds(10));
        for (ViewerMessage &message : m_peers.viewer.ReadAvailable())
            if (message.id == kViewerRacerLine)
                lines.push_back(std::move(message));
    }
    ASSERT_EQ(lines.size(), 3u);
    const std::int32_t order[] = {503, 501, 502};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].elements.size(), 16u);
        // Element 0 is the place counted from 1 and element 4 the transponder: the first line must
        // hold 1 and 503.
        EXPECT_EQ(lines[i].elements[0].AsInt(), static_cast<int>(i) + 1);
        EXPECT_EQ(lines[i].elements[4].AsUInt(), static_cast<std::uint32_t>(order[i]));
    }
    {
        std::lock_guard lock(race.Mutex());
        ASSERT_EQ(race.m_displayList.GetCount(), 3u);
        EXPECT_EQ(race.m_displayList[0].m_txId, 503);
    }
    // RMonitor gets the same places, the racers by their transponders ("RMonRegField").
    ASSERT_EQ(g_RMonRegField, 1u);
    // Maps the place to the registration. A later record for the same place replaces the earlier
    // one, and a place that never came reads as an empty string, so the comparison fails without a
    // crash.
    std::map<std::string, std::string> places;
    for (const RMonitorRecord &record : m_peers.rmonitor.ReadFor(std::chrono::milliseconds(300)))
        if (record.tag == "$G")
            places[record.Field(0)] = record.Field(1);
    EXPECT_EQ(places["1"], "503");
    EXPECT_EQ(places["2"], "501");

    // A qualifying session sends nothing.
    race.m_bQualify = 1;
    // Calls the handler itself rather than the button, so the test rests on its own check of the
    // session's kind.
    lineup->OnUpdateNetwork();
    PumpFor(std::chrono::milliseconds(100));
    for (const ViewerMessage &message : m_peers.viewer.ReadAvailable())
        EXPECT_NE(message.id, kViewerRacerLine);
}
