/*
 * Puts pages into a tab control and checks which page is visible, where it lies and what it is
 * told when the selection changes. A selection made by the program answers through its return
 * value and tells the pages nothing. A click posts messages to the old and the new page, and these
 * arrive only once the event queue runs. The fixture holds three recording pages in a shown
 * control; the hover test builds its own with plain widgets.
 */
#include "widgets/colortabctrl.h"

#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

namespace {

class ColorTabCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tabs.resize(400, 300);
        for (RecordingPage *&page : pages)
            page = new RecordingPage(&tabs);
        EXPECT_EQ(tabs.AddTab(pages[0], "All", 0), 0);
        EXPECT_EQ(tabs.AddTab(pages[1], "Single", 1), 1);
        EXPECT_EQ(tabs.AddTab(pages[2], "Results", 2), 2);
        // Qt reports a child as visible only when its parents are shown, so without this the
        // Visible checks would be false for the selected page too.
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }
    // The control lets its pages go when it goes (they are their owners'); here they are the
    // control's children only, and go with it.
    void TearDown() override { tabs.DeleteAllTabs(); }

    void ClickTab(int index)
    {
        QTabBar *bar = tabs.TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    std::vector<bool> Visible() const
    {
        return {pages[0]->isVisible(), pages[1]->isVisible(), pages[2]->isVisible()};
    }

    std::vector<std::uint32_t> AllIds()
    {
        // The ids are grouped by page, not by time. This serves to prove that nothing arrived; a
        // test of the order across pages needs its own record.
        std::vector<std::uint32_t> ids;
        for (RecordingPage *page : pages) {
            for (std::uint32_t id : page->Ids())
                ids.push_back(id);
        }
        return ids;
    }

    CColorTabCtrl tabs;
    RecordingPage *pages[3];
};

} // namespace

TEST_F(ColorTabCtrlTest, AddedPagesFillTheDisplayAreaAndOnlyTheFirstShows)
{
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.GetCurrentPage(), pages[0]);
    EXPECT_EQ(Visible(), std::vector<bool>({true, false, false}));
    const QRect area = tabs.GetDisplayArea();
    EXPECT_FALSE(area.isEmpty());
    EXPECT_LT(area.bottom(), tabs.TabBar()->geometry().top()) << "bottom tabs";
    // Hidden pages are sized as well, not only the one that shows.
    for (RecordingPage *page : pages)
        EXPECT_EQ(page->geometry(), area);
    EXPECT_TRUE(AllIds().empty());
}

TEST_F(ColorTabCtrlTest, ProgramSelectionReturnsItsResultAndPostsNothing)
{
    // Selecting the current tab counts as success. False means that the tab is disabled or, as
    // with index 7 below, does not exist, and the selection then stays as it was.
    EXPECT_TRUE(tabs.SelectTab(0)) << "already selected";
    EXPECT_EQ(Visible(), std::vector<bool>({true, false, false}));

    tabs.EnableTab(2, false);
    EXPECT_FALSE(tabs.SelectTab(2));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(Visible(), std::vector<bool>({true, false, false}));

    EXPECT_TRUE(tabs.SelectTab(1));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(Visible(), std::vector<bool>({false, true, false}));
    EXPECT_FALSE(tabs.SelectTab(7));
    EXPECT_TRUE(AllIds().empty());
}

