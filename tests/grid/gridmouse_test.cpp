// The mouse: notification sequences, heading sort, divider sizing, the title tip.

#include "grid/gridtitletip.h"
#include "tests/grid/gridfixture.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

namespace {

// Sends mouse events to the viewport of a shown grid and checks focus, selection, column widths
// and the owner's events, down to their order. SelectionEvents keeps only the selection events of
// the record, and DoubleClick plays the whole sequence of a double click. Columns are 50 pixels
// wide and rows 20 high, which lets tests aim at dividers by plain coordinates such as (99, 10).
// Wheel scrolling and the title tip for cut-off texts come last.
std::vector<std::string> SelectionEvents(const RecordingOwner &owner)
{
    std::vector<std::string> events;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    for (const std::string &event : owner.Events())
        if (event.rfind("SEL", 0) == 0)
            events.push_back(event);
    return events;
}

void DoubleClick(QWidget *viewport, QPoint point)
{
    // Qt delivers a double click as press, release, double click, release, so the grid first
    // handles an ordinary click.
    QTest::mousePress(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, point, viewport->mapToGlobal(point),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &doubleClick);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
}

TEST(GridMouse, ClickSelectsTheCellAndNotifiesInOrder)
{
    ShownGrid shown(6, 4, 300, 300);
    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(2, 2));
    // Lets posted events arrive before the record is compared, COMMAND being expected last.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.grid.GetFocusCell(), CellId(2, 2));
    EXPECT_EQ(shown.grid.GetSelectedCellRange(), CellRange(2, 2, 2, 2));
    EXPECT_EQ(shown.owner.Events(), (std::vector<std::string>{"SELCHANGING(2,2)", "SELCHANGED(2,2)",
                                                              "NM_CLICK(2,2)", "COMMAND"}));
}

TEST(GridMouse, HeadingClicksSortAscendingThenDescending)
{
    ShownGrid shown(5, 3, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetHeadingClickSort(true);
    // With column selection on, the click could leave a selection, and the checks for an empty one
    // would not fit.
    grid.SetHeadingSelectsColumn(false);
    const char *texts[] = {"b", "", "c", "a"};
    for (int row = 1; row < 5; row++)
        grid.SetItemText(row, 1, texts[row - 1]);
    // Gives the sort a focus cell to drop, since sorting moves the rows beneath it.
    grid.SetFocusCell(2, 2);

    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(0, 1));
    EXPECT_EQ(grid.GetSortColumn(), 1);
    EXPECT_TRUE(grid.GetSortAscending());
    // The rows become "a", "b", "c" and the empty text; descending gives "c", "b", "a" and again
    // the empty text, which stays last both ways.
    EXPECT_EQ(grid.GetItemText(1, 1), "a");
    EXPECT_EQ(grid.GetItemText(4, 1), "");
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_EQ(grid.GetSelectionSize(), 0);

    QTest::mouseClick(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(0, 1));
    EXPECT_FALSE(grid.GetSortAscending());
    EXPECT_EQ(grid.GetItemText(1, 1), "c");
    EXPECT_EQ(grid.GetItemText(4, 1), "");
    EXPECT_EQ(grid.GetSelectionSize(), 0);
}

TEST(GridMouse, RightClickOutsideTheCellsChangesNoFocus)
{
    ShownGrid shown(3, 3, 300, 300);
    shown.grid.SetFocusCell(1, 1);
    // The cells cover 150 by 60 pixels, so this point hits none; the event carries (-1,-1) and the
    // focus stays.
    QTest::mouseClick(shown.Viewport(), Qt::RightButton, {}, QPoint(250, 250));
    EXPECT_EQ(shown.owner.Events(), std::vector<std::string>{"NM_RCLICK(-1,-1)"});
    EXPECT_EQ(shown.grid.GetFocusCell(), CellId(1, 1));

    shown.owner.Clear();
    QTest::mouseClick(shown.Viewport(), Qt::RightButton, {}, shown.CentreOf(0, 2));
    EXPECT_EQ(shown.owner.Events(), std::vector<std::string>{"NM_RCLICK(0,2)"});
    // The event names the heading cell itself, but the focus is raised to the first row below the
    // heading.
    EXPECT_EQ(shown.grid.GetFocusCell(), CellId(1, 2));
}

