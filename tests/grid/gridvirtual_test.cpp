// Virtual mode: what switching it does, the cell records the callback gets and what the cell
// shows afterwards, and the notifications to the owner.

#include "grid/gridctrl.h"
#include "tests/grid/recordingowner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// A test keeps the log alive while its grid may still call back, because the grid is handed only
// the log's address.
struct CallbackLog
{
    std::vector<GridItem> items;
    std::function<void(GridDispInfo *)> fill;
};

bool RecordingCallback(GridDispInfo *info, LPARAM param)
{
    auto *log = reinterpret_cast<CallbackLog *>(param);
    // The copy is taken before fill runs, so items shows what the grid put into the record and not
    // what the test's fill wrote over it.
    log->items.push_back(info->item);
    if (log->fill)
        log->fill(info);
    return true;
}

TEST(GridVirtual, SwitchingOnRemovesEverythingAndSetsItsOptions)
{
    CGridCtrl grid(5, 5, 1, 1);
    // Turned on first, so that finding it off below proves the switch cleared it.
    grid.SetHeadingClickSort(true);
    grid.SetVirtualMode(true);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_FALSE(grid.GetHeadingClickSort());
    EXPECT_EQ(grid.GetAutoSizeStyle(), 1);
    EXPECT_FALSE(grid.GetHeadingSelectsColumn());
    EXPECT_FALSE(grid.GetHeadingSelectsRow());

    grid.SetVirtualMode(false);
    EXPECT_FALSE(grid.IsEditable()); // switching off restores nothing
}

TEST(GridVirtual, CellSettersRefuseAndStateGoesToTheSelectionMapOnly)
{
    CGridCtrl grid;
    grid.SetVirtualMode(true);
    grid.SetRowCount(3);
    grid.SetColumnCount(3);
    EXPECT_FALSE(grid.SetItemText(1, 1, "x"));
    EXPECT_FALSE(grid.SetItemBackColor(1, 1, 0));
    EXPECT_FALSE(grid.SetItemFormat(1, 1, 0));
    EXPECT_FALSE(grid.SetCell(1, 1, nullptr));
    EXPECT_FALSE(grid.LoadText("/nonexistent/file.csv"));
    // The call returns false because no cell takes the state, yet the selection map does: the two
    // checks below find exactly (1,1) in it.
    EXPECT_FALSE(grid.SetItemState(1, 1, GIS_SELECTED));
    EXPECT_EQ(grid.GetSelectionSize(), 1);
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
}

