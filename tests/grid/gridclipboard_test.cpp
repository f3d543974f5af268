// Clipboard text of the grids and drag and drop.

#include "tests/grid/gridfixture.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

namespace {

// Checks the text a grid puts into and takes from QMimeData, and the drag and drop that carries
// it. Tests of plain copy and paste drive an unshown CGridCtrl, with a recording owner where
// notifications or refusals matter. TextData gives the caller ownership of the data, so tests lend
// it to the grid with get(). DragRecordingGrid ends a drag at once with a chosen action, and a
// shown grid is used where drops must hit a cell by its position.
std::unique_ptr<QMimeData> TextData(const QByteArray &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData("text/plain", text);
    return data;
}

TEST(GridClipboard, CopyGivesTabsBetweenCellsAndLineFeedsBetweenRows)
{
    // Row 0 is fixed, so the texts go one row lower; no column is fixed, so columns match the
    // array.
    CGridCtrl grid(4, 4, 1, 0);
    const char *texts[2][3] = {{"a", "b", "c"}, {"d", "e", "f"}};
    for (int row = 0; row < 2; row++)
        for (int col = 0; col < 3; col++)
            grid.SetItemText(row + 1, col, texts[row][col]);
    grid.SelectCells(1, 0, 2, 2);
    // The copied data belongs to the caller, hence the smart pointer.
    std::unique_ptr<QMimeData> data(grid.CopyTextFromGrid());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data("text/plain"), QByteArray("a\tb\tc\nd\te\tf"));

    // Taking the middle cell out of the selection empties its place but keeps both tabs, so "c"
    // stays in the third column.
    grid.SetItemState(1, 1, grid.GetItemState(1, 1) & ~GIS_SELECTED);
    data.reset(grid.CopyTextFromGrid());
    EXPECT_EQ(data->data("text/plain"), QByteArray("a\t\tc\nd\te\tf"));

    grid.ResetSelectedRange();
    EXPECT_EQ(grid.CopyTextFromGrid(), nullptr);
}

TEST(GridClipboard, PastePastTheLastRowAsksForRowsAndSelectsThePastedBlock)
{
    CGridCtrl grid(3, 3, 1, 0);
    RecordingOwner owner;
    grid.SetOwner(&owner);
    // The four texts end in row 2, the last row, so the requests for row 3 come from the closing
    // line break alone.
    ASSERT_TRUE(grid.PasteTextToGrid(CellId(1, 1), TextData("1\t2\r\n3\t4\r\n").get(), true));
    EXPECT_EQ(grid.GetItemText(1, 1), "1");
    EXPECT_EQ(grid.GetItemText(1, 2), "2");
    EXPECT_EQ(grid.GetItemText(2, 1), "3");
    EXPECT_EQ(grid.GetItemText(2, 2), "4");
    const std::vector<std::string> events = owner.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "NEWROW(3,0)"), 2);
    // Two row requests plus two notifications for each of the four cells make 10, which leaves
    // room for no other event.
    EXPECT_EQ(events.size(), 2u + 4u * 2u);
    EXPECT_EQ(grid.GetSelectedCellRange(), CellRange(1, 1, 2, 2));
    EXPECT_EQ(grid.GetSelectionSize(), 4);
}

TEST(GridClipboard, OwnerThatAddsRowsReceivesTheWholeList)
{
    CGridCtrl grid(2, 3, 1, 0);
    struct Appender : RecordingOwner
    {
        // Must be set before the owner is attached, because OnGridNotify uses it unchecked.
        CGridCtrl *grid = nullptr;
        LRESULT OnGridNotify(int id, GridNotifyHeader *header) override
        {
            // The row is added while the paste is still running, so the paste has to notice the
            // new row count. With two rows at the start, "22" and "33" need rows 2 and 3.
            if (header->code == GN_NEWROW)
                grid->InsertRow(QString());
            return RecordingOwner::OnGridNotify(id, header);
        }
    } owner;
    owner.grid = &grid;
    grid.SetOwner(&owner);
    ASSERT_TRUE(grid.PasteTextToGrid(CellId(1, 1), TextData("11\n22\n33\n").get(), false));
    EXPECT_EQ(grid.GetItemText(3, 1), "33");
    EXPECT_EQ(grid.GetSelectionSize(), 0);
}

