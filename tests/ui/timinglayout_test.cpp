// The Timing page's construction, layout and what it keeps in the settings store: the splitter,
// the grid font, the place grid's column widths and the check-box options.

#include "tests/ui/timingfixture.h"

#include "engine/options.h"
#include "grid/griddefaultcell.h"
#include "platform/cformat.h"
#include "resources/resourceids.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/dialogs/dlglastlap.h"
#include "ui/dialogs/dlgtwotogo.h"
#include "ui/dialogs/gridcolumnwidths.h"
#include "ui/core/placegridcells.h"
#include "widgets/splitterbar.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QTabBar>

#include <cstdlib>
#include <cstring>

namespace {

// Tests write their settings first and then call Open(), because the window and page take up the
// stored values while starting. Expectations about what was saved run after the window is closed
// and reset, or after Reopen(). Most tests look straight into the page's members.
class TimingLayout : public TimingPageFixture
{
protected:
    // The base constructor has already run and no window exists yet, so every window a test makes
    // starts with these bounds in the store.
    TimingLayout()
    {
        // A main window of a known size instead of a maximised one.
        WriteSettingDword(kSettingsRoot, "Miscl", "WndTop", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndLeft", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndBottom", 700);
        WriteSettingDword(kSettingsRoot, "Miscl", "WndRight", 1000);
    }

    // The splitter's centre in percent of the page's width.
    double SplitterPercent() const
    {
        // Dividing by 2.0 keeps the half pixel of an odd width. A bar at x 296, 8 wide, on a page
        // 1000 wide has its centre at 300, which gives 30.0.
        const QRect bar = page->m_splitter->geometry();
        return (bar.left() + bar.width() / 2.0) * 100.0 / page->width();
    }

    // Ends one run and starts the next on the same settings. The reset is needed because Open()
    // makes a window only when there is none. Widget pointers taken earlier are dangling
    // afterwards; Open() sets page anew.
    void Reopen()
    {
        window->close();
        window.reset();
        Open();
    }

    // The splitter dragged by the distance and released.
    void Drag(int distance)
    {
        CSplitterBar *bar = page->m_splitter;
        // Mouse positions are in the bar's own coordinates, so the drag starts at its middle and
        // the distance is added to that.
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
    // An assertion, since the geometry below means nothing before the first layout has run.
    ASSERT_EQ(page->m_bLaidOut, 1);
    // The splitter lies over its marker between the grid and the tabs.
    EXPECT_EQ(page->m_splitter->geometry(), page->m_splitterMark->geometry());
    // QRect::right() is the last pixel inside, x + width - 1, so the + 1 gives the first pixel
    // beyond. Equality means the neighbours touch with neither gap nor overlap.
    EXPECT_EQ(page->m_gridPlace->geometry().right() + 1, page->m_splitterMark->x());
    EXPECT_EQ(page->m_splitterMark->geometry().right() + 1, page->m_paneTabs->x());
    EXPECT_NEAR(page->m_splitterPercent, SplitterPercent(), 0.2);
    // The bar's travel stops 10 pixels inside the outer edges of the grid and the tabs, so neither
    // can be dragged away completely.
    EXPECT_EQ(page->m_splitter->GetRangeMin(), page->m_gridPlace->x() + 10);
    EXPECT_EQ(page->m_splitter->GetRangeMax(), page->m_paneTabs->geometry().right() + 1 - 10);

    // One side is made a std::string so that the characters are compared and not the addresses of
    // two arrays.
    EXPECT_EQ(page->m_gridPlace->GetDefaultCell(false, false)->GetFont()->faceName,
              std::string(page->m_defaultGridFont.faceName));
    EXPECT_EQ(StoredText("Font", "FaceName"), "");
    EXPECT_EQ(StoredNumber("Font", "Weight"), 400);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "NCols"), 0) << "read once, with its default";
    EXPECT_EQ(page->m_gridPlace->GetColumnCount(), kPlaceGridColumnCount);
    EXPECT_EQ(page->m_gridPlace->GetItemText(0, 2), QStringLiteral("Name"));
    EXPECT_GT(page->m_gridPlace->GetColumnWidth(2), 1);

    for (QCheckBox *box : {page->m_chkLapCountdown, page->m_chkHideFiltered, page->m_chkHideDeleted})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(g_LapCountdown.load(), 0u);
    EXPECT_EQ(g_HideFiltered.load(), 0u);
    EXPECT_EQ(g_HideDeleted.load(), 0u);