TEST(GridVirtual, CallbackGetsTheStateBitsAndTheCellShowsWhatItLeftInTheRecord)
{
    CGridCtrl grid;
    grid.SetVirtualMode(true);
    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    // One fixed row and one fixed column give all the kinds of cell the cases need: the corner, a
    // header cell of each sort and plain cells.
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetFocusCell(2, 2);
    grid.SetItemState(2, 2, GIS_SELECTED);

    CallbackLog log;
    log.fill = [](GridDispInfo *info) {
        info->item.text = QString("r%1c%2").arg(info->item.row).arg(info->item.col);
        info->item.backColor = RGB(0, 128, 0);
        info->item.state |= GIS_READONLY;
    };
    grid.SetCellCallback(RecordingCallback, reinterpret_cast<LPARAM>(&log));

    struct Case { int row, col; unsigned state; };
    // A cell in the fixed row alone gets 0x30 and one in the fixed column alone 0x50; the corner
    // lies in both and gets 0x30 | 0x50 = 0x70. Cell (2,2) carries the focus and selection set
    // above.
    for (const Case c : {Case{0, 0, 0x70}, Case{0, 1, 0x30}, Case{1, 0, 0x50}, Case{1, 1, 0},
                         Case{2, 2, GIS_FOCUSED | GIS_SELECTED}}) {
        const CGridCellBase *cell = grid.GetCell(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        // GetCell has just run the callback, so the last record belongs to this case. The
        // reference holds only until the next record is pushed, hence a fresh one in each round.
        const GridItem &item = log.items.back();
        // GIS_READONLY is absent here although fill sets it, since the log holds the record as it
        // came in; the returned cell further down does show it.
        EXPECT_EQ(item.state, c.state) << c.row << "," << c.col;
        EXPECT_EQ(item.mask, 0xFFFFFFFFu);
        EXPECT_EQ(item.row, c.row);
        EXPECT_EQ(item.col, c.col);
        EXPECT_EQ(cell->GetText(), QString("r%1c%2").arg(c.row).arg(c.col));
        EXPECT_EQ(cell->GetBackColor(), RGB(0, 128, 0));
        EXPECT_TRUE(cell->GetState() & GIS_READONLY);
    }
    // Rows run from 0 to 3, so row 4 is the first one past the end.
    EXPECT_EQ(grid.GetCell(4, 0), nullptr);
}

TEST(GridVirtual, WithoutCallbackTheOwnerFillsTheDisplayRequest)
{
    CGridCtrl grid;
    RecordingOwner owner;
    grid.SetOwner(&owner);
    grid.SetDlgCtrlID(1234);
    grid.SetVirtualMode(true);
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    int requests = 0;
    // With no cell callback set, the request reaches this function through
    // RecordingOwner::OnGridNotify.
    owner.fill = [&](GridDispInfo *info) {
        requests++;
        EXPECT_EQ(info->hdr.idFrom, 1234);
        EXPECT_EQ(info->hdr.hwndFrom, &grid);
        info->item.text = "owner";
    };
    EXPECT_EQ(grid.GetItemText(1, 1), "owner");
    // Reading one text costs one request.
    EXPECT_EQ(requests, 1);

    CGridCtrl alone;
    alone.SetVirtualMode(true);
    alone.SetRowCount(1);
    alone.SetColumnCount(1);
    EXPECT_EQ(alone.GetItemText(0, 0), ""); // no owner: the default cell's look, no text
}

TEST(GridVirtual, EachGridHasItsOwnVirtualCell)
{
    CGridCtrl first, second;
    CallbackLog firstLog, secondLog;
    firstLog.fill = [](GridDispInfo *info) { info->item.text = "first"; };
    secondLog.fill = [](GridDispInfo *info) { info->item.text = "second"; };
    // The pairs hold pointers, so the loop sets up the two grids themselves and not copies.
    for (auto [grid, log] : {std::pair{&first, &firstLog}, std::pair{&second, &secondLog}}) {
        grid->SetVirtualMode(true);
        grid->SetRowCount(1);
        grid->SetColumnCount(1);
        grid->SetCellCallback(RecordingCallback, reinterpret_cast<LPARAM>(log));
    }
    // The pointer is kept while the second grid fetches its cell. If the grids shared one virtual
    // cell, it would now read "second".
    const CGridCellBase *cell = first.GetCell(0, 0);
    second.GetCell(0, 0);
    EXPECT_EQ(cell->GetText(), "first");
}

TEST(GridVirtual, PaintAsksOnlyForVisibleCellsBetweenCacheHints)
{
    CGridCtrl grid;
    RecordingOwner owner;
    grid.SetOwner(&owner);
    grid.resize(300, 200);
    grid.SetVirtualMode(true);
    // So many rows make a paint that asks for all of them unmistakable: 500000 records instead of
    // a screenful.
    grid.SetRowCount(100000);
    grid.SetColumnCount(5);
    grid.SetFixedRowCount(1);
    for (int col = 0; col < 5; col++)
        grid.SetColumnWidth(col, 50);
    CallbackLog log;
    // Set after the sizing, so the log holds no request from the setup.
    grid.SetCellCallback(RecordingCallback, reinterpret_cast<LPARAM>(&log));

    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    // The image has the viewport's size and the clip covers all of it, so every visible cell is
    // due for painting.
    painter.setClipRect(image.rect());
    grid.OnDraw(&painter);

    const CellRange visible = grid.GetVisibleCellRange();
    // One paint gives two hints: the first names the visible range, the second has -1 in all four
    // places.
    ASSERT_EQ(owner.cacheHints.size(), 2u);
    EXPECT_EQ(owner.cacheHints[0], visible);
    EXPECT_EQ(owner.cacheHints[1], CellRange(-1, -1, -1, -1));
    // The added 1 is the fixed row, which the visible range leaves out. With 9 visible rows and 5
    // columns, (9 + 1) * 5 = 50 records are expected, one for each cell.
    const size_t expected = size_t(visible.GetRowSpan() + 1) * size_t(visible.GetColSpan());
    EXPECT_EQ(log.items.size(), expected);
    for (const GridItem &item : log.items)
        EXPECT_LE(item.row, visible.GetMaxRow());
}

TEST(GridNotifications, NoOwnerMeansConsentAndTheRecordNamesTheGrid)
{
    CGridCtrl grid(2, 2);
    EXPECT_EQ(grid.SendMessageToParent(1, 1, GN_BEGINEDIT), 0);

    RecordingOwner owner;
    // Only the start of an edit is refused; other codes get 0, the same answer as without an
    // owner.
    owner.answer = [](int code, int, int) { return code == GN_BEGINEDIT ? -1 : 0; };
    grid.SetOwner(&owner);
    EXPECT_EQ(grid.SendMessageToParent(1, 0, GN_BEGINEDIT), -1);
    EXPECT_EQ(owner.Events(), std::vector<std::string>{"BEGINEDIT(1,0)"});
}

TEST(GridNotifications, ComboSelectionChangeIsForwardedUnderTheGridsId)
{
    CGridCtrl grid(2, 2);
    RecordingOwner owner;
    grid.SetOwner(&owner);
    grid.SetDlgCtrlID(77);
    int seenId = 0;
    QWidget list;
    struct IdOwner : CGridOwner
    {
        int *seen;
        QWidget *from = nullptr;
        // Keeps the id from the argument, not from the header, because the two differ in this
        // test: 77 against 8.
        LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override
        {
            *seen = controlId;
            from = header->hwndFrom;
            return 5;
        }
    } idOwner;
    idOwner.seen = &seenId;
    grid.SetOwner(&idOwner);
    GridDispInfo info;
    // The record arrives as if from the list, with the list's own window and id.
    info.hdr.hwndFrom = &list;
    info.hdr.idFrom = 8;
    info.hdr.code = GN_COMBO_SELCHANGE;
    EXPECT_EQ(grid.OnNotify(&info.hdr), 5);
    EXPECT_EQ(seenId, 77);
    EXPECT_EQ(idOwner.from, &list);
    // The grid's id travels only as the argument; the header keeps the sender's.
    EXPECT_EQ(info.hdr.idFrom, 8);
}

} // namespace
