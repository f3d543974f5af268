// The last-lap and two-to-go windows: where they come up, what hides them, and the place they
// keep for the next start.

#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgtwotogo.h"

#include "tests/ui/uifixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

class FlagWindows : public UiFixture
{
protected:
    // The edges come as top, left, bottom, right, unlike the x, y, width, height of the QRect
    // values they are compared with.
    void StorePlace(const char *key, int top, int left, int bottom, int right)
    {
        WriteSettingDword(kSettingsRoot, key, "Top", top);
        WriteSettingDword(kSettingsRoot, key, "Left", left);
        WriteSettingDword(kSettingsRoot, key, "Bottom", bottom);
        WriteSettingDword(kSettingsRoot, key, "Right", right);
    }
};

} // namespace

TEST_F(FlagWindows, AStoredPlaceIsTakenAndWrittenBackWhenTheWindowGoes)
{
    StorePlace("LastLapWndSize", 100, 50, 300, 250);
    auto window = std::make_unique<CDlgLastLap>();
    // Width and height are the differences of the stored edges: 250 - 50 and 300 - 100, both 200.
    EXPECT_EQ(window->geometry(), QRect(50, 100, 200, 200));
    EXPECT_EQ(window->objectName(), "id236");
    window->setGeometry(60, 110, 220, 180);
    // Destroying the window writes its place, so the values can be read back only after this.
    // Bottom is 110 + 180 = 290 and Right is 60 + 220 = 280.
    window.reset();
    EXPECT_EQ(StoredNumber("LastLapWndSize", "Top"), 110);
    EXPECT_EQ(StoredNumber("LastLapWndSize", "Left"), 60);
    EXPECT_EQ(StoredNumber("LastLapWndSize", "Bottom"), 290);
    EXPECT_EQ(StoredNumber("LastLapWndSize", "Right"), 280);
}

TEST_F(FlagWindows, WithoutAStoredPlaceTheWindowStartsInTheMiddleOfTheScreen)
{
    // A place of no height counts as none.
    StorePlace("2ToGoWndSize", 100, 50, 100, 250);
    CDlgTwoToGo window;
    EXPECT_EQ(window.objectName(), "id245");
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centring in whole pixels can miss the exact middle when a size is odd, hence the small
    // tolerance.
    EXPECT_LE((window.geometry().center() - screenCentre).manhattanLength(), 2);
}

TEST_F(FlagWindows, OkEscapeAndTheCloseBoxOnlyHideTheWindow)
{
    CDlgLastLap window;
    window.show();
    window.Activate();
    window.m_btnOK->click();
    EXPECT_FALSE(window.isVisible());

    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    // Showing it once more proves that closing left the window usable, as a later lap may need it
    // again.
    window.show();
    EXPECT_TRUE(window.isVisible());
}
