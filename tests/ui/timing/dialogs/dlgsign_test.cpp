/*
 * Drives the sign dialog over a sign writer whose output is read back as records, and compares
 * what an operator's action does to the controls, to the values stored under Miscl and to the
 * commands on the line. A test calls OpenDialog first, since m_dialog is empty until then. Flush
 * returns the records sent since the previous call, so a test that compares a whole list must
 * first have flushed what earlier steps sent. OpenDialog does this for the opening itself and
 * keeps the result in m_opening.
 */
#include "ui/timing/dialogs/dlgsign.h"
#include "tests/links/signfixture.h"
#include "widgets/updownctrl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <memory>

class SignDialogTest : public SignFixture
{
protected:
    // The dialog on a sign of the type, with the stored brightness and display mode; what
    // opening sent is read off the line.
    void OpenDialog(int type, std::uint32_t brightness = 1, std::uint32_t displayMode = 0,
                    bool portOpen = true)
    {
        // Stored before the dialog is built, because its opening state comes from these values: a
        // stored brightness of 4 appears in the field and goes out as "#B,4".
        WriteSettingDword(kSettingsRoot, "Miscl", "Brightness", brightness);
        WriteSettingDword(kSettingsRoot, "Miscl", "DisplayMode", displayMode);
        if (portOpen)
            Open(type, 5, static_cast<int>(displayMode));
        else
            m_writer.SetSignType(type);
        // On a repeated call the new dialog is built before the assignment destroys the old one,
        // so two exist for a moment.
        m_dialog = std::make_unique<CDlgSign>(m_writer, m_race);
        if (portOpen)
            m_opening = Flush();
    }
    // The default 99 lies outside the levels and modes used here, so a value that was never
    // written fails the comparison.
    std::uint32_t Stored(const char *name) { return ReadSettingDword(kSettingsRoot, "Miscl", name, 99); }
    static bool Has(const Records &records, const std::string &record)
    {
        return std::find(records.begin(), records.end(), record) != records.end();
    }

    // Destroyed before the members of the base fixture, so the dialog goes before the writer and
    // the race data it was built on.
    std::unique_ptr<CDlgSign> m_dialog;
    Records m_opening;
};

TEST_F(SignDialogTest, OpeningSendsTheStoredBrightness)
{
    OpenDialog(3, 4);
    EXPECT_EQ(m_opening, Records{"#B,4\r"});
    EXPECT_EQ(m_dialog->m_brightness->text(), "4");
    EXPECT_EQ(m_dialog->windowTitle(), "Sign");
    EXPECT_TRUE(m_dialog->m_green->isEnabled());
}

TEST_F(SignDialogTest, BrightnessIsClampedToOneToTen)
{
    OpenDialog(3, 4);
    m_dialog->m_brightness->setText("15");
    // The clamped text runs the handler once more, so the level goes out twice.
    EXPECT_EQ(Flush(), (Records{"#B,10\r", "#B,10\r"}));
    EXPECT_EQ(m_dialog->m_brightness->text(), "10");
    EXPECT_EQ(Stored("Brightness"), 10u);

    // An empty field counts as level 1 on the line but is not rewritten, so the handler runs once
    // and one record goes out. "0" is rewritten to "1", which runs it a second time.
    m_dialog->m_brightness->setText("");
    EXPECT_EQ(Flush(), Records{"#B,1\r"});
    EXPECT_EQ(m_dialog->m_brightness->text(), "");

    m_dialog->m_brightness->setText("0");
    EXPECT_EQ(Flush(), (Records{"#B,1\r", "#B,1\r"}));
    EXPECT_EQ(m_dialog->m_brightness->text(), "1");

    // 24 digits exceed a 64-bit integer; such a number must still end at the upper limit and not
    // wrap to some other level.
    m_dialog->m_brightness->setText("123456789012345678901234");
    EXPECT_EQ(m_dialog->m_brightness->text(), "10");
}

// The arrows run against the numbers: up takes 5 to 4 and stops at 1, down stops at 10.
TEST_F(SignDialogTest, TheUpArrowLowersTheLevelWithinTheRange)
{
    OpenDialog(3, 5);
    m_dialog->m_brightnessSpin->StepUp();
    EXPECT_EQ(m_dialog->m_brightness->text(), "4");
    EXPECT_EQ(Flush(), Records{"#B,4\r"});
    m_dialog->m_brightness->setText("1");
    m_dialog->m_brightnessSpin->StepUp();
    EXPECT_EQ(m_dialog->m_brightness->text(), "1");
    m_dialog->m_brightness->setText("10");
    m_dialog->m_brightnessSpin->StepDown();
    EXPECT_EQ(m_dialog->m_brightness->text(), "10");
}

