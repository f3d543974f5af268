// The keyboard: focus moves, selection from the anchor, the notification pairs.

#include "tests/grid/gridfixture.h"

#include <gtest/gtest.h>

namespace {

// Sends key events to a shown grid and checks where the focus goes, what is selected and what the
// owner hears. FocusMoves runs a table of KeyCase entries, and the other tests take one behaviour
// each, such as paging, selecting, deleting or scrolling. Row 0 and column 0 are fixed, so (1,1)
// is the first cell the focus can reach. Nearly all tests set a focus cell first, since without
// one the keys have no effect.
struct KeyCase
{
    // Printed when a case fails, as all cases share one check.
    const char *name;
    CellId from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    CellId expected;
};

TEST(GridKeys, FocusMoves)
{
    // The cases assume 10 rows and 5 columns with row 3 and column 3 hidden. Down from row 2
    // therefore lands on row 4, and the last cell is (9,4).
    const KeyCase cases[] = {
        {"down", CellId(1, 1), Qt::Key_Down, Qt::NoModifier, CellId(2, 1)},
        {"down over hidden row", CellId(2, 1), Qt::Key_Down, Qt::NoModifier, CellId(4, 1)},
        {"up over hidden row", CellId(4, 1), Qt::Key_Up, Qt::NoModifier, CellId(2, 1)},
        {"up stops at the headings", CellId(1, 1), Qt::Key_Up, Qt::NoModifier, CellId(1, 1)},
        {"left stops at the headings", CellId(1, 1), Qt::Key_Left, Qt::NoModifier, CellId(1, 1)},
        {"right over hidden column", CellId(1, 2), Qt::Key_Right, Qt::NoModifier, CellId(1, 4)},
        {"tab in the row", CellId(1, 1), Qt::Key_Tab, Qt::NoModifier, CellId(1, 2)},
        {"tab wraps to the next shown row", CellId(2, 4), Qt::Key_Tab, Qt::NoModifier, CellId(4, 1)},
        {"tab on the last cell stays", CellId(9, 4), Qt::Key_Tab, Qt::NoModifier, CellId(9, 4)},
        {"shift tab wraps back", CellId(4, 1), Qt::Key_Backtab, Qt::ShiftModifier, CellId(2, 4)},
        {"home", CellId(5, 4), Qt::Key_Home, Qt::NoModifier, CellId(5, 1)},
        {"ctrl home", CellId(5, 4), Qt::Key_Home, Qt::ControlModifier, CellId(1, 1)},
        {"end", CellId(5, 1), Qt::Key_End, Qt::NoModifier, CellId(5, 4)},
        {"ctrl end", CellId(1, 1), Qt::Key_End, Qt::ControlModifier, CellId(9, 4)},
    };
    for (const KeyCase &c : cases) {
        // A new grid for each case keeps focus and selection from carrying over.
        ShownGrid shown(10, 5, 300, 300);
        // A height of 0 hides the row, as a width of 0 hides the column.
        shown.grid.SetRowHeight(3, 0);
        shown.grid.SetColumnWidth(3, 0);
        shown.grid.SetFocusCell(c.from);
        QTest::keyClick(&shown.grid, c.key, c.modifiers);
        EXPECT_EQ(shown.grid.GetFocusCell(), c.expected) << c.name;
    }
}

TEST(GridKeys, PageKeysMoveByTheScrolledRows)
{
    // Fifty rows need 1000 pixels, and the window shows at most four whole rows below the heading,
    // so there is plenty to scroll.
    ShownGrid shown(50, 3, 200, 110);
    CGridCtrl &grid = shown.grid;
    grid.SetFocusCell(2, 1);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    const int down = grid.GetFocusCell().row;
    EXPECT_GT(down, 2);
    // The focus moves by as many rows as the view scrolled. The top row was 1 at first: if it
    // became 5, the focus would go from 2 to 6.
    EXPECT_EQ(down - 2, grid.GetTopLeftScrolledCell().row - 1);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.GetFocusCell().row, 2);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.GetFocusCell().row, 1); // nothing left to scroll: the first row
}

TEST(GridKeys, ArrowsSelectTheNewCellAndShiftExtendsFromTheAnchor)
{
    ShownGrid shown(10, 5, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetFocusCell(2, 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    // A plain arrow selects just the new cell, which becomes the anchor for the Shift keys that
    // follow. The events hold one pair only, so setting the focus from code told the owner
    // nothing.
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(3, 2, 3, 2));
    EXPECT_EQ(shown.owner.Events(), (std::vector<std::string>{"SELCHANGING(3,2)", "SELCHANGED(3,2)"}));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    // From the anchor (3,2), one step down and one to the right reach (4,3), a block of 2 by 2
    // cells.
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(3, 2, 4, 3));
    EXPECT_EQ(grid.GetSelectionSize(), 4);

    grid.SetListMode(true);
    grid.SetFocusCell(5, 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    // In list mode the same keys select whole rows, from column 1 on, as column 0 is fixed.
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(6, 1, 6, 4));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(6, 1, 7, 4));
}