    // The two windows have different types, and a braced list needs a single one, hence the casts
    // to QWidget.
    for (QWidget *flagWindow : {static_cast<QWidget *>(page->m_pLastLapWnd),
                                static_cast<QWidget *>(page->m_pTwoToGoWnd)}) {
        ASSERT_NE(flagWindow, nullptr);
        EXPECT_FALSE(flagWindow->isVisible());
        // Without a parent these are windows of their own, and Qt's deletion of children does not
        // reach them.
        EXPECT_EQ(flagWindow->parentWidget(), nullptr);
    }
    EXPECT_EQ(page->TimerInterval(kTimerFtpFeed), 5000);
    EXPECT_EQ(page->TimerInterval(kTimerSession), -1);
    EXPECT_FALSE(page->m_paneTabs->IsTabEnabled(2));
    EXPECT_EQ(page->m_paneTabs->TabBar()->tabText(0), QStringLiteral("All"));
    EXPECT_EQ(page->m_paneTabs->TabBar()->tabText(1), QStringLiteral("Single"));
    EXPECT_EQ(page->m_paneTabs->TabBar()->tabText(2), QStringLiteral("Results"));
    EXPECT_EQ(page->m_btnCautionScore->text(), QStringLiteral("CAUTION -  SCORE (F4)"));
    EXPECT_EQ(page->m_btnPreStart->text(), QStringLiteral("PRE-         START (F1)"));
}

TEST_F(TimingLayout, TheSplitterKeepsItsShareOfThePageAcrossResizesAndRuns)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "30");
    Open();
    EXPECT_FLOAT_EQ(page->m_splitterPercent, 30.0f);
    // The bar can only stand on whole pixels, so the measured share may miss the stored one
    // slightly. On a page 1000 wide one pixel is 0.1 percent.
    EXPECT_NEAR(SplitterPercent(), 30.0, 0.5);
    // Away from the template's place the neighbours must meet the bar itself, no longer its
    // marker.
    EXPECT_EQ(page->m_gridPlace->geometry().right() + 1, page->m_splitter->x());
    EXPECT_EQ(page->m_splitter->geometry().right() + 1, page->m_paneTabs->x());

    window->resize(900, 650);
    Pump();
    EXPECT_NEAR(SplitterPercent(), 30.0, 0.5);
    EXPECT_EQ(page->m_splitter->geometry().right() + 1, page->m_paneTabs->x());

    // Dragged, the splitter's new place becomes its share and is kept for the next start.
    const int before = page->m_splitter->x();
    Drag(60);
    EXPECT_EQ(page->m_splitter->x(), before + 60);
    EXPECT_EQ(page->m_gridPlace->geometry().right() + 1, page->m_splitter->x());
    EXPECT_EQ(page->m_splitter->geometry().right() + 1, page->m_paneTabs->x());
    const float dragged = page->m_splitterPercent;
    // After a drag the share is taken from the bar's left edge, whereas SplitterPercent() measures
    // its centre. With x 354 on a page 1000 wide it is 35.4; half of an 8 pixel bar would add 0.4,
    // which the tolerance of 0.01 would not let through.
    EXPECT_NEAR(dragged, page->m_splitter->x() * 100.0 / page->width(), 0.01);
    EXPECT_GT(dragged, 30.0f);

    Reopen();
    // The share is stored as text with three decimals, so what is read back may differ by up to
    // half a thousandth: 36.1224 is kept as "36.122". That is why the next check allows 0.001.
    EXPECT_EQ(StoredText("Miscl", "SplitterLocation"), FormatC("%.3f", static_cast<double>(dragged)));
    EXPECT_NEAR(page->m_splitterPercent, dragged, 0.001);
}

TEST_F(TimingLayout, ASplitterSettingThatIsNoShareLeavesTheTemplatesPlace)
{
    // Text that is no number, a negative share and zero are all turned down. Each pass needs a new
    // window, since the setting has to be there before the page starts.
    for (const char *stored : {"abc", "-20", "0"}) {
        WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", stored);
        Open();
        EXPECT_EQ(page->m_splitter->geometry(), page->m_splitterMark->geometry()) << stored;
        EXPECT_EQ(page->SplitterShift(), 0) << stored;
        window->close();
        window.reset();
    }
}

