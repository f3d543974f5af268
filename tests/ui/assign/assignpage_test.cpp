// The Assign page in file mode: the list of lists, choosing a list, the grid's edits and what
// reaches the race data and a timed session, its commands and its automatic refresh.

#include "tests/support/modaldriver.h"
#include "tests/ui/assign/assignpagefixture.h"
#include "tests/support/printdialogdriver.h"

#include "ui/dialogs/dlgdeleteassign.h"
#include "ui/dialogs/dlgnewassignment.h"
#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "grid/gridcellnumeric.h"
#include "platform/qt/printjob.h"
#include "widgets/commandtable.h"
#include "widgets/styledlabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <mutex>

namespace {

using Texts = std::vector<std::string>;

// Two rows of seven fields. Grid column 0 holds the row number, so a field sits one column further
// right in the grid: "11" is field 0 and grid column 1, "Lee" is field 2 and grid column 3. The
// tests compare saved files byte for byte, so the empty trailing fields and the line ends matter.
constexpr const char *kHeat = "11,7,Lee,Ann,,,\r\n12,8,Roe,Bo,,,\r\n";

// Lays down three lists before the page opens and offers a timed session on request. The numbers
// in "race 2" and "race 10" are there to tell number-aware sorting from plain text sorting.
class AssignPage : public AssignPageFixture
{
protected:
    AssignPage()
    {
        WriteList("HEAT", kHeat);
        WriteList("race 10", ",,,\r\n");
        WriteList("race 2", ",,,\r\n");
    }

    // The session under way with the saved list as its working list, and racer 11 on track.
    void TimeSession()
    {
        // A list must have been chosen first, because the working list is restored from the saved
        // assignments.
        CRaceData &race = Race();
        {
            // The scope ends the lock after the restore; the flag change and the crossings below
            // run without it.
            std::lock_guard lock(race.Mutex());
            race.RestoreAssignments();
        }
        race.SetFlagState(FlagState::Green);
        // Two passings of transponder 11, 30 seconds apart. The times are given in seconds and
        // scaled to ticks, so 40.0 becomes 40 * g_TicksPerSecond.
        for (double seconds : {10.0, 40.0}) {
            CrossingRecord passing;
            passing.m_txId = 11;
            passing.m_time = static_cast<std::int64_t>(seconds * g_TicksPerSecond);
            passing.m_hits = 100;
            passing.m_power = 100;
            Engine().TakeCrossing(passing);
        }
    }

    // Returns a copy taken under the lock, so a test can go on reading it while the engine's own
    // record changes. The result of the lookup is not checked, so tx should be a racer that
    // TimeSession put on track.
    RacerRecord Standing(std::int32_t tx)
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        race.m_racers.FindRacer(racer, tx);
        return racer;
    }
};

TEST_F(AssignPage, ChoosingAListFillsTheGridTheTitleAndTheParameters)
{
    Open();
    EXPECT_TRUE(Entries().empty()) << "the list is filled when the page is first shown";
    EXPECT_FALSE(page->Grid()->IsEditable());
    // The message is queued, not handled on the spot, so Pump has to run before the list can be
    // read. Other tests call OnPageShown directly and need no Pump.
    PostAppMessage(page->Target(), WM_PAGE_SHOWN, 0, 0);
    Pump();
    // "race 2" comes before "race 10" because the digits compare as numbers; as plain text the
    // order would be the reverse.
    EXPECT_EQ(Entries(), (Texts{"HEAT", "race 2", "race 10"}));
    EXPECT_EQ(page->TitleLabel()->GetText(), "On Track Assign");

    Choose("HEAT");
    EXPECT_EQ(page->TitleLabel()->GetText(), "On Track Assign  - HEAT");
    // Row 0 is the heading, so two racers make three rows.
    ASSERT_EQ(page->Grid()->GetRowCount(), 3);
    EXPECT_EQ(Column(0), (Texts{"1", "2"}));
    EXPECT_EQ(Column(1), (Texts{"11", "12"}));
    EXPECT_EQ(Column(3), (Texts{"Lee", "Roe"}));
    EXPECT_EQ(page->Grid()->GetItemText(0, 6), "Backup Trns ID");
    EXPECT_STREQ(page->Grid()->GetCell(2, 1)->GetClassName(), CGridCellNumeric::ClassName);
    EXPECT_TRUE(page->Grid()->IsEditable());
    EXPECT_EQ(page->ParamEdit(CAssignModel::kLaps)->text(), "10");
    EXPECT_EQ(page->ParamEdit(CAssignModel::kLength)->text(), "402.500");
    EXPECT_EQ(page->ParamEdit(CAssignModel::kDuration)->text(), "15");
    EXPECT_EQ(page->ParamEdit(CAssignModel::kBreakout)->text(), "0.500");
    CRaceData &race = Race();
    // The lap count is atomic and is read without the lock; the class name and the saved
    // assignments below need it.
    EXPECT_EQ(race.m_raceLaps.load(), 10u);
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(race.m_strSavedClass, "HEAT");
    ASSERT_EQ(race.m_savedAssignments.size(), 2u);
    EXPECT_EQ(race.m_savedAssignments[1].m_lastName, "Roe");
}

