// In-place editing: typing starts an editor, its end keys and the owner's answers.

#include "grid/gridcelleditor.h"
#include "grid/gridcellnumeric.h"
#include "tests/grid/gridfixture.h"

#include <gtest/gtest.h>

namespace {


// Exercises in-place editing with real key events on a shown grid. Each test starts from
// EditFixture, with the focus on a cell holding "old"; a key sent to the grid opens an editor, and
// later keys go to that editor, which RunningEditor finds as the visible one under the viewport.
// The stored text, the modified flags and the owner's events then show how the edit ended.
CGridCellEditor *RunningEditor(ShownGrid &shown)
{
    for (CGridCellEditor *editor : shown.Viewport()->findChildren<CGridCellEditor *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

struct EditFixture : ::testing::Test
{
    EditFixture() : shown(5, 4, 300, 200)
    {
        // The window is made active before the grid takes the keyboard focus. The result of the
        // wait is dropped, so a platform that does not activate windows does not fail here.
        shown.grid.activateWindow();
        (void)QTest::qWaitForWindowActive(&shown.grid);
        shown.grid.setFocus();
        shown.grid.SetItemText(1, 1, "old");
        shown.grid.SetItemText(1, 2, "next");
        // Cleared after the texts are set, since setting a text marks the grid modified; the
        // events are cleared last, so a test sees its own only.
        shown.grid.SetModified(false);
        shown.grid.SetFocusCell(1, 1);
        shown.owner.Clear();
    }
    ShownGrid shown;
};

TEST_F(EditFixture, TypingReplacesTheTextAndEnterStoresItWithOneEndNotification)
{
    // The first key both opens the editor and replaces "old"; the next two go to the editor and
    // make "712".
    QTest::keyClicks(&shown.grid, "7");
    CGridCellEditor *editor = RunningEditor(shown);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "7");
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets posted events run before the result is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.grid.GetItemText(1, 1), "712");
    EXPECT_TRUE(shown.grid.GetModified(1, 1));
    EXPECT_EQ(shown.owner.Events(), (std::vector<std::string>{"BEGINEDIT(1,1)", "ENDEDIT(1,1)"}));
    EXPECT_EQ(RunningEditor(shown), nullptr);
}

TEST_F(EditFixture, RefusingOwnerGetsTheOldTextBackUnmodified)
{
    // The owner refuses the new text at the end of the edit, so neither the cell nor the grid may
    // count as modified.
    shown.owner.answer = [](int code, int, int) { return code == GN_ENDEDIT ? -1 : 0; };
    QTest::keyClicks(&shown.grid, "x");
    QTest::keyClick(RunningEditor(shown), Qt::Key_Return);
    EXPECT_EQ(shown.grid.GetItemText(1, 1), "old");
    EXPECT_FALSE(shown.grid.GetModified(1, 1));
    EXPECT_FALSE(shown.grid.GetModified());

    // Refusing the start instead means that no editor appears at all.
    shown.owner.answer = [](int code, int, int) { return code == GN_BEGINEDIT ? -1 : 0; };
    QTest::keyClicks(&shown.grid, "y");
    EXPECT_EQ(RunningEditor(shown), nullptr);
}

TEST_F(EditFixture, EscapeRestoresTheTextAndSendsNoEndNotification)
{
    QTest::keyClicks(&shown.grid, "z");
    QTest::keyClick(RunningEditor(shown), Qt::Key_Escape);
    EXPECT_EQ(shown.grid.GetItemText(1, 1), "old");
    EXPECT_EQ(shown.owner.Events(), std::vector<std::string>{"BEGINEDIT(1,1)"});
}

TEST_F(EditFixture, RightEndsATypedEditAndMovesItButMovesTheCaretOfAMouseEdit)
{
    QTest::keyClicks(&shown.grid, "a");
    // An edit begun by typing treats Right as an end key: "a" is stored and the next cell opens
    // with its whole text selected.
    QTest::keyClick(RunningEditor(shown), Qt::Key_Right);
    EXPECT_EQ(shown.grid.GetItemText(1, 1), "a");
    EXPECT_EQ(shown.grid.GetFocusCell(), CellId(1, 2));
    CGridCellEditor *next = RunningEditor(shown);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "next");
    EXPECT_EQ(next->selectedText(), "next");
    // Closed first, so that RunningEditor can find only the editor started below.
    QTest::keyClick(next, Qt::Key_Escape);

    // The mouse button as the starting key makes this a mouse edit, in which Right stays inside
    // the text.
    shown.grid.OnEditCell(1, 1, QPoint(2, 2), VK_LBUTTON);
    CGridCellEditor *mouse = RunningEditor(shown);
    ASSERT_NE(mouse, nullptr);
    mouse->setCursorPosition(0);
    QTest::keyClick(mouse, Qt::Key_Right);
    EXPECT_EQ(RunningEditor(shown), mouse);
    EXPECT_EQ(mouse->cursorPosition(), 1);
    QTest::keyClick(mouse, Qt::Key_Return);
}

TEST_F(EditFixture, NumericCellKeepsOnlyDigitsAndReadOnlyCellsStartNoEdit)
{
    ASSERT_TRUE(shown.grid.SetCellType(2, 1, CellClassOf<CGridCellNumeric>()));
    shown.grid.SetFocusCell(2, 1);
    QTest::keyClicks(&shown.grid, "1");
    CGridCellEditor *editor = RunningEditor(shown);
    ASSERT_NE(editor, nullptr);
    // The letters are dropped, so "1" followed by "2a3b" gives "123".
    QTest::keyClicks(editor, "2a3b");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(shown.grid.GetItemText(2, 1), "123");
    // Tab may have opened an editor in the next cell; left open, it would spoil the null checks
    // below.
    if (CGridCellEditor *moved = RunningEditor(shown))
        QTest::keyClick(moved, Qt::Key_Escape);

    shown.grid.SetItemState(3, 1, shown.grid.GetItemState(3, 1) | GIS_READONLY);
    shown.grid.SetFocusCell(3, 1);
    QTest::keyClicks(&shown.grid, "5");
    EXPECT_EQ(RunningEditor(shown), nullptr);
    // Cell (1,1) is not read-only, so here the switch of the whole grid alone prevents the edit.
    shown.grid.SetEditable(false);
    shown.grid.SetFocusCell(1, 1);
    QTest::keyClicks(&shown.grid, "5");
    EXPECT_EQ(RunningEditor(shown), nullptr);
}

} // namespace
