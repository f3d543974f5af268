// The Timing page's construction, layout and what it keeps in the settings store: the splitter,
// the grid font, the place grid's column widths and the check-box options.

#include "tests/ui/timingfixture.h"

#include "core/placegridcells.h"
#include "engine/options.h"
#include "grid/griddefaultcell.h"
#include "platform/cformat.h"
#include "resources/resourceids.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "ui/timing/dlgallcrossings.h"
#include "widgets/gridcolumnwidths.h"
#include "widgets/splitterbar.h"
#include "widgets/styledlabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLayout>
#include <QTabBar>

#include <cstdlib>
#include <cstring>

namespace {

// Leaves the page closed at first, unlike a fixture that opens it in its constructor, because most
// of these tests are about what the page reads from the store while opening. A test writes its
// settings, calls Open(), and compares the widgets' geometry, the stored values and the option
// mirrors. Reopen() stands for a restart of the program, and Drag() for a user moving the
// splitter.
class TimingLayout : public TimingPageFixture
{
protected:
    TimingLayout()
    {
        // A main window of a known size instead of a maximised one.
        WriteSettingDword(kSettingsRoot, "Miscl", "WndTop", 0);
        // Together the four values give a window rectangle 1000 wide and 700 high. They must be
        // stored before Open(), which reads them.
        WriteSettingDword(kSettingsRoot, "Miscl", "WndLeft", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndBottom", 700);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndRight", 1000);
    }

    // The splitter's centre in percent of the page's width.
    double SplitterPercent() const
    {
        // Measured from the widget itself, independently of what Splitter().Percent() claims. A
        // bar 6 wide at x = 297 on a page 1000 wide gives (297 + 3) * 100 / 1000 = 30. Dividing by
        // 2.0 keeps the half pixel of an odd width.
        const QRect bar = page->Splitter().Bar()->geometry();
        return (bar.left() + bar.width() / 2.0) * 100.0 / page->width();
    }

    // Destroys the old window before the new one is built, so the new one starts from what the old
    // one stored. Pointers to widgets of the old page are dead afterwards.
    void Reopen()
    {
        window->close();
        window.reset();
        Open();
    }

    // The splitter dragged by the distance and released.
    void Drag(int distance)
    {
        // Plays the drag as real mouse events in the bar's own coordinates: pressed at its centre,
        // moved and released the given distance to the right, or to the left if it is negative.
        CSplitterBar *bar = page->Splitter().Bar();
        const QPoint centre(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, centre);
        QTest::mouseMove(bar, centre + QPoint(distance, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, centre + QPoint(distance, 0));
        Pump();
    }
};

} // namespace

TEST_F(TimingLayout, AFirstStartKeepsTheTemplatesSplitterTheDefaultFontAndFittedColumns)
{
    Open();
    // The geometry below means nothing until the first layout has run, so the test stops here
    // without it.
    ASSERT_EQ(page->Splitter().IsLaidOut(), 1);
    // The splitter lies over its marker between the grid and the tabs.
    EXPECT_EQ(page->Splitter().Bar()->geometry(), page->Splitter().Mark()->geometry());
    // QRect::right() is the last pixel inside the rectangle, left + width - 1. Adding 1 gives the
    // first pixel beyond it, so equality means the two touch with no gap or overlap.
    EXPECT_EQ(page->Places().Grid()->geometry().right() + 1, page->Splitter().Mark()->x());
    EXPECT_EQ(page->Splitter().Mark()->geometry().right() + 1, page->PaneTabs().x());
    EXPECT_NEAR(page->Splitter().Percent(), SplitterPercent(), 0.2);
    // The bar may travel from 10 pixels inside the grid's left edge to 10 pixels inside the right
    // edge of the tabs, so neither side can be dragged away entirely.
    EXPECT_EQ(page->Splitter().Bar()->GetRangeMin(), page->Places().Grid()->x() + 10);
    EXPECT_EQ(page->Splitter().Bar()->GetRangeMax(), page->PaneTabs().geometry().right() + 1 - 10);

    EXPECT_EQ(page->Places().Grid()->GetDefaultCell(false, false)->GetFont()->faceName,
              std::string(page->DefaultGridFont().faceName));
    EXPECT_EQ(StoredText("Font", "FaceName"), "");
    EXPECT_EQ(StoredNumber("Font", "Weight"), 400);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "NCols"), 0) << "read once, with its default";
    EXPECT_EQ(page->Places().Grid()->GetColumnCount(), kPlaceGridColumnCount);
    EXPECT_EQ(page->Places().Grid()->GetItemText(0, 2), QStringLiteral("Name"));
    EXPECT_GT(page->Places().Grid()->GetColumnWidth(2), 1);

    for (QCheckBox *box : {page->Clocks().LapCountdown(), page->Clocks().HideFiltered(), page->Clocks().HideDeleted()})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(g_LapCountdown.load(), 0u);
    EXPECT_EQ(g_HideFiltered.load(), 0u);
    EXPECT_EQ(g_HideDeleted.load(), 0u);

    // Both flag windows exist from the start, hidden and without a parent, which makes them
    // windows of their own rather than parts of the page.
    for (QWidget *flagWindow : {static_cast<QWidget *>(page->LastLapWindow()),
                                static_cast<QWidget *>(page->TwoToGoWindow())}) {
        ASSERT_NE(flagWindow, nullptr);
        EXPECT_FALSE(flagWindow->isVisible());
        EXPECT_EQ(flagWindow->parentWidget(), nullptr);
    }
    // The feed's timer runs at five seconds from the start, while -1 stands for a timer that is
    // not running, as no session is being timed.
    EXPECT_EQ(page->TimerInterval(kTimerFtpFeed), 5000);
    EXPECT_EQ(page->TimerInterval(kTimerSession), -1);
    EXPECT_FALSE(page->PaneTabs().IsTabEnabled(2));
    EXPECT_EQ(page->PaneTabs().TabBar()->tabText(0), QStringLiteral("All"));
    EXPECT_EQ(page->PaneTabs().TabBar()->tabText(1), QStringLiteral("Single"));
    EXPECT_EQ(page->PaneTabs().TabBar()->tabText(2), QStringLiteral("Results"));
    // The runs of blanks belong to the caption and must match exactly.
    EXPECT_EQ(page->Button(SessionCommand::CautionScore)->text(), QStringLiteral("CAUTION -  SCORE (F4)"));
    EXPECT_EQ(page->Button(SessionCommand::PreStart)->text(), QStringLiteral("PRE-         START (F1)"));
}