TEST_F(TimingLayout, AResizeBeforeTheFirstLayoutLeavesTheSplitterAlone)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "70");
    // Done by hand because Open() pumps events right after OnInitDialog(), and the resize has to
    // come before that.
    window = std::make_unique<CDlgMain>();
    window->OnInitDialog();
    page = window->m_pTiming;
    window->resize(800, 600);
    // The first layout waits for the event loop, so the resize has found a page not laid out and
    // must not shift the splitter. The Pump() below runs the layout, which applies the stored 70
    // to the new size.
    EXPECT_EQ(page->m_bLaidOut, 0);
    EXPECT_EQ(page->SplitterShift(), 0);
    Pump();
    EXPECT_EQ(page->m_bLaidOut, 1);
    EXPECT_NEAR(SplitterPercent(), 70.0, 0.5);
}

TEST_F(TimingLayout, ResetTimingPagePutsTheSplitterAtHalfAndFitsEveryColumn)
{
    WriteSettingString(kSettingsRoot, "Miscl", "SplitterLocation", "25");
    Open();
    // Columns squeezed to 3 pixels in both grids make the fitting visible, and the stored 25
    // differs from the 50 that the reset must give.
    page->m_gridPlace->SetColumnWidth(2, 3);
    page->m_pAllPane->Grid()->SetColumnWidth(1, 3);
    page->ResetLayout();
    Pump();
    EXPECT_FLOAT_EQ(page->m_splitterPercent, 50.0f);
    EXPECT_NEAR(SplitterPercent(), 50.0, 0.5);
    EXPECT_GT(page->m_gridPlace->GetColumnWidth(2), 3);
    EXPECT_GT(page->m_pAllPane->Grid()->GetColumnWidth(1), 3);
}

TEST_F(TimingLayout, StoredColumnWidthsReachOnlyTheColumnsTheGridHas)
{
    // Twelve widths stored for the nine columns of the race view, one of them 0.
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "NCols", 12);
    // Each width names its column: column 0 gets 40, column 8 gets 48 and column 9, which the grid
    // lacks, gets 49. A width that landed in the wrong column would show.
    for (int col = 0; col < 12; ++col)
        WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", FormatC("Col%i", col).c_str(),
                          col == 4 ? 0 : 40 + col);
    Open();
    EXPECT_EQ(page->m_gridPlace->GetColumnCount(), 9);
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(0), 40);
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(4), 1) << "a stored 0 is taken as 1";
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(8), 48);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col9"), 49) << "left as stored";

    // A count no grid can have is nothing stored: the columns fit their contents.
    page->m_gridPlace->SetColumnWidth(2, 2);
    WriteSettingDword(kSettingsRoot, "TRacePlaceGrid", "NCols", 0xFFFFFFFFu);
    // The call returns 0 and touches no column, so the 2 set above is still there.
    EXPECT_EQ(page->LoadPlaceGridWidths(), 0);
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(2), 2);

    // The page's widths go back to the store when it goes: nine of them.
    page->m_gridPlace->SetColumnWidth(3, 77);
    window->close();
    window.reset();
    // The count of 0xFFFFFFFF written above has been replaced by the grid's real one.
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
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(1), 61);
    TheRaceData().m_bQualify = 1;
    // Sets the grid up again for the view that m_bQualify now selects, with its own columns and
    // the widths from its own settings section.
    page->SetupPlaceGrid();
    EXPECT_EQ(page->m_gridPlace->GetColumnCount(), 8);
    EXPECT_EQ(page->m_gridPlace->GetColumnWidth(1), 33);
    EXPECT_EQ(page->m_gridPlace->GetItemText(0, 5), QStringLiteral("Fast Lap"));
    page->m_gridPlace->SetColumnWidth(1, 44);
    window->close();
    window.reset();
    // Cleared only once the window is gone, so that the widths are saved while the qualifying view
    // is still in force. The 44 must reach that view's section and leave the race view's 61 alone.
    TheRaceData().m_bQualify = 0;
    EXPECT_EQ(StoredNumber("TRaceQualifyPlaceGrid", "Col1"), 44);
    EXPECT_EQ(StoredNumber("TRacePlaceGrid", "Col1"), 61);
}