TEST_F(ColorTabCtrlTest, AClickPostsHiddenToTheOldPageThenShownToTheNew)
{
    std::vector<std::pair<int, std::uint32_t>> order;
    // The three handlers write into one list, each with its page's index captured by value, so the
    // order across pages can be seen.
    for (int i = 0; i < 3; ++i)
        pages[i]->onMessage = [&order, i](std::uint32_t m, WPARAM, LPARAM) { order.push_back({i, m}); };
    ClickTab(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(Visible(), std::vector<bool>({false, true, false}));
    EXPECT_TRUE(order.empty()) << "posted, not sent";
    // The visible page has already changed by now; the messages reach the pages only when this
    // runs the queue.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (std::vector<std::pair<int, std::uint32_t>>{{0, WM_PAGE_HIDDEN}, {1, WM_PAGE_SHOWN}}));
    EXPECT_EQ(pages[0]->received[0], (ReceivedMessage{WM_PAGE_HIDDEN, 0, 0}));
    EXPECT_TRUE(tabs.TabBar()->hasFocus());
}

TEST_F(ColorTabCtrlTest, AClickOnADisabledTabChangesNothing)
{
    tabs.EnableTab(2, false);
    ClickTab(2);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(Visible(), std::vector<bool>({true, false, false}));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(AllIds().empty());
}

TEST_F(ColorTabCtrlTest, DisablingTheSelectedTabKeepsItAndGreysItsCaption)
{
    // Taken before the tab is disabled, so that the last comparison shows a real change of colour.
    const QColor normal = tabs.TabBar()->tabTextColor(0);
    tabs.EnableTab(0, false);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(pages[0]->isVisible());
    const QColor grey = tabs.palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_EQ(tabs.TabBar()->tabTextColor(0), grey);
    EXPECT_NE(grey, normal);
    EXPECT_EQ(tabs.TabBar()->tabTextColor(1), tabs.palette().color(QPalette::Active, QPalette::ButtonText));
}

TEST_F(ColorTabCtrlTest, AdjacentAndTextSelectionSkipDisabledTabsAndStopAtTheEnds)
{
    EXPECT_FALSE(tabs.SelectAdjacentTab(false));
    // With tab 1 disabled, the step forward from tab 0 lands on tab 2. From there no enabled tab
    // follows, so the next step fails and the selection stays.
    tabs.EnableTab(1, false);
    EXPECT_TRUE(tabs.SelectAdjacentTab(true));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_FALSE(tabs.SelectAdjacentTab(true));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_FALSE(tabs.SelectTabByText("Single")) << "disabled";
    EXPECT_FALSE(tabs.SelectTabByText("all")) << "case matters";
    EXPECT_TRUE(tabs.SelectTabByText("All"));
    EXPECT_EQ(tabs.GetCurSel(), 0);
}

TEST_F(ColorTabCtrlTest, ResizeAndReplaceKeepPagesWhereTheyBelong)
{
    tabs.resize(500, 350);
    // Resizing the control does not move its page. The page keeps its old rectangle until
    // ResizeCurrentPage is called.
    EXPECT_NE(pages[0]->geometry(), tabs.GetDisplayArea());
    tabs.ResizeCurrentPage();
    EXPECT_EQ(pages[0]->geometry(), tabs.GetDisplayArea());

    auto *replacement = new RecordingPage(&tabs);
    replacement->resize(50, 40);
    tabs.EnableTab(1, false);
    // Replacing a tab enables it again. The new page keeps its own size of 50 by 40 and is only
    // moved into place, whereas AddTab fills the display area.
    tabs.SetTab(1, replacement, "Other", 1);
    EXPECT_TRUE(tabs.IsTabEnabled(1));
    EXPECT_EQ(replacement->geometry(), QRect(4, 28, 50, 40));
    EXPECT_FALSE(replacement->isVisible());
    EXPECT_TRUE(pages[0]->isVisible());

    // Removing the first tab shifts the others down, so the replacement moves from index 1 to
    // index 0.
    tabs.DeleteTab(0);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetPage(0), replacement);
    tabs.DeleteAllTabs();
    EXPECT_EQ(tabs.GetCurrentPage(), nullptr);
}

TEST_F(ColorTabCtrlTest, KeysOnTheTabRowAlsoReachTheCurrentPage)
{
    // Records the keys that reach the page. The handler does not call the base class, so the list
    // shows just what was forwarded.
    struct KeyPage : RecordingPage
    {
        using RecordingPage::RecordingPage;
        void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
        std::vector<int> keys;
    };
    auto *page = new KeyPage(&tabs);
    // Tab 0 is the selected one, so the new page takes the place of the current page, the one that
    // keys are passed on to.
    tabs.SetTab(0, page, "All", 0);
    tabs.TabBar()->setFocus();
    QTest::keyClick(tabs.TabBar(), Qt::Key_F5);
    EXPECT_EQ(page->keys, std::vector<int>({Qt::Key_F5}));
}

TEST(ColorTabCtrl, HoverColourOnlyWithAHoverColourSet)
{
    // The pages are their owner's: the control lets them go when it goes.
    QWidget setup;
    QWidget assign;
    // Declared after the pages and so destroyed before them: it lets them go while they still
    // exist. A Qt parent that kept them would delete widgets that live on the stack.
    CColorTabCtrl tabs;
    tabs.resize(300, 200);
    tabs.AddTab(&setup, "Setup", 0);
    tabs.AddTab(&assign, "Assign", 1);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTabBar *bar = tabs.TabBar();
    QTest::mouseMove(bar, bar->tabRect(1).center());
    // Without a hover colour the tab under the pointer is not tracked, and -1 stands for none.
    EXPECT_EQ(tabs.GetHoverTab(), -1);
    tabs.SetHoverColor(MakeColorRef(0, 0, 255));
    // One pixel beside the earlier point, so that the pointer really moves and the control hears
    // of it again.
    QTest::mouseMove(bar, bar->tabRect(1).center() + QPoint(1, 0));
    EXPECT_EQ(tabs.GetHoverTab(), 1);
    EXPECT_EQ(bar->tabTextColor(1), QColor(0, 0, 255));
}
