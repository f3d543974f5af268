// The grid exports reading a real grid (a plain one and one in virtual mode, as the Timing
// page's place grid is).

#include "grid/gridctrl.h"
#include "tests/support/tempdir.h"
#include "ui/timing/gridctrltexts.h"

#include <gtest/gtest.h>

namespace {

bool PlaceCells(GridDispInfo *info, LPARAM)
{
    info->item.text = QString::fromLatin1("%1/%2").arg(info->item.row).arg(info->item.col);
    return true;
}

TEST(GridExports, ReadTheTextsAGridShows)
{
    CGridCtrl plain;
    plain.SetRowCount(2);
    plain.SetColumnCount(2);
    plain.SetItemText(0, 0, "Place");
    plain.SetItemText(0, 1, QString::fromLatin1("M\xFCller, A"));
    plain.SetItemText(1, 0, "1");
    TempDir dir;
    ASSERT_TRUE(SaveGridTexts(CGridCtrlTexts(plain), dir.File("plain.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("plain.csv")), "Place,M\xFCller  A\r\n1,\r\n");

    CGridCtrl callback;
    callback.SetVirtualMode(true);
    callback.SetRowCount(3);
    callback.SetColumnCount(2);
    callback.SetCellCallback(PlaceCells);
    // Hidden rows are written like the others.
    callback.SetRowHeight(1, 0);
    ASSERT_TRUE(SaveGridTexts(CGridCtrlTexts(callback), dir.File("virtual.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("virtual.csv")), "0/0,0/1\r\n1/0,1/1\r\n2/0,2/1\r\n");
}

} // namespace
