// Sizes, fitting to the window and sorting.

#include "grid/gridctrl.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A grid whose client area is exactly the given size: no frame, scroll bars off.
void MakeClientSize(CGridCtrl &grid, int width, int height)
{
    // A frame would take its width off the viewport on each side, and the column sums below count
    // on every pixel.
    grid.setFrameStyle(QFrame::NoFrame);
    grid.resize(width, height);
}

TEST(GridSizes, ExpandColumnsToFitShrinksEvenlyWithTheRemainderFirst)
{
    CGridCtrl grid(3, 4, 1, 1);
    MakeClientSize(grid, 200, 100);
    const int widths[] = {20, 60, 70, 60};
    for (int col = 0; col < 4; col++)
        grid.SetColumnWidth(col, widths[col]);
    ASSERT_EQ(grid.GetTotalWidth(), 210);
    // With false the fixed column keeps its 20. The 10 pixels too many are shared by the other
    // three, 10 / 3 = 3 each, and the one left over comes off the first: 60 - 4 = 56, 70 - 3 = 67,
    // 60 - 3 = 57.
    grid.ExpandColumnsToFit(false);
    EXPECT_EQ(grid.GetColumnWidth(0), 20);
    EXPECT_EQ(grid.GetColumnWidth(1), 56);
    EXPECT_EQ(grid.GetColumnWidth(2), 67);
    EXPECT_EQ(grid.GetColumnWidth(3), 57);
    EXPECT_EQ(grid.GetTotalWidth(), 200);
}

TEST(GridSizes, ExpandColumnsToFitGrowsAndPassesHiddenColumns)
{
    CGridCtrl grid(2, 4);
    MakeClientSize(grid, 107, 50);
    const int widths[] = {20, 0, 20, 20};
    for (int col = 0; col < 4; col++)
        grid.SetColumnWidth(col, widths[col]);
    grid.ExpandColumnsToFit(true);
    // 47 more over three shown columns: 15 each, the two extra pixels on positions 0 and 1,
    // of which position 1 is the hidden column.
    EXPECT_EQ(grid.GetColumnWidth(0), 36);
    // The hidden column's extra pixel is not handed on to another one, so the widths add up to 106
    // and not 107.
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetColumnWidth(2), 35);
    EXPECT_EQ(grid.GetColumnWidth(3), 35);
}

TEST(GridSizes, ExpandColumnsToFitNeverGoesBelowOnePixel)
{
    CGridCtrl grid(2, 3);
    MakeClientSize(grid, 30, 200);
    grid.SetColumnWidth(0, 400);
    grid.SetColumnWidth(1, 5);
    grid.SetColumnWidth(2, 3);
    // The columns need 408 and have 30, so each should lose 378 / 3 = 126. Column 0 ends at 400 -
    // 126 = 274, while 5 and 3 stop at the lower limit. What they could not give up is not taken
    // from column 0, so the grid stays wider than its window.
    grid.ExpandColumnsToFit(true);
    for (int col = 0; col < 3; col++)
        EXPECT_GE(grid.GetColumnWidth(col), 1) << col;
    EXPECT_EQ(grid.GetColumnWidth(0), 274);
}

TEST(GridSizes, ExpandLastColumnTakesTheRestAndSkipsHiddenOnes)
{
    CGridCtrl grid(2, 3);
    MakeClientSize(grid, 200, 50);
    grid.SetColumnWidth(0, 50);
    grid.SetColumnWidth(1, 50);
    grid.SetColumnWidth(2, 0);
    // Column 2 is hidden, so column 1 is the last one shown and gets 200 - 50 = 150.
    grid.ExpandLastColumn();
    EXPECT_EQ(grid.GetColumnWidth(1), 150);

    CGridCtrl hidden(2, 2);
    MakeClientSize(hidden, 200, 50);
    hidden.SetColumnWidth(0, 0);
    hidden.SetColumnWidth(1, 0);
    // With no column shown there is nothing to widen, and the hidden ones must not reappear.
    hidden.ExpandLastColumn();
    EXPECT_EQ(hidden.GetTotalWidth(), 0);
}

TEST(GridSizes, AutoSizeColumnMeasuresTheWidestCellAndKeepsHiddenColumns)
{
    CGridCtrl grid(3, 2, 1, 0);
    grid.SetItemText(0, 0, "No.");
    grid.SetItemText(1, 0, "A much longer cell text");
    grid.SetColumnWidth(1, 0);
    ASSERT_TRUE(grid.AutoSizeColumn(0));
    // The expected width is measured from the cell itself, because a fixed number would depend on
    // the fonts of the machine.
    EXPECT_EQ(grid.GetColumnWidth(0), grid.GetCell(1, 0)->GetCellExtent(nullptr).width());
    // False tells the caller that a hidden column was left as it is.
    EXPECT_FALSE(grid.AutoSizeColumn(1));
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    // Style 1 measures the heading rows only.
    ASSERT_TRUE(grid.AutoSizeColumn(0, 1));
    EXPECT_EQ(grid.GetColumnWidth(0), grid.GetCell(0, 0)->GetCellExtent(nullptr).width());
}