TEST_F(AssignPage, ATransponderAnotherRowHoldsEmptiesTheEditedCell)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    // 011 is 11, which row 1 holds: the row typed into loses its transponder.
    Edit(2, 1, "011");
    // Transponders compare by value, not by text, so the leading zero does not hide the duplicate.
    // The row that held 11 first keeps it.
    EXPECT_EQ(Column(1), (Texts{"11", ""}));
    EXPECT_EQ(page->Grid()->GetFocusCell().row, 2);
    EXPECT_EQ(page->Grid()->GetFocusCell().col, 1);
    EXPECT_EQ(m_boxes.Texts(), Texts{"Duplicate Tx ID!"});
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        ASSERT_EQ(race.m_savedAssignments.size(), 1u) << "the row drops out of the assignments";
        EXPECT_EQ(race.m_savedAssignments[0].m_txId, 11);
    }
    // The file keeps the row with an empty transponder although the race data leaves it out, so
    // the racer's number and name are not lost with the duplicate.
    EXPECT_EQ(ReadFileBytes(AssignFile("HEAT.CSV")), "11,7,Lee,Ann,,,\r\n,8,Roe,Bo,,,\r\n");
}

TEST_F(AssignPage, ANameEditWhileTimedShowsInTheStandingsAtOnce)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    TimeSession();
    ASSERT_EQ(Standing(11).m_lastName, "Lee");
    // Remembered before the edit, as the yardstick for the laps after the crossings are scored
    // again.
    const std::uint32_t laps = Standing(11).m_countedLaps;
    // Emptied here so that the comparison below sees the calls made by the edit and none from
    // choosing the list or starting the session.
    host.calls.clear();

    Edit(1, 3, "Lane");
    const RacerRecord racer = Standing(11);
    EXPECT_EQ(racer.m_lastName, "Lane");
    // The full name is built again from first and last name, so an edit of either part has to
    // reach it.
    EXPECT_EQ(racer.m_fullName, "Ann Lane");
    EXPECT_EQ(racer.m_countedLaps, laps) << "the crossings scored again to the same laps";
    EXPECT_EQ(host.calls, Texts{"ResendRMonitorHeader"});
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        EXPECT_EQ(race.m_assignments[0].m_lastName, "Lane") << "the working list follows";
    }

    // Choosing the list again while timed resets the transponder check too.
    Choose("race 2");
    Choose("HEAT");
    // Looks for the call among the others, since choosing two lists may record more than this one.
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "ShowTransponderCheck"), host.calls.end());
}

