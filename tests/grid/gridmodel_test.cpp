// The grid's model: counts, cells, fixed state bits, rows and columns inserted and deleted,
// item access and the modified rules.

#include "grid/gridcell.h"
#include "grid/gridctrl.h"
#include "tests/grid/recordingowner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A cell class of the test's own, to see SetCellType replace a cell.
class MarkedCell : public CGridCell
{
public:
    // The text by which the tests tell a replaced cell from a plain CGridCell.
    static constexpr const char *ClassName = "MarkedCell";
    const char *GetClassName() const override { return ClassName; }
};

TEST(GridModel, NewGridHasNoCellsAndCountsMakeCellsOfTheDefaultClass)
{
    CGridCtrl grid;
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);

    // With no rows yet the columns have no cells; setting the row count then makes all six.
    ASSERT_TRUE(grid.SetColumnCount(3));
    ASSERT_TRUE(grid.SetRowCount(2));
    for (int row = 0; row < 2; row++) {
        EXPECT_EQ(grid.GetRowHeight(row), grid.GetDefaultCell(false, false)->GetHeight());
        for (int col = 0; col < 3; col++) {
            ASSERT_NE(grid.GetCell(row, col), nullptr);
            EXPECT_STREQ(grid.GetCell(row, col)->GetClassName(), "CGridCell");
        }
    }
    // Column widths come from another default cell than the row heights above: (false, true)
    // instead of (false, false).
    for (int col = 0; col < 3; col++)
        EXPECT_EQ(grid.GetColumnWidth(col), grid.GetDefaultCell(false, true)->GetWidth());
    // Positions just outside either end of the rows give null.
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);
    EXPECT_EQ(grid.GetCell(2, 0), nullptr);
}

TEST(GridModel, FixedCountsSetAndClearTheFixedBits)
{
    CGridCtrl grid(2, 3);
    // Masks the state down to the three fixed bits, so other state cannot disturb the comparison.
    const auto fixedBits = [&](int row, int col) {
        return grid.GetItemState(row, col) & (GIS_FIXED | GIS_FIXEDROW | GIS_FIXEDCOL);
    };
    grid.SetFixedRowCount(1);
    // 0x30 is GIS_FIXED with GIS_FIXEDROW. A cell fixed by its column has 0x50, and the corner,
    // fixed by both, has 0x70, so the shared bit 0x10 is GIS_FIXED.
    for (int col = 0; col < 3; col++)
        EXPECT_EQ(fixedBits(0, col), 0x30u);
    grid.SetFixedColumnCount(1);
    EXPECT_EQ(fixedBits(0, 0), 0x70u);
    EXPECT_EQ(fixedBits(1, 0), 0x50u);
    EXPECT_EQ(fixedBits(1, 1), 0u);
    // The corner loses only the row bit, 0x70 becoming 0x50, because its column still fixes it.
    // The other cells of the row lose GIS_FIXED as well.
    grid.SetFixedRowCount(0);
    EXPECT_EQ(fixedBits(0, 0), 0x50u);
    EXPECT_EQ(fixedBits(0, 1), 0u);
    EXPECT_EQ(fixedBits(0, 2), 0u);
}

TEST(GridModel, CountsAndTheirSideEffects)
{
    CGridCtrl grid(2, 3, 1, 1);
    // More fixed rows than rows makes the grid grow, here from 2 rows to 5.
    grid.SetFixedRowCount(5);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetFixedRowCount(), 5);

    CGridCtrl focused(4, 3, 1, 1);
    focused.SetFocusCell(2, 2);
    // Removing all rows also takes away the fixed rows and the focus cell.
    focused.SetRowCount(0);
    EXPECT_EQ(focused.GetFixedRowCount(), 0);
    EXPECT_FALSE(focused.GetFocusCell().IsValid());

    CGridCtrl same(3, 3);
    // Cleared first so that the flag shows the effect of the calls below: setting the present
    // count again is no change, adding a row is.
    same.SetModified(false);
    EXPECT_TRUE(same.SetRowCount(3));
    EXPECT_FALSE(same.GetModified());
    EXPECT_TRUE(same.SetRowCount(4));
    EXPECT_TRUE(same.GetModified());
}