TEST_F(TimingLayout, TheChangingTextsOfTheTopBandMoveNothing)
{
    Open();
    // Room to spare, in which a growing text would push its neighbours along.
    window->showNormal();
    window->resize(1366, 768);
    Pump();
    // Where every control of the band stands, as the laps count up and the session is named.
    const auto places = [this] {
        // Hidden controls are left out, so a control that appears or disappears changes the number
        // of rectangles and shows up as a difference too.
        std::vector<QRect> rects;
        for (const QWidget *control : page->Clocks().findChildren<QWidget *>())
            if (control->isVisible())
                rects.push_back(control->geometry());
        return rects;
    };
    const std::vector<QRect> before = places();
    // The lap text grows from one digit to three, and the session name and times are far longer
    // than at the start.
    for (const char *laps : {"9", "10", "100"}) {
        page->Clocks().ShowLaps(laps);
        page->Clocks().ShowSessionName(std::string("Heat ") + laps + " of the Senior Open Championship Finals");
        page->Clocks().ShowElapsed("10:00:00", "09:59:59");
        // Laid out again, as the next change of any control of the band lays it out.
        page->Clocks().layout()->invalidate();
        // activate() does nothing while a layout counts as valid, so the invalidate() before it is
        // needed. Without it, a text that asks for more room would go unnoticed until some later
        // change.
        page->Clocks().layout()->activate();
        Pump();
        EXPECT_EQ(places(), before) << laps << " laps";
    }
}

TEST_F(TimingLayout, TheSplitterKeepsItsShareOfThePageAcrossResizesAndRuns)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "30");
    Open();
    EXPECT_FLOAT_EQ(page->Splitter().Percent(), 30.0f);
    // The bar sits on whole pixels, so the measured share may differ from 30 by a fraction; half a
    // percent allows for that.
    EXPECT_NEAR(SplitterPercent(), 30.0, 0.5);
    EXPECT_EQ(page->Places().Grid()->geometry().right() + 1, page->Splitter().Bar()->x());
    EXPECT_EQ(page->Splitter().Bar()->geometry().right() + 1, page->PaneTabs().x());

    // The share is kept, not the distance in pixels: on the narrower page the bar moves left and
    // stays at 30 percent, with the tabs still touching it.
    window->resize(900, 650);
    Pump();
    EXPECT_NEAR(SplitterPercent(), 30.0, 0.5);
    EXPECT_EQ(page->Splitter().Bar()->geometry().right() + 1, page->PaneTabs().x());

    // Dragged, the splitter's new place becomes its share and is kept for the next start.
    const int before = page->Splitter().Bar()->x();
    Drag(60);
    EXPECT_EQ(page->Splitter().Bar()->x(), before + 60);
    EXPECT_EQ(page->Places().Grid()->geometry().right() + 1, page->Splitter().Bar()->x());
    EXPECT_EQ(page->Splitter().Bar()->geometry().right() + 1, page->PaneTabs().x());
    const float dragged = page->Splitter().Percent();
    // After a drag the share is taken from the bar's left edge, not from its centre as in
    // SplitterPercent(). With a tolerance of 0.01 the two would not pass for each other.
    EXPECT_NEAR(dragged, page->Splitter().Bar()->x() * 100.0 / page->width(), 0.01);
    EXPECT_GT(dragged, 30.0f);

    Reopen();
    // The share is stored as text with three decimals, so reading it back can be off by half a
    // thousandth, within the 0.001 allowed below.
    EXPECT_EQ(StoredText("Miscl", "SplitterLocation"), FormatC("%.3f", static_cast<double>(dragged)));
    EXPECT_NEAR(page->Splitter().Percent(), dragged, 0.001);
}