TEST_F(AssignPage, EnterHeadingsAndTheContextMenuWorkOnTheRowsOfTheList)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    CGridCtrl &grid = *page->Grid();

    // Enter in the filled last row adds a numbered row with the focus on its transponder.
    grid.SetFocusCell(2, 3);
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(Cell(3, 0), "3");
    EXPECT_EQ(grid.GetFocusCell().row, 3);
    EXPECT_EQ(grid.GetFocusCell().col, 1);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.GetRowCount(), 4) << "an empty last row adds none";
    // The new row gets a name that sorts before the other two, so the sort below has to move each
    // of the three rows.
    Edit(3, 1, "13");
    Edit(3, 3, "Ash");

    // A click on "Last Name" sorts by it and numbers the rows again from the top.
    GridRect heading;
    ASSERT_TRUE(grid.GetCellRectangle(0, 3, heading));
    // The cell rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the grid widget.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, heading.ToQRect().center());
    EXPECT_EQ(Column(3), (Texts{"Ash", "Lee", "Roe"}));
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
    EXPECT_EQ(Column(1), (Texts{"13", "11", "12"}));

    // Delete Row from the context menu on the rows selected at the right click.
    grid.SetSelectedRange(CellRange(1, 1, 2, 7));
    GridRect cell;
    ASSERT_TRUE(grid.GetCellRectangle(2, 2, cell));
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell.ToQRect().center());
    // The click returns with the menu still open, so the test finds it by its object name and
    // triggers the action itself.
    auto *menu = page->findChild<QMenu *>(QStringLiteral("id165"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "&Delete Row");
    menu->actions()[0]->trigger();
    // Triggering an action from code does not close its menu, so it is closed by hand.
    menu->close();
    Pump();
    EXPECT_EQ(Column(1), Texts{"12"});
    // The deletion is saved at once, with no need to leave the page or choose another list.
    EXPECT_EQ(ReadFileBytes(AssignFile("HEAT.CSV")), "12,8,Roe,Bo,,,\r\n");
}

TEST_F(AssignPage, APasteChangesTheGridUntilTheListIsTakenOver)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    // Copy from the context menu (the main window hands its commands on): the selected cells
    // as tab-separated lines.
    page->Grid()->SetSelectedRange(CellRange(1, 1, 1, 3));
    ASSERT_TRUE(page->OnCommand(CDlgAssign::ID_COPY));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("11\t7\tLee")) << QApplication::clipboard()->text().toStdString();

    // Paste at the cell clicked, in the last row: the grid asks for the rows it needs.
    QApplication::clipboard()->setText(QStringLiteral("21\t9\tKay, Jr\r\n22\t10\tMoe\r\n"));
    page->Grid()->SetFocusCell(2, 1);
    page->Grid()->SetSelectedRange(CellRange(2, 1, 2, 1));
    ASSERT_TRUE(page->OnCommand(CDlgAssign::ID_PASTE));
    Pump();
    // A row is asked for before each text of the last row; the one after the filled row stays
    // empty, as after Enter there.
    EXPECT_EQ(Column(1), (Texts{"11", "21", "22", ""}));
    EXPECT_EQ(Column(3), (Texts{"Lee", "Kay  Jr", "Moe", ""})) << "a comma would split the row in the file";
    EXPECT_EQ(Column(4), (Texts{"Ann", "Bo", "", ""})) << "a cell the paste does not reach keeps its text";
    EXPECT_TRUE(m_boxes.Texts().empty());
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        EXPECT_EQ(race.m_savedAssignments[1].m_txId, 12) << "not taken over yet";
    }
    EXPECT_EQ(ReadFileBytes(AssignFile("HEAT.CSV")), kHeat);

    // Hiding the page is what takes the pasted rows over and saves them. Until then the grid is
    // ahead of both the race data and the file.
    PostAppMessage(page->Target(), WM_PAGE_HIDDEN, 0, 0);
    Pump();
    // The empty last row is saved too, as seven empty fields, which is six commas.
    EXPECT_EQ(ReadFileBytes(AssignFile("HEAT.CSV")), "11,7,Lee,Ann,,,\r\n21,9,Kay  Jr,Bo,,,\r\n22,10,Moe,,,,\r\n,,,,,,\r\n");
}

TEST_F(AssignPage, LeavingAParameterEditTakesItOverAndSavesTheList)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    QLineEdit *length = page->ParamEdit(CAssignModel::kLength);
    length->setText("1.25");
    // Setting the text from code moves no focus, so the handler for leaving the edit is called
    // directly.
    page->OnKillFocusLength();
    EXPECT_EQ(length->text(), "1.250");
    QLineEdit *duration = page->ParamEdit(CAssignModel::kDuration);
    duration->setText("12.46");
    page->OnKillFocusDuration();
    // The duration is rounded to one decimal, 12.46 to 12.5, while the length is padded to three,
    // 1.25 to 1.250.
    EXPECT_EQ(duration->text(), "12.5");
    EXPECT_FLOAT_EQ(Race().m_trackLength.load(), 1.25f);
    // The whole parameter file is written again, so laps and breakout have to come through
    // unchanged beside the two edited values.
    EXPECT_EQ(ReadFileBytes(AssignFile("HEAT.DAT")), "Laps,10\r\nLength,1.250\r\nDuration,12.5\r\nBreakout,0.500\r\n");
}