TEST(GridModel, FocusIsRaisedOutOfTheFixedCells)
{
    CGridCtrl grid(4, 4, 1, 1);
    // Both coordinates lie in the fixed part, so each is raised to the first one outside it.
    grid.SetFocusCell(0, 0);
    EXPECT_EQ(grid.GetFocusCell(), CellId(1, 1));
    EXPECT_TRUE(grid.GetItemState(1, 1) & GIS_FOCUSED);
    // The focus bit has to leave the old cell when the focus moves.
    grid.SetFocusCell(2, 3);
    EXPECT_FALSE(grid.GetItemState(1, 1) & GIS_FOCUSED);
}

TEST(GridModel, InsertRowRulesAndFocusShift)
{
    CGridCtrl empty;
    // A row needs a cell, so inserting one into an empty grid creates a first column too.
    EXPECT_EQ(empty.InsertRow(QString()), 0);
    EXPECT_EQ(empty.GetColumnCount(), 1);
    // The height of this first row is taken from the default cell (true, false).
    EXPECT_EQ(empty.GetRowHeight(0), empty.GetDefaultCell(true, false)->GetHeight());

    CGridCtrl grid(3, 3, 1, 0);
    struct Case { int position; int expected; };
    // The order of the cases matters. The grid has 3 rows with row 0 fixed, so 0, 3 and 7 are
    // refused; inserting at 1 makes 4 rows, and -1 then appends at index 4.
    for (const Case c : {Case{0, -1}, Case{3, -1}, Case{7, -1}, Case{1, 1}, Case{-1, 4}})
        EXPECT_EQ(grid.InsertRow(QString(), c.position), c.expected) << "position " << c.position;
    // A column position equal to the count is accepted, unlike a row position.
    EXPECT_EQ(grid.InsertColumn(QString(), DT_LEFT, 3), 3); // at the count appends
    EXPECT_EQ(grid.InsertColumn(QString(), DT_LEFT, 9), -1);

    CGridCtrl moved(4, 2, 1, 0);
    moved.SetItemText(2, 0, "two");
    moved.SetFocusCell(2, 1);
    // The text goes into column 0 of the new row, and the old row 2 becomes row 3.
    moved.InsertRow("new", 1);
    EXPECT_EQ(moved.GetItemText(1, 0), "new");
    EXPECT_EQ(moved.GetItemText(3, 0), "two");
}

TEST(GridModel, DeleteRowRulesAndFocus)
{
    CGridCtrl grid(5, 2, 1, 0);
    EXPECT_FALSE(grid.DeleteRow(5));
    EXPECT_FALSE(grid.DeleteRow(-1));
    grid.SetItemText(3, 1, "three");
    // Deleting the fixed row lowers the fixed count as well, and old row 3 moves up to row 2.
    EXPECT_TRUE(grid.DeleteRow(0));
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetItemText(2, 1), "three");
    // No fixed row is left, so this empties the grid.
    EXPECT_TRUE(grid.DeleteScrollingRows());
    EXPECT_EQ(grid.GetRowCount(), 0);

    CGridCtrl focused(5, 2, 1, 0);
    focused.SetFocusCell(3, 1);
    // Deleting the focused row leaves no focus cell; the focus does not pass to a neighbour.
    focused.DeleteRow(3);
    EXPECT_FALSE(focused.GetFocusCell().IsValid());
}

TEST(GridModel, SetCellTypeKeepsTheCellsAttributes)
{
    CGridCtrl grid(3, 3, 1, 0);
    grid.SetItemText(1, 1, "4711");
    grid.SetItemBackColor(1, 1, RGB(1, 2, 3));
    grid.SetItemTextColor(1, 1, RGB(4, 5, 6));
    grid.SetItemData(1, 1, 99);
    // Adds the bit to the present state, so the other bits stay; the state read next is what the
    // new cell must carry.
    grid.SetItemState(1, 1, grid.GetItemState(1, 1) | GIS_READONLY);
    const unsigned state = grid.GetItemState(1, 1);

    ASSERT_TRUE(grid.SetCellType(1, 1, CellClassOf<MarkedCell>()));
    // Fetched only after the change, because the call puts a new object in the cell's place.
    const CGridCellBase *cell = grid.GetCell(1, 1);
    EXPECT_STREQ(cell->GetClassName(), "MarkedCell");
    EXPECT_EQ(cell->GetText(), "4711");
    EXPECT_EQ(cell->GetBackColor(), RGB(1, 2, 3));
    EXPECT_EQ(cell->GetTextColor(), RGB(4, 5, 6));
    EXPECT_EQ(cell->GetData(), 99);
    EXPECT_EQ(cell->GetState(), state);
    // What was left to the default cell is now the cell's own.
    EXPECT_EQ(cell->GetFormat(), grid.GetDefaultCell(false, false)->GetFormat());

    // This description has a null second member, and both the single cell and the default class
    // refuse it.
    const GridCellClass notACell{"NotACell", nullptr};
    EXPECT_FALSE(grid.SetCellType(1, 1, &notACell));
    EXPECT_FALSE(grid.SetCellType(9, 1, CellClassOf<MarkedCell>()));
    EXPECT_FALSE(grid.SetDefaultCellType(&notACell));

    // The counts are set again so that (1,1) is in range; the refusal is then due to virtual mode.
    grid.SetVirtualMode(true);
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    EXPECT_FALSE(grid.SetCellType(1, 1, CellClassOf<MarkedCell>()));
}

