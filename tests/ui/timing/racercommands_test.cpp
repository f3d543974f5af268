// The Timing page's commands on one racer through their dialogs: Add Driver gives the racer
// chosen in Quick Add a manual crossing, and Assign (a double click on a place row while the
// session is stopped, or Enter there) changes the racer's texts in the standings only, which
// every results file then names him by.

#include "tests/ui/livepagefixture.h"

#include "ui/dialogs/dlgassignracer.h"
#include "ui/dialogs/dlgquickadd.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"
#include "grid/gridctrl.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "widgets/colortabctrl.h"
#include "tests/support/modaldriver.h"
#include "tests/support/paintcounter.h"
#include "tests/support/patience.h"
#include "platform/files.h"
#include "reports/csvfiles.h"
#include "reports/htmlpages.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <mutex>

namespace {

class RacerCommands : public LivePageFixture
{
protected:
    RacerCommands()
    {
        // 101 leads 102 by a lap.
        Cross(101, 10.0);
        Cross(102, 11.0);
        Cross(101, 40.0);
        Cross(102, 45.0);
        Cross(101, 70.0);
    }

    std::size_t LogSize()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return race.m_crossings.size();
    }
    RacerRecord Standing(std::int32_t tx)
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        RacerRecord racer;
        EXPECT_TRUE(race.m_racers.FindRacer(racer, tx)) << "no racer " << tx;
        return racer;
    }
    // The texts of the place grid's row, joined by blanks.
    std::string RowText(int row) const
    {
        const CGridCtrl &grid = *page->Places().Grid();
        std::string text;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            text += grid.GetItemText(row, col).toStdString() + " ";
        return text;
    }
};

} // namespace

TEST_F(RacerCommands, AddDriverGivesTheChosenRacerAManualCrossingAfterTheLast)
{
    const std::size_t before = LogSize();
    const std::uint32_t lapsBefore = Standing(102).m_laps;

    // Quick Add shows the working list; the operator picks 102 (its second entry) and says OK.
    WhenModal<CDlgQuickAdd>([](CDlgQuickAdd &dialog) {
        ASSERT_EQ(dialog.m_grid->GetRowCount(), 3);
        EXPECT_EQ(dialog.m_grid->GetItemText(2, 3), "102");
        dialog.m_grid->SetSelectedRange(CellRange(2, 0, 2, 3));
        dialog.OnOK();
    });
    Key(Qt::Key_F10);
    Pump();

    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        ASSERT_EQ(race.m_crossings.size(), before + 1);
        const CrossingRecord &added = race.m_crossings.back();
        EXPECT_EQ(added.m_txId, 102);
        EXPECT_EQ(added.m_bManual, 1);
        EXPECT_EQ(added.m_time, static_cast<std::int64_t>(71.0 * g_TicksPerSecond)) << "one second after the last";
        EXPECT_EQ(race.m_lastQuickAddTx.load(), 102u);
    }
    EXPECT_EQ(Standing(102).m_laps, lapsBefore + 1) << "the session is scored again";

    // Cancel adds nothing.
    WhenModal<CDlgQuickAdd>([](CDlgQuickAdd &dialog) { dialog.reject(); });
    Key(Qt::Key_F10);
    Pump();
    EXPECT_EQ(LogSize(), before + 1);
}