TEST_F(AssignPage, DeleteMultipleDeletesTheChosenListsButNotTheTimedOne)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    TimeSession();
    WhenModal<CDlgDeleteAssign>([](CDlgDeleteAssign &dialog) {
        // The dialog is told which list is being timed, yet still lets it be selected; the refusal
        // comes afterwards from the page.
        EXPECT_EQ(dialog.m_strTimed, "HEAT");
        for (const char *name : {"HEAT", "race 10"})
            dialog.m_list->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        dialog.accept();
    });
    page->Commands().Run(CDlgAssign::kDeleteMultipleId);
    // One question covers both chosen lists, and the refusal of the timed one follows it. Refusing
    // HEAT does not stop "race 10" from being deleted.
    EXPECT_EQ(m_boxes.Texts(),
              (Texts{"Deleting the assignment lists \"HEAT\", \"race 10\".\nDelete Cannot Be Undone! Continue?",
                     "HEAT currently being timed and will not be deleted"}));
    EXPECT_TRUE(FileExists(AssignFile("HEAT.CSV")));
    EXPECT_FALSE(FileExists(AssignFile("race 10.CSV")));
    // The parameter file goes together with the list's rows, so no .DAT is left without its .CSV.
    EXPECT_FALSE(FileExists(AssignFile("race 10.DAT")));
    EXPECT_EQ(Entries(), (Texts{"HEAT", "race 2"}));
    EXPECT_EQ(page->Model().Name(), "HEAT") << "the timed list stays current";
    EXPECT_EQ(page->Grid()->GetRowCount(), 3);
    EXPECT_TRUE(page->AutoRefreshRunning());

    // Not timed, the current list goes too and the grid is emptied.
    Race().SetFlagState(FlagState::Stopped);
    WhenModal<CDlgDeleteAssign>([](CDlgDeleteAssign &dialog) {
        EXPECT_EQ(dialog.m_strTimed, "");
        dialog.m_list->findItems("HEAT", Qt::MatchExactly).first()->setSelected(true);
        dialog.accept();
    });
    page->OnDeleteMultiple();
    EXPECT_FALSE(FileExists(AssignFile("HEAT.CSV")));
    EXPECT_EQ(Entries(), Texts{"race 2"});
    EXPECT_EQ(page->Model().Name(), "");
    // One row is the heading alone.
    EXPECT_EQ(page->Grid()->GetRowCount(), 1);
    EXPECT_FALSE(page->Grid()->IsEditable());
}

// A page whose list is deleted holds no list: its header names none and shows no race
// parameters over the empty grid, after Delete as after Delete Multiple; the race keeps the
// values the list gave it.
TEST_F(AssignPage, TheHeaderOfADeletedListGoesWithIt)
{
    Open();
    page->OnPageShown();
    // Joins the title and the four parameters into one string, so a single comparison covers the
    // whole header. With no list the fields are empty and just the four separators remain. The
    // loop relies on the parameters running without gaps from kLaps to kBreakout, in the order
    // laps, length, duration, breakout.
    const auto shown = [this] {
        std::string header = page->TitleLabel()->GetText().toStdString();
        for (int param = CAssignModel::kLaps; param <= CAssignModel::kBreakout; ++param)
            header += "|" + page->ParamEdit(static_cast<CAssignModel::Param>(param))->text().toStdString();
        return header;
    };
    // Both ways of deleting run on the same page, so the second pass also shows that a list can be
    // chosen again after a deletion.
    for (const bool multiple : {false, true}) {
        Choose("HEAT");
        ASSERT_EQ(shown(), "On Track Assign  - HEAT|10|402.500|15|0.500");
        if (multiple) {
            WhenModal<CDlgDeleteAssign>([](CDlgDeleteAssign &dialog) {
                dialog.m_list->findItems("HEAT", Qt::MatchExactly).first()->setSelected(true);
                dialog.accept();
            });
            page->OnDeleteMultiple();
        } else {
            page->OnDelete();
        }
        ASSERT_FALSE(FileExists(AssignFile("HEAT.CSV")));
        EXPECT_EQ(shown(), "On Track Assign||||") << (multiple ? "Delete Multiple" : "Delete");
        EXPECT_EQ(page->Grid()->GetRowCount(), 1);
        // The header is cleared but the race is not: the 10 laps taken over from HEAT stay in
        // force.
        EXPECT_EQ(Race().m_raceLaps.load(), 10u);
        // Puts the list back for the next pass. The refresh is needed because the page learns of a
        // file written behind its back by reading the folder again.
        WriteList("HEAT", "11,7,Lee,Ann,,,\r\n12,8,Roe,Bo,,,\r\n");
        page->RefreshAssignmentList();
    }
}