TEST_F(SignDialogTest, DisplayModeControlsFollowTheSignType)
{
    struct Case
    {
        int type;
        std::uint32_t mode;
        bool laps, time, both;     // checked
        bool bothEnabled, others;  // "Both" enabled; spin, "Laps", "Time", countdown enabled
    };
    // Mode 3 checks "Both" on type 3, but on type 4, where "Both" is disabled, it falls back to
    // "Laps". Types 0 and 2 check no mode at all and keep just the brightness field enabled.
    const Case cases[] = {
        {3, 3, false, false, true, true, true},
        {3, 1, false, true, false, true, true},
        {4, 3, true, false, false, false, true},
        {7, 1, false, true, false, false, true},
        {0, 1, false, false, false, false, false},
        {2, 0, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        OpenDialog(c.type, 1, c.mode, false);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(m_dialog->m_laps->isChecked(), c.laps);
        EXPECT_EQ(m_dialog->m_time->isChecked(), c.time);
        EXPECT_EQ(m_dialog->m_both->isChecked(), c.both);
        EXPECT_EQ(m_dialog->m_both->isEnabled(), c.bothEnabled);
        EXPECT_EQ(m_dialog->m_laps->isEnabled(), c.others);
        EXPECT_EQ(m_dialog->m_time->isEnabled(), c.others);
        EXPECT_EQ(m_dialog->m_brightnessSpin->isEnabled(), c.others);
        EXPECT_EQ(m_dialog->m_countdownTime->isEnabled(), c.others);
        EXPECT_TRUE(m_dialog->m_brightness->isEnabled());
        // Without the port the flags cannot be sent.
        EXPECT_FALSE(m_dialog->m_red->isEnabled());
    }
}

TEST_F(SignDialogTest, CountdownBoxFollowsAndSetsTheOption)
{
    g_TimeCountdown = 1;
    // Type 4 leaves the countdown box enabled; Qt ignores click() on a disabled button.
    OpenDialog(4);
    EXPECT_TRUE(m_dialog->m_countdownTime->isChecked());
    m_dialog->m_countdownTime->click();
    EXPECT_EQ(g_TimeCountdown.load(), 0u);
    EXPECT_EQ(Stored("TimeCountdown"), 0u);
    m_dialog->m_countdownTime->click();
    EXPECT_EQ(g_TimeCountdown.load(), 1u);
    EXPECT_EQ(Stored("TimeCountdown"), 1u);
}

TEST_F(SignDialogTest, RefreshUnderCautionSendsYellowEvenWithTheRedFlagSet)
{
    OpenDialog(3);
    RaceStandings();
    m_race.m_bCaution = 1;
    m_race.m_bRedFlag = 1;
    m_dialog->findChild<QPushButton *>("id1183")->click();
    const Records sent = Flush();
    // Stops the test here on a short list, since the range of four records below would otherwise
    // run past its end.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(Records(sent.begin(), sent.begin() + 4),
              (Records{"#R\r", "#S,\r", "#S,YELLOW\r", "#D,LAPS\r"}));
    EXPECT_FALSE(Has(sent, "#S,RED\r"));
    EXPECT_GT(sent.size(), 4u); // the rows of the board
}

TEST_F(SignDialogTest, RefreshOnATypeZeroSignClearsAndResendsTheBoard)
{
    OpenDialog(0);
    RaceStandings();
    m_dialog->OnRefresh();
    const Records sent = Flush();
    // Index 5 is read below, so fewer than six records must end the test. This type gets "$"
    // records ending in CR LF instead of the "#" records of type 3.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0], "$SR,1,\"   \",0,\"00:00:00.000\",00000\r\n");
    EXPECT_EQ(sent[5], "$F,0,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"GREEN\"\r\n");
    EXPECT_GT(sent.size(), 6u);
}

TEST_F(SignDialogTest, DisplayModeButtonsSetTheModeAndResend)
{
    // Type 3 is needed because "Both" is disabled on the other types in the table above, and its
    // click would then do nothing.
    OpenDialog(3);
    m_dialog->m_time->click();
    EXPECT_EQ(m_writer.m_displayMode, 1);
    EXPECT_TRUE(Has(Flush(), "#D,TIME\r"));
    EXPECT_EQ(Stored("DisplayMode"), 1u);
    m_dialog->m_both->click();
    EXPECT_EQ(m_writer.m_displayMode, 3);
    EXPECT_TRUE(Has(Flush(), "#D,BOTH\r"));
    EXPECT_EQ(Stored("DisplayMode"), 3u);
}

TEST_F(SignDialogTest, FlagButtonsGoStraightToTheSign)
{
    OpenDialog(4);
    m_dialog->m_green->click();
    m_dialog->m_red->click();
    m_dialog->findChild<QPushButton *>("id1073")->click();
    // A flag goes out as two records, an empty "#S," and then the one with its name. Flushing once
    // after three clicks also checks their order.
    EXPECT_EQ(Flush(), (Records{"#S,\r", "#S,GREEN\r", "#S,\r", "#S,RED\r", "#R\r"}));
}

TEST_F(SignDialogTest, EscapeAndCloseLeaveTheWindowOpen)
{
    OpenDialog(3);
    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    m_dialog->close();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->windowFlags() & Qt::WindowCloseButtonHint);
}