TEST_F(RacerCommands, AssignChangesTheRacerOfTheRowInTheStandingsWhileStopped)
{
    page->ShownSession().Commands().Stop();
    Pump();
    ASSERT_EQ(Race().m_bTiming, 0);
    const std::size_t before = LogSize();

    std::int32_t shown = 0;
    WhenModal<CDlgAssignRacer>([&shown](CDlgAssignRacer &dialog) {
        shown = dialog.m_txId;
        dialog.m_editFirstName->setText("Kay");
        dialog.m_editLastName->setText("Vance");
        dialog.accept();
    });
    DoubleClick(2);
    EXPECT_EQ(shown, 102) << "the racer of the second place";
    EXPECT_EQ(Standing(102).m_fullName, "Kay Vance");
    EXPECT_NE(RowText(2).find("Kay Vance"), std::string::npos) << RowText(2);
    EXPECT_EQ(LogSize(), before) << "no lap is added while stopped";
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        EXPECT_TRUE(race.m_assignments[1].m_lastName.empty()) << "the assignment list stays as it was";
    }

    // Enter on the leader's row: the same dialog for him.
    WhenModal<CDlgAssignRacer>([&shown](CDlgAssignRacer &dialog) {
        shown = dialog.m_txId;
        dialog.m_editCarNumber->setText("77");
        dialog.accept();
    });
    page->Places().Grid()->SetFocusCell(1, 1);
    page->Places().Grid()->SetSelectedRange(CellRange(1, 0, 1, page->Places().Grid()->GetColumnCount() - 1));
    QTest::keyClick(page->Places().Grid(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(shown, 101);
    EXPECT_EQ(Standing(101).m_carNo, "77");
}

// The single pane shows the racer whose name is corrected: its rows drawn already are drawn
// again with the new name, not only once the pane is scrolled.
TEST_F(RacerCommands, ANameCorrectedWithAssignIsDrawnAgainInTheSinglePane)
{
    page->ShownSession().Commands().Stop();
    Pump();
    page->SinglePane().m_selectedTx = 102;
    page->SinglePane().FillRacerCrossings();
    page->PaneTabs().SelectTab(1);
    Pump();
    CGridCtrl &single = *page->SinglePane().Grid();
    ASSERT_TRUE(single.isVisible());
    const PaintCounter counter(*single.viewport());
    WhenModal<CDlgAssignRacer>([](CDlgAssignRacer &dialog) {
        dialog.m_editLastName->setText("Vance");
        dialog.accept();
    });
    DoubleClick(2);
    EXPECT_EQ(Standing(102).m_lastName, "Vance");
    EXPECT_NE(single.GetItemText(1, 2).toStdString().find("Vance"), std::string::npos);
    EXPECT_GT(counter.Paints(), 0) << "the rows shown are drawn again";
}

TEST_F(RacerCommands, ANameCorrectedWithAssignIsTheOneEveryResultsFileCarries)
{
    page->ShownSession().Commands().Stop();
    Pump();
    WhenModal<CDlgAssignRacer>([](CDlgAssignRacer &dialog) {
        dialog.m_editCarNumber->setText("22");
        dialog.m_editFirstName->setText("Kay");
        dialog.m_editLastName->setText("Vance");
        dialog.accept();
    });
    DoubleClick(2);
    ASSERT_EQ(Standing(102).m_carNo, "22");

    // Saved under a name of choice: the results file and its XML copy, which the upload sends.
    m_choosers.Choose({g_WorkingDir + "/Results/heat.csv"});
    ASSERT_TRUE(page->ResultsCommands().OnSaveResultsAs());
    ASSERT_TRUE(page->ResultsCommands().FinishSave()) << "written off the window's thread";
    EXPECT_NE(ReadFileBytes(g_WorkingDir + "/Results/heat.csv").find("22,102,Vance,Kay,"), std::string::npos);
    // The XML copy is written off the window's thread.
    ASSERT_TRUE(window->OwnSession().WaitForXmlCopies(kPatience));
    const std::string xml = ReadFileBytes(g_WorkingDir + "/UploadXML/heat.xml");
    const std::string car102 = "<FIRSTNAME>Kay</FIRSTNAME>\r\n\t\t<LASTNAME>Vance</LASTNAME>\r\n"
                               "\t\t<CARNO>22</CARNO>\r\n\t\t<TXID>102</TXID>";
    EXPECT_NE(xml.find(car102), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<CARNO>2</CARNO>"), std::string::npos) << "the list's number is not sent";

    // The official results as HTML and CSV name him so too.
    CRaceData &race = Race();
    std::lock_guard lock(race.Mutex());
    EXPECT_NE(BuildCsvFinalResultsFile(race).find(",22,Kay Vance,102,"), std::string::npos)
        << BuildCsvFinalResultsFile(race);
    const std::string html = BuildHtmlResultsPage(race, HtmlResultsKind::FinalResults);
    EXPECT_NE(html.find("<td>22</td>\n<td>Kay Vance</td>"), std::string::npos) << html;
}

TEST_F(RacerCommands, ADoubleClickOnTheResultsPaneAssignsTheRacerOfThatRow)
{
    page->ShownSession().Commands().Stop();
    Pump();
    CDlgResultsGrid &pane = page->ResultsPane();
    CGridCtrl &grid = *pane.Grid();
    ASSERT_GE(grid.GetRowCount(), 3);
    ASSERT_FALSE(grid.GetItemText(2, 1).isEmpty());
    std::int32_t expected = 0;
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        ASSERT_GE(race.m_officialList.GetCount(), 2u);
        expected = race.m_officialList[1].m_txId;
    }

    std::int32_t shown = 0;
    WhenModal<CDlgAssignRacer>([&shown](CDlgAssignRacer &dialog) {
        shown = dialog.m_txId;
        dialog.m_editFirstName->setText("Kay");
        dialog.m_editLastName->setText("Vance");
        dialog.accept();
    });
    grid.SetSelectedRange(CellRange(2, 0, 2, grid.GetColumnCount() - 1));
    GridNotify notify;
    notify.hdr.idFrom = CDlgResultsGrid::kGridId;
    notify.hdr.code = NM_DBLCLK;
    notify.row = 2;
    notify.col = 1;
    pane.OnGridNotify(CDlgResultsGrid::kGridId, &notify.hdr);
    Pump();
    EXPECT_EQ(shown, expected) << "the racer of the second row of the official list";
    EXPECT_EQ(Standing(expected).m_fullName, "Kay Vance");

    // Two rows selected: no dialog.
    shown = 0;
    grid.SetSelectedRange(CellRange(1, 0, 2, grid.GetColumnCount() - 1));
    pane.OnGridNotify(CDlgResultsGrid::kGridId, &notify.hdr);
    Pump();
    EXPECT_EQ(shown, 0);
}

// A penalty after STOP that moves the racer in the standings leaves the official order as it
// was: the results pane says so above the list and gives the computed order back.
TEST_F(RacerCommands, APenaltyAfterStopIsShownInTheResultsPaneWithTheComputedOrderOffered)
{
    page->ShownSession().Commands().Stop();
    Pump();
    CDlgResultsGrid &pane = page->ResultsPane();
    auto *notice = pane.findChild<QWidget *>(QStringLiteral("orderNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isHidden());
    ASSERT_EQ(pane.Grid()->GetItemText(1, 1).toStdString(), "1");

    CDlgAdjustLaps::SetRunHook([](CDlgAdjustLaps &dialog) {
        dialog.show();
        dialog.m_editAdjust->setText("-2");
        dialog.accept();
        return dialog.result();
    });
    page->Places().SetSelection(CellRange(1, 1, 1, 8));
    SendAppMessage(QtMessageTarget::Of(page), WM_COMMAND, 32796, 0);
    CDlgAdjustLaps::SetRunHook(nullptr);
    Pump();
    EXPECT_EQ(Standing(101).m_laps + 2, Standing(101).m_countedLaps);
    EXPECT_FALSE(notice->isHidden());
    // The official row keeps its place and shows the penalty.
    EXPECT_EQ(pane.Grid()->GetItemText(1, 1).toStdString(), "1");
    EXPECT_TRUE(pane.Grid()->GetItemText(1, 3).endsWith('*'));

    pane.Button(CDlgResultsGrid::kRestoreOrderId)->click();
    Pump();
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(pane.Grid()->GetItemText(1, 1).toStdString(), "2");
}