// Text that is no number, a negative share and zero are treated alike: the bar stays on its marker
// and is not shifted.
TEST_F(TimingLayout, ASplitterSettingThatIsNoShareLeavesTheTemplatesPlace)
{
    for (const char *stored : {"abc", "-20", "0"}) {
        WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", stored);
        Open();
        EXPECT_EQ(page->Splitter().Bar()->geometry(), page->Splitter().Mark()->geometry()) << stored;
        EXPECT_EQ(page->Splitter().Shift(), 0) << stored;
        // The shown pane fills the tabs all the same.
        EXPECT_EQ(page->AllPane().geometry(), page->PaneTabs().GetDisplayArea()) << stored;
        EXPECT_GT(page->AllPane().height(), 0) << stored;
        // Closed and destroyed within the loop, because the next pass has to store its own value
        // before a new window reads it.
        window->close();
        window.reset();
    }
}

TEST_F(TimingLayout, AResizeBeforeTheFirstLayoutLeavesTheSplitterAlone)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "70");
    // Builds the window by hand instead of calling Open(), so that a resize can happen before any
    // events have been handled.
    window = std::make_unique<CDlgMain>();
    window->OnInitDialog();
    page = window->TimingPage();
    window->resize(800, 600);
    // The resize came before the first layout and must not shift the splitter, as there is no
    // laid-out place yet to work from.
    EXPECT_EQ(page->Splitter().IsLaidOut(), 0);
    EXPECT_EQ(page->Splitter().Shift(), 0);
    // Handling the events brings the first layout, and the stored 70 percent is then applied to
    // the new size of the window.
    Pump();
    EXPECT_EQ(page->Splitter().IsLaidOut(), 1);
    EXPECT_NEAR(SplitterPercent(), 70.0, 0.5);
}

TEST_F(TimingLayout, ResetTimingPagePutsTheSplitterAtHalfAndFitsEveryColumn)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "25");
    Open();
    // Squeezes one column in each of two grids to 3 pixels, so a reset that missed either grid
    // would leave its column at 3.
    page->Places().Grid()->SetColumnWidth(2, 3);
    page->AllPane().Grid()->SetColumnWidth(1, 3);
    page->ResetLayout();
    Pump();
    EXPECT_FLOAT_EQ(page->Splitter().Percent(), 50.0f);
    EXPECT_NEAR(SplitterPercent(), 50.0, 0.5);
    EXPECT_GT(page->Places().Grid()->GetColumnWidth(2), 3);
    EXPECT_GT(page->AllPane().Grid()->GetColumnWidth(1), 3);
}

TEST_F(TimingLayout, StoredColumnWidthsReachOnlyTheColumnsTheGridHas)
{
    // Twelve widths stored for the nine columns of the race view, one of them 0.
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "NCols", 12);
    // The widths are 40 plus the column number, so each one shows where it came from: column 8
    // gets 48 and the unused Col9 holds 49. Column 4 gets 0 instead.
    for (int col = 0; col < 12; ++col)
        WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", FormatC("Col%i", col).c_str(),
                          col == 4 ? 0 : 40 + col);
    Open();
    EXPECT_EQ(page->Places().Grid()->GetColumnCount(), 9);
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(0), 40);
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(4), 1) << "a stored 0 is taken as 1";
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(8), 48);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col9"), 49) << "left as stored";

    // A count no grid can have is nothing stored: the columns fit their contents.
    page->Places().Grid()->SetColumnWidth(2, 2);
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "NCols", 0xFFFFFFFFu);
    // The load answers 0 for such a count and touches no column, so the width of 2 set just before
    // is still there.
    EXPECT_EQ(page->LoadPlaceGridWidths(), 0);
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(2), 2);

    // The page's widths go back to the store when it goes: nine of them.
    page->Places().Grid()->SetColumnWidth(3, 77);
    window->close();
    window.reset();
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "NCols"), 9);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col3"), 77);
}