TEST(GridModel, DefaultCellClassMakesTheNewCells)
{
    CGridCtrl grid(1, 1);
    // The class applies only to cells made from now on: (0,0) exists already and keeps its class.
    ASSERT_TRUE(grid.SetDefaultCellType(CellClassOf<MarkedCell>()));
    grid.SetRowCount(2);
    EXPECT_STREQ(grid.GetCell(0, 0)->GetClassName(), "CGridCell");
    EXPECT_STREQ(grid.GetCell(1, 0)->GetClassName(), "MarkedCell");
}

TEST(GridModel, ModifiedRules)
{
    CGridCtrl grid(3, 3, 1, 0);
    grid.SetModified(false);
    struct Case {
        const char *name;
        std::function<bool(CGridCtrl &)> write;
        // Whether the write is expected to set the modified flags.
        bool marks;
    };
    // Writes of content (text, data and image) mark the cell; writes of looks (colours, format and
    // font) do not.
    const Case cases[] = {
        {"text", [](CGridCtrl &g) { return g.SetItemText(1, 1, "x"); }, true},
        {"data", [](CGridCtrl &g) { return g.SetItemData(1, 1, 5); }, true},
        {"image", [](CGridCtrl &g) { return g.SetItemImage(1, 1, 0); }, true},
        {"formatted", [](CGridCtrl &g) { return g.SetItemTextFormatted(1, 1, "%d", 7); }, true},
        {"back colour", [](CGridCtrl &g) { return g.SetItemBackColor(1, 1, RGB(9, 9, 9)); }, false},
        {"text colour", [](CGridCtrl &g) { return g.SetItemTextColor(1, 1, RGB(9, 9, 9)); }, false},
        {"format", [](CGridCtrl &g) { return g.SetItemFormat(1, 1, DT_RIGHT); }, false},
        {"font", [](CGridCtrl &g) { return g.SetItemFont(1, 1, GridLogFont()); }, false},
    };
    for (const Case &c : cases) {
        // Cleared before each write, or the mark of an earlier case would carry over.
        grid.SetModified(false);
        ASSERT_TRUE(c.write(grid)) << c.name;
        EXPECT_EQ(grid.GetModified(1, 1), c.marks) << c.name;
        EXPECT_EQ(grid.GetModified(), c.marks) << c.name;
    }
    grid.SetItemText(2, 2, "y");
    // Clearing the flag of the grid clears those of its cells too, (2,2) included.
    grid.SetModified(false);
    EXPECT_FALSE(grid.GetModified(2, 2));
}

