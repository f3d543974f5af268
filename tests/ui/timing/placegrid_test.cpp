// The place grid on the Timing page: its shape in each view, a click showing the row's racer
// in the single pane, the selection following its racer as the standings re-sort, the menus of
// a right click, a double click adding a lap for the racer of the row double-clicked, and
// "Qualify View" with and without the scoreboard question.

#include "tests/ui/livepagefixture.h"

#include "core/placegridcells.h"
#include "grid/gridctrl.h"
#include "ui/timing/dlgsinglecrossings.h"

#include <QAction>
#include <QMenu>

#include <mutex>

namespace {

class PlaceGrid : public LivePageFixture
{
protected:
    PlaceGrid()
    {
        // 101 leads 102 by a lap.
        Cross(101, 10.0);
        Cross(102, 11.0);
        Cross(101, 40.0);
        Cross(101, 70.0);
        Cross(102, 45.0);
    }

    QWidget *Viewport() { return page->Places().Grid()->viewport(); }
    QPoint CentreOf(int row, int col)
    {
        GridRect rect;
        page->Places().Grid()->GetCellRectangle(row, col, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    std::size_t LogSize()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return race.m_crossings.size();
    }
    QMenu *OpenMenu()
    {
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, CentreOf(1, 1));
        Pump();
        return page->findChild<QMenu *>();
    }
};

std::vector<std::string> ActionTexts(const QMenu *menu)
{
    std::vector<std::string> texts;
    for (const QAction *action : menu->actions())
        texts.push_back(action->text().toStdString());
    return texts;
}

} // namespace

TEST_F(PlaceGrid, TheRaceViewShowsTheStandingsWithTheirImageList)
{
    CGridCtrl &grid = *page->Places().Grid();
    EXPECT_EQ(grid.GetColumnCount(), kPlaceGridColumnCount);
    EXPECT_GE(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItemText(0, 5), "Lag");
    EXPECT_EQ(grid.GetItemText(1, 3), "101");
    EXPECT_EQ(grid.GetItemText(2, 5), "-1 Laps");
    EXPECT_EQ(grid.GetItemText(3, 0), "");
    EXPECT_FALSE(grid.IsEditable());
}

TEST_F(PlaceGrid, AClickShowsTheRowsRacerInTheSinglePaneAndAnEmptyRowChangesNothing)
{
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(2, 2));
    Pump();
    EXPECT_EQ(page->SinglePane().m_selectedTx, 102);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(5, 2));
    Pump();
    EXPECT_EQ(page->SinglePane().m_selectedTx, 102);
}

TEST_F(PlaceGrid, TheSelectionStaysOnTheRacerThroughEveryReSort)
{
    CGridCtrl &grid = *page->Places().Grid();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CentreOf(2, 2));
    Pump();
    ASSERT_EQ(grid.GetItemText(2, 3), "102");
    // 102 takes the lead, then falls back behind 101 again.
    Cross(102, 72.0);
    Cross(102, 74.0);
    ASSERT_EQ(grid.GetItemText(1, 3), "102");
    EXPECT_EQ(page->Places().SelectedRow(), 1);
    EXPECT_EQ(grid.GetFocusCell().row, 1);
    Cross(101, 100.0);
    Cross(101, 102.0);
    ASSERT_EQ(grid.GetItemText(2, 3), "102");
    EXPECT_EQ(page->Places().SelectedRow(), 2);

    // The keys move the selection to another racer, whom it follows from then on.
    QTest::keyClick(&grid, Qt::Key_Up);
    Pump();
    ASSERT_EQ(page->Places().SelectedRow(), 1);
    Cross(102, 104.0);
    Cross(102, 106.0);
    ASSERT_EQ(grid.GetItemText(2, 3), "101");
    EXPECT_EQ(page->Places().SelectedRow(), 2);
}

TEST_F(PlaceGrid, ADoubleClickAddsALapForTheRacerOfThatRowOnly)
{
    // The single pane shows the leader; the double click is on the second row.
    page->SinglePane().m_selectedTx = 101;
    const std::size_t before = LogSize();
    DoubleClick(2);
    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        ASSERT_EQ(race.m_crossings.size(), before + 1);
        const CrossingRecord &added = race.m_crossings.back();
        const CrossingRecord &previous = race.m_crossings[race.m_crossings.size() - 2];
        EXPECT_EQ(added.m_txId, 102);
        EXPECT_EQ(added.m_time, previous.m_time + g_TicksPerSecond / 16);
        EXPECT_EQ(added.m_bManual, 1);
        EXPECT_EQ(added.m_hits, 255);
        EXPECT_EQ(added.m_power, 200);
        RacerRecord racer;
        ASSERT_TRUE(race.m_racers.FindRacer(racer, 102));
        EXPECT_EQ(racer.m_laps, 3u);
    }
    EXPECT_EQ(page->SinglePane().m_selectedTx, 102);

    // Rows without a racer: nothing at all.
    DoubleClick(3);
    DoubleClick(0);
    EXPECT_EQ(LogSize(), before + 1);
}

TEST_F(PlaceGrid, ALapAddedAfterAFinishByHandFollowsTheLastPassingNotTheMarker)
{
    page->ShownSession().Commands().Finish();
    DoubleClick(1);
    CRaceData &race = Race();
    std::lock_guard lock(race.Mutex());
    const CrossingRecord &added = race.m_crossings.back();
    EXPECT_EQ(added.m_txId, 101);
    EXPECT_EQ(added.m_time, static_cast<std::int64_t>(70.0 * g_TicksPerSecond) + g_TicksPerSecond / 16);
}

TEST_F(PlaceGrid, TheRightClickMenuIsTheViewsOwn)
{
    QMenu *menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "id146");
    EXPECT_EQ(ActionTexts(menu), (std::vector<std::string>{"Notes", "Assign"}));
    menu->close();
    Pump();

    Sign().ClosePort();
    QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
    Pump();
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "id242");
    EXPECT_EQ(ActionTexts(menu), (std::vector<std::string>{"Assign"}));
    menu->close();
}

TEST_F(PlaceGrid, QualifyViewAsksFirstWhenTheScoreboardIsOnAndNoKeepsTheRaceView)
{
    CRaceData &race = Race();
    m_boxes.Answer(IDNO);
    QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
    Pump();
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), "Warning!  This will change the scoreboard.  Proceed?");
    EXPECT_FALSE(page->Clocks().QualifyView()->isChecked());
    EXPECT_EQ(race.m_bQualify, 0);
    EXPECT_EQ(page->Places().Grid()->GetColumnCount(), kPlaceGridColumnCount);

    m_boxes.Answer(IDYES);
    SignRecords();
    QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(page->Clocks().QualifyView()->isChecked());
    EXPECT_EQ(race.m_bQualify, 1);
    EXPECT_EQ(page->Button(CDlgTiming::kPrintPlaceId)->text(), "Qualify");
    CGridCtrl &grid = *page->Places().Grid();
    EXPECT_EQ(grid.GetColumnCount(), kQualifyGridColumnCount);
    EXPECT_EQ(grid.GetItemText(0, 5), "Fast Lap");
    // 101's 30 s lap is the best.
    EXPECT_EQ(grid.GetItemText(1, 3), "101");
    EXPECT_FALSE(SignRecords().empty()) << "the board starts over in time display";

    // Back to the race view, the print button reads as it does at every start.
    m_boxes.Answer(IDYES);
    QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
    Pump();
    EXPECT_EQ(race.m_bQualify, 0);
    EXPECT_EQ(page->Button(CDlgTiming::kPrintPlaceId)->text(), "PLACE");
}