TEST_F(AssignPage, AddNewListsTheNewListAndDeleteRefusesTheTimedOne)
{
    Open();
    page->OnPageShown();
    WhenModal<CDlgNewAssignment>([](CDlgNewAssignment &dialog) {
        // Typed in lower case but listed as "FINAL": the name is put into capitals on its way
        // through the dialog.
        QTest::keyClicks(dialog.NameEdit(), "final");
        dialog.accept();
    });
    page->OnAddNew();
    EXPECT_EQ(Entries(), (Texts{"FINAL", "HEAT", "race 2", "race 10"}));
    EXPECT_EQ(page->AssignList()->currentRow(), -1) << "listed, not chosen";

    Choose("HEAT");
    TimeSession();
    page->OnDelete();
    // The refusal is the one box shown, so no question about deleting comes before it.
    EXPECT_EQ(m_boxes.Texts(), Texts{"HEAT cannot be deleted while timing!"});
    EXPECT_TRUE(FileExists(AssignFile("HEAT.CSV")));
}

TEST_F(AssignPage, TheRefreshTimerListsListsMadeElsewhereAndKeepsTheChoice)
{
    Open();
    EXPECT_TRUE(page->AutoRefreshBox()->isChecked()) << "on unless switched off";
    EXPECT_FALSE(page->AutoRefreshRunning()) << "the folder is not looked at before the page shows";
    // The tick is called directly, so the test neither waits for the timer nor depends on its
    // interval.
    page->OnTimer(CDlgAssign::kTimerRefresh);
    EXPECT_EQ(Entries().size(), 3u) << "the first tick fills the list";
    PostAppMessage(page->Target(), WM_PAGE_SHOWN, 0, 0);
    Pump();
    EXPECT_TRUE(page->AutoRefreshRunning());
    PostAppMessage(page->Target(), WM_PAGE_HIDDEN, 0, 0);
    Pump();
    EXPECT_FALSE(page->AutoRefreshRunning()) << "a hidden page's timer sleeps";
    PostAppMessage(page->Target(), WM_PAGE_SHOWN, 0, 0);
    Pump();
    EXPECT_TRUE(page->AutoRefreshRunning());
    Choose("race 10");
    // Written to the folder without telling the page, as another program would do it.
    WriteList("race 1", ",,,\r\n");
    page->OnTimer(CDlgAssign::kTimerRefresh);
    EXPECT_EQ(Entries(), (Texts{"HEAT", "race 1", "race 2", "race 10"}));
    // "race 1" sorts in above the chosen list and moves it from row 2 to row 3, so the choice has
    // to follow the name and not the row number.
    EXPECT_EQ(page->AssignList()->currentItem()->text(), "race 10");
    EXPECT_EQ(page->Model().Name(), "race 10");

    page->AutoRefreshBox()->click();
    EXPECT_FALSE(page->AutoRefreshRunning());
    // Switching the box off stops the timer at once and stores the choice.
    EXPECT_EQ(StoredNumber("Miscl", "AssignAutoRefresh"), 0);
}

TEST_F(AssignPage, PrintLineupPrintsTheGridUnderTheListsName)
{
    Open();
    page->OnPageShown();
    Choose("HEAT");
    // A desk without a printer prints into the PDF file the print dialog offers.
    const std::string path = m_dir.File("lineup.pdf");
    // Set up before the command, because the print dialog has to be answered while Run is in
    // progress.
    PrintDialogAnswer printer(path);
    page->Commands().Run(CDlgAssign::kPrintLineupId);
    EXPECT_TRUE(printer.OfferedAFile());
    // The pages are written apart.
    WaitForPrintJobs();
    Pump();
    QProcess text;
    // Needs the pdftotext tool on the search path. The "-" sends the extracted text to standard
    // output, where the test reads it.
    text.start("pdftotext", {QString::fromStdString(path), "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("HEAT")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Roe"));
    // Printing must not leave the automatic refresh switched off.
    EXPECT_TRUE(page->AutoRefreshRunning());
}

} // namespace