std::vector<QString> ColumnTexts(const CGridCtrl &grid, int col)
{
    std::vector<QString> texts;
    // Heading rows are left out because sorting does not move them; entry 0 is the first row below
    // them.
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); row++)
        texts.push_back(grid.GetItemText(row, col));
    return texts;
}

TEST(GridSort, EmptyTextsGoLastBothWaysAndRowsTravelWhole)
{
    CGridCtrl grid(6, 2, 1, 0);
    // Text, number, item data and height all carry the same i, so a row that was torn apart by the
    // sort shows up. "alpha" has i = 2 and must bring "2", 102 and height 22 to row 1.
    const char *names[] = {"delta", "", "alpha", "charlie", ""};
    for (int i = 0; i < 5; i++) {
        grid.SetItemText(i + 1, 0, names[i]);
        grid.SetItemText(i + 1, 1, QString::number(i));
        grid.SetItemData(i + 1, 1, 100 + i);
        grid.SetRowHeight(i + 1, 20 + i);
    }
    // Focus and selection name cells by position. After the sort other rows stand there, so both
    // are expected to be cleared.
    grid.SetFocusCell(2, 1);
    grid.SelectCells(1, 0, 2, 1);

    ASSERT_TRUE(grid.SortByColumn(0, true));
    EXPECT_EQ(ColumnTexts(grid, 0), (std::vector<QString>{"alpha", "charlie", "delta", "", ""}));
    EXPECT_EQ(ColumnTexts(grid, 1)[0], "2");
    EXPECT_EQ(grid.GetItemData(1, 1), 102);
    EXPECT_EQ(grid.GetRowHeight(1), 22);
    EXPECT_EQ(grid.GetSortColumn(), 0);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_EQ(grid.GetSelectionSize(), 0);

    ASSERT_TRUE(grid.SortByColumn(0, false));
    // Only the filled texts turn round; simply reversing the ascending order would have put the
    // empty ones first.
    EXPECT_EQ(ColumnTexts(grid, 0), (std::vector<QString>{"delta", "charlie", "alpha", "", ""}));
    EXPECT_FALSE(grid.GetSortAscending());
}

TEST(GridSort, TextComparisonIsByCharacterCode)
{
    CGridCtrl grid(5, 1);
    const char *texts[] = {"b", "B", "a", "10", "9"};
    for (int i = 0; i < 5; i++)
        grid.SetItemText(i, 0, texts[i]);
    grid.SortByColumnText(0, true);
    // '1' comes before '9', so "10" precedes "9", and capitals come before small letters.
    EXPECT_EQ(ColumnTexts(grid, 0), (std::vector<QString>{"10", "9", "B", "a", "b"}));
    grid.SortByColumnWith(CGridCtrl::CompareNumbers, 0, true);
    // As numbers 9 precedes 10. The three letters come out ahead of both, and their order among
    // themselves is not checked.
    EXPECT_EQ(ColumnTexts(grid, 0)[3], "9");
    EXPECT_EQ(ColumnTexts(grid, 0)[4], "10");
}

TEST(GridSort, RefusedCases)
{
    // Two body rows make this grid sortable, so column 2, one past the last, is the only reason to
    // refuse. The next grid has just one body row, and the third is virtual.
    CGridCtrl grid(3, 2, 1, 0);
    EXPECT_FALSE(grid.SortByColumn(2, true));
    CGridCtrl single(2, 2, 1, 0);
    EXPECT_FALSE(single.SortByColumn(0, true));
    CGridCtrl virtualGrid;
    virtualGrid.SetVirtualMode(true);
    virtualGrid.SetRowCount(5);
    virtualGrid.SetColumnCount(2);
    EXPECT_FALSE(virtualGrid.SortByColumn(0, true));
}

TEST(GridSort, WritingACellOfTheSortColumnClearsIt)
{
    CGridCtrl grid(4, 2, 1, 0);
    grid.SortByColumn(1, true);
    grid.SetItemText(2, 0, "other column");
    EXPECT_EQ(grid.GetSortColumn(), 1);
    grid.SetItemText(2, 1, "sort column");
    // -1 means no sort column: the written text may no longer be in order, whereas a write to
    // column 0 cannot disturb it.
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST(GridSort, TenThousandRowsComeOutOrdered)
{
    CGridCtrl grid(10001, 1, 1, 0);
    unsigned seed = 12345;
    for (int row = 1; row <= 10000; row++) {
        // Unsigned arithmetic wraps, and the fixed seed gives the same rows on every run. The
        // higher bits decide which cells stay empty, about one in seven.
        seed = seed * 1103515245u + 12345u;
        grid.SetItemText(row, 0, (seed >> 20) % 7 == 0 ? QString() : QString::number(seed % 100000));
    }
    ASSERT_TRUE(grid.SortByColumn(0, true));
    const std::vector<QString> texts = ColumnTexts(grid, 0);
    bool emptySeen = false;
    for (size_t i = 1; i < texts.size(); i++) {
        if (texts[i].isEmpty()) {
            emptySeen = true;
            continue;
        }
        ASSERT_FALSE(emptySeen) << "a text after an empty one at " << i;
        // Equal neighbours are allowed, since the numbers may repeat. They are compared as texts,
        // so "10" before "9" is in order.
        ASSERT_LE(QString::compare(texts[i - 1], texts[i]), 0) << i;
    }
}

} // namespace