TEST_F(TimingLayout, TheQualifyingViewKeepsWidthsOfItsOwn)
{
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "NCols", 9);
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "Col1", 61);
    WriteSettingDword(kSettingsRoot, "TRaceQualifyPlaceGrid", "NCols", 8);
    WriteSettingDword(kSettingsRoot, "TRaceQualifyPlaceGrid", "Col1", 33);
    Open();
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(1), 61);
    // Switches the race data to qualifying and has the grid set up again. That brings the
    // eight-column view and loads the widths stored under its own name.
    Race().m_bQualify = 1;
    page->SetupPlaceGrid();
    EXPECT_EQ(page->Places().Grid()->GetColumnCount(), 8);
    EXPECT_EQ(page->Places().Grid()->GetColumnWidth(1), 33);
    EXPECT_EQ(page->Places().Grid()->GetItemText(0, 5), QStringLiteral("Fast Lap"));
    // Goes to the qualifying view's entry when the window closes, while the race view's 61 stays
    // as it was.
    page->Places().Grid()->SetColumnWidth(1, 44);
    window->close();
    window.reset();
    EXPECT_EQ(StoredNumber("TRaceQualifyPlaceGrid", "Col1"), 44);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col1"), 61);
}

TEST_F(TimingLayout, TheStoredFontReachesEveryGridAndResetFontForgetsIt)
{
    WriteSettingString(kSettingsRoot, "Font", "FaceName", "Courier");
    // The store holds unsigned numbers, so -20 is kept as 4294967276 and has to be read back as
    // signed.
    WriteSettingDword(kSettingsRoot, "Font", "Height", static_cast<std::uint32_t>(-20));
    WriteSettingDword(kSettingsRoot, "Font", "Weight", 700);
    Open();
    for (CGridCtrl *grid : {page->Places().Grid(), page->AllPane().Grid()}) {
        const GridLogFont *font = grid->GetDefaultCell(false, false)->GetFont();
        EXPECT_STREQ(font->faceName, "Courier");
        EXPECT_EQ(font->weight, 700);
    }
    // DefaultGridFont() must not pick up the stored font, since it is what ResetGridFont() goes
    // back to.
    EXPECT_STRNE(page->DefaultGridFont().faceName, "Courier") << "the grid's own font is kept";

    // Acts at once on the open grid and also wipes the stored font, its numbers becoming 0.
    page->ResetGridFont();
    EXPECT_STREQ(page->Places().Grid()->GetDefaultCell(false, false)->GetFont()->faceName,
                 page->DefaultGridFont().faceName);
    EXPECT_EQ(StoredText("Font", "FaceName"), "");
    for (const char *field : {"Height", "Weight", "Italic", "CharSet", "PitchAndFamily"})
        EXPECT_EQ(StoredNumber("Font", field), 0) << field;

    // A restart must take the wiped entries as no font at all and come up with the default, not
    // with a font of height 0.
    Reopen();
    EXPECT_STREQ(page->Places().Grid()->GetDefaultCell(false, false)->GetFont()->faceName,
                 page->DefaultGridFont().faceName);
}

TEST_F(TimingLayout, TheCheckBoxOptionsAreReadIntoTheirMirrors)
{
    WriteSettingDword(kSettingsRoot, "Miscl", "LapCountdown", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "HideDeleted", 1);
    Open();
    EXPECT_TRUE(page->Clocks().LapCountdown()->isChecked());
    EXPECT_FALSE(page->Clocks().HideFiltered()->isChecked());
    EXPECT_TRUE(page->Clocks().HideDeleted()->isChecked());
    EXPECT_EQ(g_LapCountdown.load(), 1u);
    EXPECT_EQ(g_HideFiltered.load(), 0u);
    EXPECT_EQ(g_HideDeleted.load(), 1u);
    // These mirrors are globals that outlive the window, so they are put back by hand.
    g_LapCountdown = 0;
    g_HideDeleted = 0;
}

