// Geometry, scroll bars, repainting and the pixels a grid paints.

#include "tests/grid/gridfixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

namespace {

// Checks where a grid places its cells, how far its scroll bars travel and which pixels it paints.
// The geometry tests start from one layout, columns 50 pixels wide and rows 20 high with a fixed
// heading row and column, so the expected cells and rectangles can be worked out by hand. The
// repaint test counts Paint events through an event filter and has to run the event loop before it
// reads the count. The paint tests render with grab() and get their cells from PaintCallback.
class RepaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints++;
        // False passes the event on, so the viewport still paints while it is being counted.
        return false;
    }
};

TEST(GridGeometry, CellFromPointAndCellRectangles)
{
    // A point is divided by the cell size: (199, 99) gives column 199 / 50 = 3 and row 99 / 20 =
    // 4. The points 49, 19 and 50, 20 sit on either side of a cell border. An x left of the grid
    // gives column -1 and leaves the row valid.
    ShownGrid shown(20, 5, 200, 100);
    CGridCtrl &grid = shown.grid;
    struct Case { QPoint point; CellId cell; };
    for (const Case c : {Case{{10, 10}, CellId(0, 0)}, Case{{60, 30}, CellId(1, 1)},
                         Case{{199, 99}, CellId(4, 3)}, Case{{49, 19}, CellId(0, 0)},
                         Case{{50, 20}, CellId(1, 1)}, Case{{-1, 5}, CellId(0, -1)}})
        EXPECT_EQ(grid.CellFromPoint(c.point), c.cell) << c.point.x() << "," << c.point.y();
    // With false the fixed cells are no hits: x 10 lies in the heading column, so the column is
    // -1, but row 1 is still found.
    EXPECT_EQ(grid.CellFromPoint(QPoint(10, 30), false), CellId(1, -1));

    GridRect rect;
    ASSERT_TRUE(grid.GetCellRectangle(1, 1, rect));
    // Right and bottom are inclusive, so a 50 by 20 cell at (50, 20) ends at (99, 39).
    EXPECT_EQ(rect, GridRect(50, 20, 99, 39));
    ASSERT_TRUE(grid.GetCellRectangle(0, 2, rect));
    EXPECT_EQ(rect, GridRect(100, 0, 149, 19));
    EXPECT_FALSE(grid.GetCellRectangle(20, 1, rect));
    // The range leaves out the fixed row and column. Column 4 would begin at x 200, just past the
    // edge.
    EXPECT_EQ(grid.GetVisibleCellRange(), CellRange(1, 1, 4, 3));
}

TEST(GridGeometry, ScrolledTopLeftStepsPastAPartlyScrolledRow)
{
    ShownGrid shown(20, 5, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetFixedRowCount(2);
    // Two fixed rows cover y 0 to 39. Scrolled by 5, row 2 has lost its top 5 pixels, so it is
    // passed over whole and row 3 comes first below them.
    grid.SetScrollPosition(SB_VERT, 5);
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CellId(3, 1));
    EXPECT_EQ(grid.CellFromPoint(QPoint(60, 45)), CellId(3, 1));
    GridRect rect;
    EXPECT_FALSE(grid.GetCellRectangle(2, 1, rect)); // scrolled out above
}