TEST_F(TimingLayout, TheStoredFontReachesEveryGridAndResetFontForgetsIt)
{
    WriteSettingString(kSettingsRoot, "Font", "FaceName", "Courier");
    // The store holds unsigned 32-bit numbers, so the negative height goes in as its two's
    // complement, 4294967276.
    WriteSettingDword(kSettingsRoot, "Font", "Height", static_cast<std::uint32_t>(-20));
    WriteSettingDword(kSettingsRoot, "Font", "Weight", 700);
    Open();
    for (CGridCtrl *grid : {page->m_gridPlace, page->m_pAllPane->Grid()}) {
        const GridLogFont *font = grid->GetDefaultCell(false, false)->GetFont();
        EXPECT_STREQ(font->faceName, "Courier");
        EXPECT_EQ(font->weight, 700);
    }
    EXPECT_STRNE(page->m_defaultGridFont.faceName, "Courier") << "the grid's own font is kept";

    page->ResetGridFont();
    EXPECT_STREQ(page->m_gridPlace->GetDefaultCell(false, false)->GetFont()->faceName,
                 page->m_defaultGridFont.faceName);
    EXPECT_EQ(StoredText("Font", "FaceName"), "");
    // The numbers now read 0, including the weight, which reads 400 after a first start.
    for (const char *field : {"Height", "Weight", "Italic", "CharSet", "PitchAndFamily"})
        EXPECT_EQ(StoredNumber("Font", field), 0) << field;

    // A new run must find nothing of Courier left in the store.
    Reopen();
    EXPECT_STREQ(page->m_gridPlace->GetDefaultCell(false, false)->GetFont()->faceName,
                 page->m_defaultGridFont.faceName);
}

TEST_F(TimingLayout, TheCheckBoxOptionsAreReadIntoTheirMirrors)
{
    // Only two of the three options are stored, so a mirror wired to the wrong box would show.
    WriteSettingDword(kSettingsRoot, "Miscl", "LapCountdown", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "HideDeleted", 1);
    Open();
    EXPECT_TRUE(page->m_chkLapCountdown->isChecked());
    EXPECT_FALSE(page->m_chkHideFiltered->isChecked());
    EXPECT_TRUE(page->m_chkHideDeleted->isChecked());
    EXPECT_EQ(g_LapCountdown.load(), 1u);
    EXPECT_EQ(g_HideFiltered.load(), 0u);
    EXPECT_EQ(g_HideDeleted.load(), 1u);
    // The mirrors are globals that outlive the window, and the destructor of TimingPageFixture
    // does not clear them, so they are put back for later tests.
    g_LapCountdown = 0;
    g_HideDeleted = 0;
}

TEST_F(TimingLayout, EscapeNeverClosesThePageAndEnterActsOnlyInThePlaceGrid)
{
    Open();
    // By default a Qt dialog closes on Escape and presses its default button on Enter. Neither may
    // happen here, and Enter in the other grid must leave the place selection empty, which reads
    // as -1.
    QTest::keyClick(page->m_gridPlace, Qt::Key_Escape);
    QTest::keyClick(page->m_pAllPane->Grid(), Qt::Key_Return);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(page->m_placeSelection.GetMinRow(), -1);

    // Rows 0 to 4 have to exist before row 3 can take the focus. Enter then selects just the focus
    // cell, so the smallest and largest row are both 3 and both columns 2.
    page->m_gridPlace->SetRowCount(5);
    page->m_gridPlace->SetFocusCell(3, 2);
    QTest::keyClick(page->m_gridPlace, Qt::Key_Return);
    EXPECT_EQ(page->m_placeSelection.GetMinRow(), 3);
    EXPECT_EQ(page->m_placeSelection.GetMaxRow(), 3);
    EXPECT_EQ(page->m_placeSelection.GetMinCol(), 2);
    EXPECT_EQ(page->m_placeSelection.GetMaxCol(), 2);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TimingLayout, TheSessionNameFollowsTheSavedClassWhenThePageIsShown)
{
    Open();
    {
        // The lock ends with this block, before the page is shown again, so code that takes the
        // same mutex while showing it is not held up.
        std::lock_guard lock(TheRaceData().Mutex());
        TheRaceData().m_strSavedClass = "Junior Heat";
    }
    // Open() left the Timing tab selected, so the page must be left first for the click on tab 2
    // to show it anew.
    window->m_tabCtrl->SelectTab(0);
    QTest::mouseClick(window->m_tabCtrl->TabBar(), Qt::LeftButton, {},
                      window->m_tabCtrl->TabBar()->tabRect(2).center());
    Pump();
    EXPECT_EQ(page->m_lblSessionName->GetText(), QStringLiteral("Junior Heat"));
}