TEST(GridMouse, DividerDraggedToTheLeftEdgeLeavesOnePixelWhenHidingIsOff)
{
    ShownGrid shown(3, 4, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.AllowColumnHide(false);
    const QPoint divider(99, 10); // the right border of column 1 in the heading row
    QTest::mouseMove(shown.Viewport(), divider);
    // The pointer has to be recognised over the divider first, as the press starts sizing from
    // that mode.
    ASSERT_EQ(grid.GetMouseMode(), GMM_OVER_COL_DIVIDER);
    QTest::mousePress(shown.Viewport(), Qt::LeftButton, {}, divider);
    EXPECT_EQ(grid.GetMouseMode(), GMM_SIZING_COL);
    // Column 1 begins at 50, so a pointer at 2 would give it a negative width; with hiding off, 1
    // pixel remains.
    QTest::mouseMove(shown.Viewport(), QPoint(2, 10));
    QTest::mouseRelease(shown.Viewport(), Qt::LeftButton, {}, QPoint(2, 10));
    EXPECT_EQ(grid.GetColumnWidth(1), 1);

    grid.AllowColumnHide(true);
    grid.SetColumnWidth(1, 50);
    QTest::mouseMove(shown.Viewport(), QPoint(99, 10));
    QTest::mousePress(shown.Viewport(), Qt::LeftButton, {}, QPoint(99, 10));
    // Released without a move in between, so the release itself must apply the position. The width
    // is measured from the column's left edge: 140 - 50 = 90, not 50 plus the 41 pixels moved.
    QTest::mouseRelease(shown.Viewport(), Qt::LeftButton, {}, QPoint(140, 10));
    EXPECT_EQ(grid.GetColumnWidth(1), 90);
}

TEST(GridMouse, DoubleClickOnADividerAutosizesTheColumnLeftOfIt)
{
    ShownGrid shown(3, 4, 400, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetItemText(1, 1, "A text much wider than fifty pixels");
    // The needed width depends on the font, so it is asked of the cell; the check after it makes
    // sure that autosizing has something to change.
    const int wanted = grid.GetCell(1, 1)->GetCellExtent(nullptr).width();
    ASSERT_GT(wanted, 50);
    // This point lies in column 2, yet the divider belongs to column 1, and column 2 must keep its
    // width.
    QTest::mouseMove(shown.Viewport(), QPoint(101, 10)); // just right of the border
    DoubleClick(shown.Viewport(), QPoint(101, 10));
    EXPECT_EQ(grid.GetColumnWidth(1), wanted);
    EXPECT_EQ(grid.GetColumnWidth(2), 50);
}

// The crossings pane: a press on the finish flag's row switches to single-row list mode from
// inside the selection-changing notification, and the drag ends on the row it is dropped on.
TEST(GridMouse, FinishFlagDragProtocol)
{
    ShownGrid shown(1, 1, 300, 400);
    CGridCtrl &grid = shown.grid;
    // Virtual mode is set before the counts, which size the grid anew.
    grid.SetVirtualMode(true);
    grid.SetRowCount(12);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    for (int row = 0; row < 12; row++)
        grid.SetRowHeight(row, 20);
    // The owner changes the selection mode while the press is being handled, so the grid must go
    // by the mode it finds after the notification returns.
    shown.owner.answer = [&](int code, int row, int) -> LRESULT {
        if (code == GN_SELCHANGING && row == 3) {
            grid.SetListMode(true);
            grid.LimitSelectionToOneRow(true);
        }
        return 0;
    };
    QTest::mousePress(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(3, 1));
    // Passing over row 5 must neither notify the owner nor leave that row selected.
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(5, 1));
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(7, 1));
    QTest::mouseRelease(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(7, 1));
    // One pair for the whole drag: the first names the pressed row, the second the row of the
    // release.
    EXPECT_EQ(SelectionEvents(shown.owner),
              (std::vector<std::string>{"SELCHANGING(3,1)", "SELCHANGED(7,1)"}));
    // The selected row starts at column 0, as no column is fixed here.
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(7, 0, 7, 3));
    for (int row = 1; row < 12; row++)
        EXPECT_EQ(grid.IsCellSelected(row, 1), row == 7) << row;
}