TEST_F(TimingLayout, EscapeNeverClosesThePageAndEnterActsOnlyInThePlaceGrid)
{
    Open();
    QTest::keyClick(page->Places().Grid(), Qt::Key_Escape);
    QTest::keyClick(page->AllPane().Grid(), Qt::Key_Return);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(window->isVisible());
    // -1 means that nothing is selected: Enter pressed in the pane's grid has not reached the
    // place grid.
    EXPECT_EQ(page->Places().Selection().GetMinRow(), -1);

    // Gives the grid rows to stand on. Enter then selects exactly the focused cell, row 3 and
    // column 2, and leaves the window open.
    page->Places().Grid()->SetRowCount(5);
    page->Places().Grid()->SetFocusCell(3, 2);
    QTest::keyClick(page->Places().Grid(), Qt::Key_Return);
    EXPECT_EQ(page->Places().Selection().GetMinRow(), 3);
    EXPECT_EQ(page->Places().Selection().GetMaxRow(), 3);
    EXPECT_EQ(page->Places().Selection().GetMinCol(), 2);
    EXPECT_EQ(page->Places().Selection().GetMaxCol(), 2);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TimingLayout, TheSessionNameFollowsTheSavedClassWhenThePageIsShown)
{
    Open();
    {
        std::lock_guard lock(Race().Mutex());
        // Changed while the page is already open, so the name has to come from the page being
        // shown again and not from its construction.
        Race().m_strSavedClass = "Junior Heat";
    }
    // Leaves the page for another tab and comes back with a real click, which is what makes the
    // page show itself anew.
    window->Tabs()->SelectTab(0);
    QTest::mouseClick(window->Tabs()->TabBar(), Qt::LeftButton, {},
                      window->Tabs()->TabBar()->tabRect(2).center());
    Pump();
    EXPECT_EQ(page->Clocks().SessionName()->GetText(), QStringLiteral("Junior Heat"));
}

TEST_F(TimingLayout, AtTheFirstSizeEveryControlShowsItsTextWhole)
{
    Open();
    // The lap display: wide enough for its text in its own large font.
    for (CStyledLabel *label : {page->Clocks().Laps(), page->findChild<CStyledLabel *>("id1046")}) {
        ASSERT_NE(label, nullptr);
        // Uses the label's own font rather than the widget's, as the lap display is drawn much
        // larger.
        const QFontMetrics metrics(label->GetLabelFont());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->GetText())) << label->GetText().toStdString();
    }
    // Check boxes and buttons are never narrower than their texts; a flag button's caption,
    // broken into lines, fits the room beside its flag.
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        // A hidden button may not have been given its size yet, and one without a text has nothing
        // to be cut off.
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        if (auto *flag = dynamic_cast<CIconButton *>(button)) {
            const QRect room = flag->CaptionArea();
            // Breaks the caption into lines within the room beside the flag, with the flags the
            // button itself draws with. The result can come out larger than the room if the words
            // do not fit, and the two comparisons catch that.
            const QRect caption = flag->fontMetrics().boundingRect(room, CIconButton::kCaptionFlags, flag->text());
            EXPECT_LE(caption.width(), room.width()) << flag->text().toStdString();
            EXPECT_LE(caption.height(), room.height()) << flag->text().toStdString();
            continue;
        }
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << button->text().toStdString();
    }
    // "Qualify" fits the place print button as well as "PLACE" does.
    QAbstractButton *print = page->Button(CDlgTiming::kPrintPlaceId);
    // The caption changes with the view, but the button's width must already allow for the other
    // text.
    EXPECT_GE(print->width(), print->fontMetrics().horizontalAdvance(QStringLiteral("Qualify")));

    // With no stored widths every column of the race view fits its widest value: the lag of a
    // racer a lap down is not cut.
    CGridCtrl *grid = page->Places().Grid();
    const QFontMetrics metrics(grid->font());
    // The sample texts stand for the widest lag and the widest time. Strictly greater leaves some
    // room for the cell's margins.
    EXPECT_GT(grid->GetColumnWidth(5), metrics.horizontalAdvance(QStringLiteral("-00 Laps")));
    EXPECT_GT(grid->GetColumnWidth(6), metrics.horizontalAdvance(QStringLiteral("00:00:00.000")));
}

TEST_F(TimingLayout, ThePageNotAButtonTakesTheFocusSoAStraySpaceChangesNothing)
{
    Open();
    window->show();
    Pump();
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(page->Clocks().QualifyView()->hasFocus());
    // Can be null when no window of the application is active, so the key then goes to the page
    // itself. A focused button would take Space as a click, and the Qualify View box would turn
    // the race into a qualifying session.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : page, Qt::Key_Space);
    Pump();
    EXPECT_FALSE(page->Clocks().QualifyView()->isChecked());
    EXPECT_EQ(Race().m_bQualify.load(), 0);
}