TEST(GridClipboard, RefusedCellIsSkippedAndHiddenColumnsArePassed)
{
    CGridCtrl grid(3, 4, 1, 0);
    RecordingOwner owner;
    // An answer of -1 to GN_BEGINEDIT refuses the cell; 0 lets the grid go on.
    owner.answer = [](int code, int, int col) { return code == GN_BEGINEDIT && col == 1 ? -1 : 0; };
    grid.SetOwner(&owner);
    grid.SetColumnWidth(2, 0);
    // " x " loses its spaces, "y" meets the refusing column 1 and is dropped, and "z" passes the
    // zero-width column 2 into column 3. A refused cell uses up its text, a hidden one does not.
    ASSERT_TRUE(grid.PasteTextToGrid(CellId(1, 0), TextData(" x \ty\tz").get(), true));
    EXPECT_EQ(grid.GetItemText(1, 0), "x");
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_EQ(grid.GetItemText(1, 2), "");
    EXPECT_EQ(grid.GetItemText(1, 3), "z");
}

TEST(GridClipboard, TextGoesOnlyIntoEditableCells)
{
    CGridCtrl grid(3, 3, 1, 0);
    grid.SetEditable(false);
    grid.SetDragDropAllowed(true);
    EXPECT_FALSE(grid.PasteTextToGrid(CellId(1, 1), TextData("x").get(), true));
    // Writing from code still works in a grid that is not editable; pasting and cutting do not.
    grid.SetItemText(1, 1, "kept");
    grid.SelectCells(1, 1, 1, 1);
    grid.CutSelectedText();
    EXPECT_EQ(grid.GetItemText(1, 1), "kept");
}

class DragRecordingGrid : public CGridCtrl
{
public:
    // The action with which the next drag will claim to have ended.
    Qt::DropAction result = Qt::MoveAction;
    int drags = 0;

protected:
    // Takes over the data and deletes it, then returns without waiting for a pointer.
    Qt::DropAction RunDragLoop(QMimeData *data) override
    {
        drags++;
        delete data;
        return result;
    }
};

TEST(GridDragDrop, CutOnMoveCutsOnceWhenTheDragEndedAsAMove)
{
    DragRecordingGrid grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(2);
    grid.SetDragDropAllowed(true);
    grid.SetCutOnDragMove(true);
    grid.SetItemText(1, 1, "moved");
    grid.SelectCells(1, 1, 1, 1);
    // The copy comes first: its text and selection must survive for the second drag to have
    // something to cut.
    grid.result = Qt::CopyAction;
    grid.OnBeginDrag();
    EXPECT_EQ(grid.GetItemText(1, 1), "moved");
    grid.result = Qt::MoveAction;
    grid.OnBeginDrag();
    EXPECT_EQ(grid.drags, 2);
    EXPECT_EQ(grid.GetItemText(1, 1), "");
    EXPECT_EQ(grid.GetMouseMode(), GMM_NONE);
}

TEST(GridDragDrop, DropsNeedAcceptDropsAndANonFixedCell)
{
    ShownGrid shown(4, 3, 200, 200);
    CGridCtrl &grid = shown.grid;
    grid.SetDragDropAllowed(true);
    const auto data = TextData("dropped");
    // Allowing drag and drop is not enough while the widget itself does not accept drops.
    EXPECT_EQ(grid.OnDragEnter(data.get(), Qt::NoModifier, shown.CentreOf(2, 2)), Qt::IgnoreAction);
    grid.SetAcceptDrops(true);
    EXPECT_EQ(grid.OnDragEnter(data.get(), Qt::NoModifier, shown.CentreOf(0, 2)), Qt::IgnoreAction);
    // The Control key turns the drop into a copy. Dragging over the cell highlights it, and the
    // drop has to clear that mark again.
    EXPECT_EQ(grid.OnDragOver(data.get(), Qt::ControlModifier, shown.CentreOf(2, 2)), Qt::CopyAction);
    EXPECT_TRUE(grid.GetItemState(2, 2) & GIS_DROPHILITED);
    EXPECT_TRUE(grid.OnDrop(data.get(), shown.CentreOf(2, 2)));
    EXPECT_EQ(grid.GetItemText(2, 2), "dropped");
    EXPECT_FALSE(grid.GetItemState(2, 2) & GIS_DROPHILITED);
}

} // namespace