TEST(GridMouse, DragSelectsARectangleFromThePress)
{
    ShownGrid shown(8, 5, 300, 300);
    QTest::mousePress(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(2, 1));
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(4, 3));
    QTest::mouseRelease(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(4, 3));
    EXPECT_EQ(shown.grid.GetSelectedCellRange(), CellRange(2, 1, 4, 3));
    EXPECT_EQ(shown.grid.GetSelectionSize(), 9);
    // The focus follows the pointer to the far corner, while the pressed cell stays the anchor.
    EXPECT_EQ(shown.grid.GetFocusCell(), CellId(4, 3));
}

TEST(GridMouse, WheelScrollsByLinesOrByPages)
{
    ShownGrid shown(60, 3, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetWheelScrollLines(3);
    // A delta of 120 is one notch, and a negative one scrolls down: 3 lines of 20 pixels give 60.
    grid.OnMouseWheel(-120);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 60);
    // With -1 a notch scrolls a page. Going up from 60 stops at 0.
    grid.SetWheelScrollLines(-1);
    grid.OnMouseWheel(120);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    grid.OnMouseWheel(-120);
    // A page is the visible height less the 20 pixels of the heading row, which does not scroll.
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), grid.GetClientRect().Height() - 20);
}

TEST(GridMouse, TitleTipShowsACutTextWithoutTakingTheMouse)
{
    ShownGrid shown(3, 3, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.activateWindow();
    (void)QTest::qWaitForWindowActive(&grid);
    grid.SetItemText(1, 1, "A crossing note far too long for its cell");
    grid.SetItemText(1, 2, "fits");
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(1, 2));
    const auto tip = shown.Viewport()->findChild<CGridTitleTip *>();
    // The tip may not exist yet, so both no tip and a hidden one will do.
    EXPECT_TRUE(!tip || !tip->isVisible());

    QTest::mouseMove(shown.Viewport(), shown.CentreOf(1, 1));
    // Looked up again, because the tip may have been created only by this move.
    const auto shownTip = shown.Viewport()->findChild<CGridTitleTip *>();
    ASSERT_NE(shownTip, nullptr);
    EXPECT_TRUE(shownTip->isVisible());
    // The tip lies over the cell; if it took the mouse, the grid would no longer see the pointer
    // move there.
    EXPECT_TRUE(shownTip->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The tip's text has a space added at each end.
    EXPECT_EQ(shownTip->Text(), " A crossing note far too long for its cell ");

    QTest::mouseMove(shown.Viewport(), shown.CentreOf(2, 2));
    EXPECT_FALSE(shownTip->isVisible());

    // The pointer leaving the cells takes the tip away, and so does a grid hidden (its page
    // gave way to another).
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(1, 1));
    // The same tip object is used again, so the pointer found above still serves.
    ASSERT_TRUE(shownTip->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(shown.Viewport(), &leave);
    EXPECT_FALSE(shownTip->isVisible());
    // Goes by way of another cell, so that the pointer enters (1,1) anew.
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(2, 2));
    QTest::mouseMove(shown.Viewport(), shown.CentreOf(1, 1));
    ASSERT_TRUE(shownTip->isVisible());
    grid.hide();
    EXPECT_FALSE(shownTip->isVisible());
}

} // namespace