TEST(GridGeometry, HiddenColumnIsNeverHitAndTakesNoRoom)
{
    ShownGrid shown(5, 5, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetColumnWidth(2, 0);
    for (int x = 0; x < 200; x++)
        EXPECT_NE(grid.CellFromPoint(QPoint(x, 30)).col, 2) << x;
    // Columns 0 and 1 fill x 0 to 99 and column 2 adds nothing, so x 110 falls in column 3.
    EXPECT_EQ(grid.CellFromPoint(QPoint(110, 30)), CellId(1, 3));
}

TEST(GridGeometry, DividerTests)
{
    ShownGrid shown(5, 5, 200, 100);
    CGridCtrl &grid = shown.grid;
    struct Case { QPoint point; bool column; bool row; };
    // The edge at x 100 is hit from both sides, by 98 and 101, but only in the heading row, so
    // (98, 30) is refused. Row edges are tried in the heading column, around y 40. The grid's own
    // left and top edges are not dividers.
    for (const Case c : {Case{{98, 10}, true, false}, Case{{101, 10}, true, false},
                         Case{{75, 10}, false, false}, Case{{1, 10}, false, false},
                         Case{{98, 30}, false, false}, Case{{10, 38}, false, true},
                         Case{{10, 41}, false, true}, Case{{10, 1}, false, false}}) {
        EXPECT_EQ(grid.IsOverColumnDivider(c.point), c.column) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(grid.IsOverRowDivider(c.point), c.row) << c.point.x() << "," << c.point.y();
    }
}

TEST(GridScrollBars, NoVerticalBarWhenTheRowsFitExactly)
{
    ShownGrid exact(5, 4, 200, 100);
    EXPECT_FALSE(exact.grid.IsVertScrollBarShown());
    EXPECT_FALSE(exact.grid.IsHorzScrollBarShown());
    EXPECT_EQ(exact.grid.GetVScrollMax(), 0);

    ShownGrid taller(6, 4, 200, 100);
    EXPECT_TRUE(taller.grid.IsVertScrollBarShown());
    // Five rows scroll below the heading, 5 * 20 = 100 pixels, and the maximum is the last of
    // these, 99.
    EXPECT_EQ(taller.grid.GetVScrollMax(), 99);
}

TEST(GridScrollBars, LineDownAtTheEndChangesAndRepaintsNothing)
{
    ShownGrid shown(30, 3, 150, 100);
    CGridCtrl &grid = shown.grid;
    RepaintCounter counter;
    shown.Viewport()->installEventFilter(&counter);

    grid.OnVScroll(SB_LINEDOWN);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 20);
    // A count above zero shows that the counter works; without it the zero at the end would mean
    // nothing.
    EXPECT_GT(counter.paints, 0);

    grid.OnVScroll(SB_BOTTOM);
    // Paints queued by the jump to the bottom must be delivered before the count is reset, or they
    // would be charged to the next line down.
    QCoreApplication::processEvents();
    const int end = grid.GetScrollPosition(SB_VERT);
    counter.paints = 0;
    grid.OnVScroll(SB_LINEDOWN);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), end);
    EXPECT_EQ(counter.paints, 0);
}

TEST(GridScrollBars, ScrollBarArrowStepsByARow)
{
    ShownGrid shown(30, 3, 150, 100);
    // triggerAction moves by the bar's own single step, which therefore has to be one row, 20
    // pixels.
    shown.grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(shown.grid.GetScrollPosition(SB_VERT), 20);
    EXPECT_EQ(shown.grid.GetTopLeftScrolledCell().row, 2);
}

// Gives a cell a green background and no text, so that no glyph covers the pixel a test samples. A
// non-zero param is the address of the grid being painted; 0 asks for the colour alone.
bool PaintCallback(GridDispInfo *info, LPARAM param)
{
    info->item.backColor = RGB(0, 200, 0);
    info->item.text.clear();
    if (param) {
        // The crossings pane hides filtered rows from its callback, in the middle of a paint.
        auto *grid = reinterpret_cast<CGridCtrl *>(param);
        if (info->item.row == 2)
            grid->SetRowHeight(2, 0);
    }
    return true;
}

TEST(GridPaint, VirtualCellsShowTheCallbacksColourAndTheGridLines)
{
    ShownGrid shown(1, 1, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetVirtualMode(true);
    grid.SetRowCount(10);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    for (int col = 0; col < 4; col++)
        grid.SetColumnWidth(col, 50);
    grid.SetGridLineColor(RGB(255, 0, 255));
    grid.SetCellCallback(PaintCallback, 0);

    const QImage lines = grid.grab().toImage();
    GridRect cell;
    grid.GetCellRectangle(2, 1, cell);
    EXPECT_EQ(lines.pixelColor((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2),
              QColor(0, 200, 0));
    // The lines take the last pixel column and row inside the cell, so they are looked for at
    // right and bottom and not beyond them.
    EXPECT_EQ(lines.pixelColor(cell.right, (cell.top + cell.bottom) / 2), QColor(255, 0, 255));
    EXPECT_EQ(lines.pixelColor((cell.left + cell.right) / 2, cell.bottom), QColor(255, 0, 255));

    grid.SetGridLines(GL_NONE);
    const QImage plain = grid.grab().toImage();
    bool magenta = false;
    for (int y = 0; y < plain.height(); y++)
        for (int x = 0; x < plain.width(); x++)
            magenta = magenta || plain.pixelColor(x, y) == QColor(255, 0, 255);
    EXPECT_FALSE(magenta);
}

TEST(GridPaint, RowHiddenByTheCallbackDuringThePaintFollowsAfterIt)
{
    ShownGrid shown(1, 1, 200, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetVirtualMode(true);
    grid.SetRowCount(10);
    grid.SetColumnCount(3);
    grid.SetFixedRowCount(1);
    grid.SetCellCallback(PaintCallback, reinterpret_cast<LPARAM>(&grid));
    const int before = grid.GetRowHeight(2);
    // A row already at height 0 would let the checks below pass without the callback having hidden
    // anything.
    ASSERT_GT(before, 0);
    grid.grab();
    EXPECT_EQ(grid.GetRowHeight(2), 0);
    grid.grab(); // painting again with the row hidden
    EXPECT_EQ(grid.GetRowHeight(2), 0);
}

} // namespace
