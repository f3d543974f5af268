// The special cells: combo selection, check toggling, link cells, date-time texts.

#include "grid/gridcellcheck.h"
#include "grid/gridcellcombo.h"
#include "grid/gridcelldatetime.h"
#include "grid/gridurlcell.h"
#include "tests/grid/gridfixture.h"
#include "tests/support/localtime.h"

#include <gtest/gtest.h>

namespace {

// Tries four special kinds of cell through their own methods. The combo and date-time cells stand
// alone, while the check and link cells are put into a shown grid with SetCellType, drawn with
// grab() and then clicked by calling OnClick with a point. What a link click opens goes to a
// replaceable opener, which the test swaps for a recorder and puts back afterwards.
TEST(GridCombo, SelectionByTextAndByIndex)
{
    CGridCellCombo cell;
    cell.SetOptions({"Pro", "Amateur", "Junior"});
    struct Case { const char *name; std::function<int()> select; int result; const char *text; };
    // The cases share one cell and run in order, so a text can come from the case before: index 3
    // is refused and leaves "Junior" standing, whereas an unmatched text or a negative index also
    // empties the cell.
    const Case cases[] = {
        {"exact text", [&] { return cell.SelectOptionByText("Amateur"); }, 1, "Amateur"},
        {"other case", [&] { return cell.SelectOptionByText("pro"); }, -1, ""},
        {"index", [&] { return cell.SelectOptionByIndex(2); }, 2, "Junior"},
        {"index at the count", [&] { return cell.SelectOptionByIndex(3); }, -1, "Junior"},
        {"negative index", [&] { return cell.SelectOptionByIndex(-1); }, -1, ""},
        {"first", [&] { return cell.SelectOptionByIndex(0); }, 0, "Pro"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.select(), c.result) << c.name;
        EXPECT_EQ(cell.GetText(), c.text) << c.name;
    }
    EXPECT_EQ(cell.GetStyle(), 2u);
}

TEST(GridCheck, ClickOnTheBoxToggles)
{
    ShownGrid shown(3, 3, 300, 200);
    CGridCtrl &grid = shown.grid;
    // The extra height leaves room in the cell for a click that misses the box.
    grid.SetRowHeight(1, 30);
    ASSERT_TRUE(grid.SetCellType(1, 1, CellClassOf<CGridCellCheck>()));
    auto *cell = static_cast<CGridCellCheck *>(grid.GetCell(1, 1));
    EXPECT_FALSE(cell->SetCheck(true)); // never drawn: only the state changes
    EXPECT_TRUE(cell->GetCheck());
    cell->SetCheck(false);
    grid.grab();

    const int margin = int(cell->GetMargin());
    // The point counts from the cell's corner and the box begins at the margin, so two pixels
    // further in is on the box.
    cell->OnClick(QPoint(margin + 2, margin + 2));
    EXPECT_TRUE(cell->GetCheck());
    // Still inside the 50 by 30 cell but off the box, so the state has to stay.
    cell->OnClick(QPoint(45, 25));
    EXPECT_TRUE(cell->GetCheck());
    cell->OnClick(QPoint(margin + 2, margin + 2));
    EXPECT_FALSE(cell->GetCheck());
}

TEST(GridUrl, OnlyWebFtpAndMailAddressesOpen)
{
    struct Case { const char *word; const char *opened; };
    for (const Case c : {Case{"http://timing.example/results", "http://timing.example/results"},
                         Case{"HTTPS://x.example", "HTTPS://x.example"},
                         Case{"www.example.org", "http://www.example.org"},
                         Case{"ftp.example.org", "ftp://ftp.example.org"},
                         Case{"mailto:desk@example.org", "mailto:desk@example.org"},
                         Case{"file:///usr/bin/xterm", ""}, Case{"telnet:host", ""},
                         Case{"news:group", ""}})
        EXPECT_EQ(SafeUrlOf(c.word), c.opened) << c.word;

    ShownGrid shown(2, 2, 400, 100);
    CGridCtrl &grid = shown.grid;
    grid.SetColumnWidth(1, 300);
    ASSERT_TRUE(grid.SetCellType(1, 1, CellClassOf<CGridURLCell>()));
    std::vector<QString> opened;
    // The recorder keeps a browser from starting. It refers to the local vector, so the previous
    // opener must be back before the test ends.
    const UrlOpener previous = SetUrlOpener([&](const QString &url) { opened.push_back(url); });
    auto *cell = static_cast<CGridURLCell *>(grid.GetCell(1, 1));
    grid.SetItemText(1, 1, "file:///usr/bin/xterm");
    // Each new text is drawn before its click, so that the click meets what is on show.
    grid.grab();
    cell->OnClick(QPoint(5, 5));
    grid.SetItemText(1, 1, "www.example.org");
    grid.grab();
    cell->OnClick(QPoint(5, 5));
    grid.SetItemText(1, 1, "plain text");
    grid.grab();
    cell->OnClick(QPoint(5, 5));
    SetUrlOpener(previous);
    // Three clicks, one address: the file link and the plain text never reach the opener.
    EXPECT_EQ(opened, std::vector<QString>{"http://www.example.org"});
}

TEST(GridDateTime, TextFollowsTheStyle)
{
    CGridCellDateTime time(CGridCellDateTime::kTimeFormat);
    const std::time_t value = LocalTimeOf(2026, 5, 17, 12, 34, 56);
    time.SetTime(value);
    EXPECT_EQ(time.GetText(), "12:34:56");
    // The time text holds no date, so getting the whole value back shows that it is kept apart
    // from the text.
    EXPECT_EQ(*time.GetTime(), value);
    EXPECT_EQ(time.GetFormat(), 0x8825u);
    CGridCellDateTime date(CGridCellDateTime::kShortDate);
    date.SetTime(value);
    EXPECT_EQ(date.GetText(), "17/05/2026");
}

} // namespace