TEST(GridKeys, CtrlASelectsEverythingBetweenItsTwoNotifications)
{
    ShownGrid shown(6, 4, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetFocusCell(2, 2);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    // The fixed row and column stay out: 6 by 4 cells leave 5 by 3.
    EXPECT_EQ(grid.GetSelectionSize(), 5 * 3);
    // The first notification names no cell, the second the focus cell.
    EXPECT_EQ(shown.owner.Events(), (std::vector<std::string>{"SELCHANGING(-1,-1)", "SELCHANGED(2,2)"}));
}

TEST(GridKeys, DeleteCutsTheSelectionThenNotifies)
{
    ShownGrid shown(6, 4, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetItemText(2, 1, "a");
    grid.SetItemText(2, 2, "b");
    grid.SetFocusCell(2, 1);
    grid.SelectCells(2, 1, 2, 2);
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(grid.GetItemText(2, 1), "");
    EXPECT_EQ(grid.GetItemText(2, 2), "");
    std::vector<std::string> events = shown.owner.Events();
    ASSERT_FALSE(events.empty());
    // The key is reported after the cut, so an owner handling it finds the cells already empty.
    // Each of the two cells is also expected to have gone through the cut, and (2,2) to have ended
    // its edit once.
    EXPECT_EQ(events.back(), "DELETEKEY(2,1)");
    EXPECT_EQ(std::count(events.begin(), events.end(), "ENDEDIT(2,2)"), 1);
}

TEST(GridKeys, WithoutAFocusCellKeysDoNothing)
{
    ShownGrid shown(6, 4, 300, 300);
    CGridCtrl &grid = shown.grid;
    grid.SetItemText(2, 1, "kept");
    // Selecting from code leaves the grid without a focus cell, which is the state this test
    // needs.
    grid.SelectCells(2, 1, 2, 1);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Delete, Qt::Key_End})
        QTest::keyClick(&grid, key);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_EQ(grid.GetItemText(2, 1), "kept");
    EXPECT_EQ(grid.GetSelectionSize(), 1);
    // Besides the keys, this covers the two calls above: neither text nor selection set from code
    // reaches the owner.
    EXPECT_TRUE(shown.owner.Events().empty());
}

TEST(GridKeys, WithSelectionOffArrowsMoveTheFocusOnly)
{
    ShownGrid shown(6, 4, 300, 300);
    CGridCtrl &grid = shown.grid;
    // Turning selection off leaves the focus free to move, but the cell it reaches does not count
    // as selected.
    grid.EnableSelection(false);
    grid.SetFocusCell(1, 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetFocusCell(), CellId(2, 1));
    EXPECT_EQ(grid.GetSelectionSize(), 0);
    EXPECT_FALSE(grid.IsCellSelected(2, 1));
}

TEST(GridKeys, TabWrapScrollsToTheStartOfTheNextRow)
{
    // Eight columns need 400 pixels of a window 200 wide, so column 7 can be seen only after
    // scrolling.
    ShownGrid shown(30, 8, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetFocusCell(4, 7);
    grid.EnsureVisible(4, 7);
    // Without this the later check for position 0 would prove nothing.
    ASSERT_GT(grid.GetScrollPosition(SB_HORZ), 0);
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetFocusCell(), CellId(5, 1));
    EXPECT_EQ(grid.GetScrollPosition(SB_HORZ), 0);
    EXPECT_TRUE(grid.IsCellOnScreen(5, 1));
}

TEST(GridKeys, AutoscrollWhileSelectingBelowTheWindow)
{
    ShownGrid shown(40, 3, 150, 100);
    CGridCtrl &grid = shown.grid;
    QTest::mousePress(shown.Viewport(), Qt::LeftButton, {}, shown.CentreOf(2, 1));
    // With the button held, the pointer goes 50 pixels below the window, which is 100 high.
    QTest::mouseMove(shown.Viewport(), QPoint(60, 150));
    // The timer's method is called directly, so the test does not depend on real time.
    for (int i = 0; i < 3; i++)
        grid.OnTimer();
    EXPECT_GT(grid.GetScrollPosition(SB_VERT), 0);
    EXPECT_EQ(grid.GetSelectedCellRange().GetMinRow(), 2);
    // Rows 0 to 4 fill the 100 pixels, so a higher row can be reached only by scrolling, while the
    // pressed row 2 stays the anchor.
    EXPECT_GT(grid.GetSelectedCellRange().GetMaxRow(), 4);
    QTest::mouseRelease(shown.Viewport(), Qt::LeftButton, {}, QPoint(60, 150));
}

} // namespace