TEST(GridModel, ItemRecordAppliesTheMaskedFields)
{
    CGridCtrl grid(2, 2);
    GridItem item;
    item.row = 1;
    item.col = 1;
    // The mask decides which fields are applied. The text colour is filled in below but not
    // masked, so the cell keeps CLR_DEFAULT.
    item.mask = GIF_TEXT | GIF_BKCOLOR;
    item.text = "set";
    item.backColor = RGB(10, 20, 30);
    item.textColor = RGB(1, 1, 1);
    ASSERT_TRUE(grid.SetItem(item));
    EXPECT_EQ(grid.GetItemText(1, 1), "set");
    EXPECT_EQ(grid.GetItemBackColor(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(grid.GetItemTextColor(1, 1), CLR_DEFAULT);

    GridItem read;
    read.row = 1;
    read.col = 1;
    read.mask = GIF_TEXT | GIF_FONT;
    ASSERT_TRUE(grid.GetItem(read));
    EXPECT_EQ(read.text, "set");
    // The cell was given no font, so reading it answers that of the default cell.
    EXPECT_EQ(read.font, *grid.GetDefaultCell(false, false)->GetFont());
    item.row = 5;
    EXPECT_FALSE(grid.SetItem(item));
}

TEST(GridModel, OutOfRangeAccessAnswersTheEmptyValues)
{
    CGridCtrl grid(2, 2);
    // The answers differ by getter: an empty text, 0 for data and state, but -1 for the image and
    // the row height.
    EXPECT_EQ(grid.GetItemText(5, 0), "");
    EXPECT_EQ(grid.GetItemData(5, 0), 0);
    EXPECT_EQ(grid.GetItemImage(5, 0), -1);
    EXPECT_EQ(grid.GetItemState(5, 0), 0u);
    EXPECT_FALSE(grid.SetItemText(5, 0, "x"));
    EXPECT_FALSE(grid.SetCell(5, 0, nullptr));
    EXPECT_EQ(grid.GetRowHeight(5), -1);
    // Column 0 exists, so it is the negative width that is refused.
    EXPECT_FALSE(grid.SetColumnWidth(0, -1));
}

TEST(GridModel, DefaultCellsReadAsReadOnlyAndIgnoreStateAndData)
{
    CGridCtrl grid;
    CGridDefaultCell *cell = grid.GetDefaultCell(false, false);
    // Both setters are without effect on a default cell, which goes on reporting GIS_READONLY and
    // no data.
    cell->SetState(GIS_SELECTED);
    cell->SetData(42);
    EXPECT_EQ(cell->GetState(), unsigned(GIS_READONLY));
    EXPECT_EQ(cell->GetData(), 0);
    EXPECT_EQ(cell->GetFormat(), 0x8824u);
}

TEST(GridModel, EmptyCellMeasuresAsItsDefaultCell)
{
    CGridCtrl grid(2, 2);
    const CGridDefaultCell *defaultCell = grid.GetDefaultCell(false, false);
    // An empty text has no extent of its own, so the size falls back to the default cell's width
    // and height.
    EXPECT_EQ(grid.GetCell(1, 1)->GetTextExtent(QString()),
              QSize(defaultCell->GetWidth(), defaultCell->GetHeight()));
}

TEST(GridSelection, ShrinkingDropsSelectedCellsOutsideTheGrid)
{
    CGridCtrl grid(10, 4, 1, 1);
    // Rows 1 to 9 by columns 1 to 3 make 27 cells. Keeping rows 1 to 4 leaves 12, and keeping only
    // column 1 of those leaves 4.
    grid.SelectCells(1, 1, 9, 3);
    EXPECT_EQ(grid.GetSelectionSize(), 27);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.GetSelectionSize(), 12);
    grid.SetColumnCount(2);
    EXPECT_EQ(grid.GetSelectionSize(), 4);
    const CellRange range = grid.GetSelectedCellRange();
    EXPECT_EQ(range, CellRange(1, 1, 4, 1));
}

TEST(GridSelection, DisabledSelectionSelectsNothing)
{
    CGridCtrl grid(5, 5, 1, 1);
    grid.EnableSelection(false);
    // Selecting everything does nothing here, and the selected range is invalid, not an empty
    // block.
    grid.SelectAll();
    EXPECT_EQ(grid.GetSelectionSize(), 0);
    EXPECT_FALSE(grid.IsCellSelected(2, 2));
    EXPECT_FALSE(grid.GetSelectedCellRange().IsValid());
}

} // namespace

namespace {

TEST(GridFont, DescriptionAndQtFontConvertBothWays)
{
    GridLogFont logFont;
    // A negative height is a size in pixels, so -14 gives 14; the weight 700 is QFont's Bold.
    logFont.height = -14;
    logFont.weight = 700;
    logFont.italic = 1;
    std::strcpy(logFont.faceName, "DejaVu Sans");
    const QFont font = LogFontToQFont(logFont);
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.family(), "DejaVu Sans");
    // The way back must give an equal description, so size, weight, slant and face name all have
    // to survive.
    EXPECT_EQ(QFontToLogFont(font), logFont);

    // The stored all-zero description is the default font.
    const QFont standard = LogFontToQFont(GridLogFont());
    EXPECT_FALSE(standard.bold());
    EXPECT_FALSE(standard.italic());
}

} // namespace
