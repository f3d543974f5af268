/*
 * Tests a splitter bar that is dragged inside its parent and reports the distance in a WM_NOTIFY
 * message. The fixture puts a bar on a recording page, sends it press, move and release events and
 * collects the code and delta of each notification. Positions and limits refer to the bar's centre
 * line in the parent's coordinates, not to its left edge. The last test covers the free functions
 * that resize and shift a window by one edge.
 */
#include "widgets/splitterbar.h"

#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

// Mouse events straight to the bar, in its own coordinates, as the grab delivers them.
void SendMouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    // On a release the button is no longer among those held down, which is how Qt reports it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, {});
    QApplication::sendEvent(widget, &event);
}

class SplitterBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.resize(600, 400);
        page.onMessage = [this](std::uint32_t m, WPARAM, LPARAM l) {
            if (m == WM_NOTIFY) {
                // The structure is read during the call, and only the two numbers are kept for the
                // checks.
                const auto *notify = reinterpret_cast<const SplitterNotify *>(l);
                codes.push_back(notify->header.code);
                deltas.push_back(notify->delta);
            }
        };
        // The 20 pixel width is cut to 5, so the centre line starts at 300 + 5 / 2 = 302. The
        // distances in the tests count from there.
        bar.Create(SPLITTER_VISIBLE, QRect(300, 10, 20, 300), &page, 1074);
    }

    // Presses in the bar, moves by (dx, 0) in the bar's coordinates and releases there.
    void Drag(int dx)
    {
        // Pressing at x = 2 grips the bar on its centre line, so dx is the distance the centre is
        // asked to move.
        SendMouse(&bar, QEvent::MouseButtonPress, QPoint(2, 50));
        if (dx != 0)
            SendMouse(&bar, QEvent::MouseMove, QPoint(2 + dx, 50));
        SendMouse(&bar, QEvent::MouseButtonRelease, QPoint(2 + dx, 50));
    }

    // Declared before the bar and so destroyed after it: the page must not find the bar among its
    // children when it goes.
    RecordingPage page;
    CSplitterBar bar;
    std::vector<std::int32_t> codes;
    std::vector<int> deltas;
};

} // namespace

TEST(SplitterBar, OrientationFollowsTheShapeAndTheBarIsFivePixelsThick)
{
    QWidget parent;
    struct Case { QRect rect; int orientation; QRect result; };
    // The longer side decides the orientation, and a square counts as horizontal. The short side
    // becomes 5 while the position and the length stay: 20 by 300 turns into 5 by 300.
    const Case cases[] = {
        {QRect(10, 10, 5, 300), SPLITTER_VERTICAL, QRect(10, 10, 5, 300)},
        {QRect(10, 10, 300, 5), SPLITTER_HORIZONTAL, QRect(10, 10, 300, 5)},
        {QRect(10, 10, 40, 40), SPLITTER_HORIZONTAL, QRect(10, 10, 40, 5)},
        {QRect(10, 10, 20, 300), SPLITTER_VERTICAL, QRect(10, 10, 5, 300)},
    };
    for (const Case &c : cases) {
        CSplitterBar bar;
        bar.Create(0, c.rect, &parent, 1);
        EXPECT_EQ(bar.GetOrientation(), c.orientation);
        EXPECT_EQ(bar.geometry(), c.result);
        const int centre = 10 + 5 / 2; // across the bar, either way
        EXPECT_EQ(bar.GetRangeMin(), centre);
        EXPECT_EQ(bar.GetRangeMax(), centre);
        // The return value is the orientation from before the call, which is why the horizontal
        // cases expect horizontal here.
        EXPECT_EQ(bar.SetOrientation(SPLITTER_VERTICAL), c.orientation);
        bar.setParent(nullptr);
    }
}

TEST_F(SplitterBarTest, UntilGivenARangeTheBarStaysPut)
{
    Drag(80);
    EXPECT_EQ(bar.x(), 300);
    // Without a range both limits equal the centre, so the drag is held at 0, yet the notification
    // is still sent.
    EXPECT_EQ(deltas, std::vector<int>({0}));
    EXPECT_EQ(codes, std::vector<std::int32_t>({SPLITTER_MOVED}));
    EXPECT_EQ(page.received[0].wParam, 1074u);
}

TEST_F(SplitterBarTest, DragsAreHeldToTheLimitsAndReportTheDistance)
{
    bar.SetRange(200, 400);
    EXPECT_EQ(bar.GetRangeMin(), 200);
    EXPECT_EQ(bar.GetRangeMax(), 400);
    Drag(50);   // from 302 to 352
    Drag(200);  // from 352 to beyond 400: held at 400
    Drag(-300); // to below 200: held at 200
    Drag(0);    // press and release only
    // Each distance counts from where the last drag ended: 400 - 352 = 48 of the 200 asked for,
    // then 200 - 400 = -200.
    EXPECT_EQ(deltas, std::vector<int>({50, 48, -200, 0}));
    EXPECT_EQ(bar.x(), 198) << "centred on the limit";
    EXPECT_FALSE(bar.IsDragging());
}

TEST_F(SplitterBarTest, SetRangeAroundCountsFromTheCentre)
{
    // The two numbers reach out from the centre at 302: 302 - 10 = 292 and 302 + 30 = 332. A third
    // argument replaces that centre, so 100 gives 95 and 105.
    bar.SetRangeAround(10, 30);
    EXPECT_EQ(bar.GetRangeMin(), 292);
    EXPECT_EQ(bar.GetRangeMax(), 332);
    bar.SetRangeAround(5, 5, 100);
    EXPECT_EQ(bar.GetRangeMin(), 95);
    EXPECT_EQ(bar.GetRangeMax(), 105);
}

TEST(SplitterBar, WindowHelpersMoveTheNamedEdge)
{
    QWidget parent;
    auto *pane = new QWidget(&parent);
    pane->setGeometry(100, 100, 200, 100);
    // Growing at the left moves x from 100 to 80 and keeps the right edge in place; growing at the
    // right changes the width alone.
    ResizeWindowWidth(pane, 20, SIDE_LEFT);
    EXPECT_EQ(pane->geometry(), QRect(80, 100, 220, 100));
    ResizeWindowWidth(pane, 20, SIDE_RIGHT);
    EXPECT_EQ(pane->geometry(), QRect(80, 100, 240, 100));
    ResizeWindowHeight(pane, -10, SIDE_BOTTOM);
    EXPECT_EQ(pane->geometry(), QRect(80, 100, 240, 90));
    ResizeWindowHeight(pane, 10, SIDE_TOP);
    EXPECT_EQ(pane->geometry(), QRect(80, 90, 240, 100));
    // The first number is taken from x and the second added to y: (80, 90) becomes (70, 100).
    OffsetWindow(pane, 10, 10);
    EXPECT_EQ(pane->geometry(), QRect(70, 100, 240, 100));

    QWidget alone;
    alone.setGeometry(10, 10, 50, 50);
    ResizeWindowWidth(&alone, 20, SIDE_RIGHT);
    OffsetWindow(&alone, 5, 5);
    EXPECT_EQ(alone.geometry(), QRect(10, 10, 50, 50)) << "nothing without a parent";
}
