// The Setup page's options and their dialogs, run through the dialog runner: the lap filters
// with the rescore they cause, the track length and its unit, the live web data switch, and a
// store of values out of range loaded into their ranges.

#include "tests/ui/setup/setupfixture.h"

#include "engine/racedata.h"
#include "ui/setup/dialogs/dlgminpower.h"
#include "ui/setup/dialogs/dlgmintime.h"
#include "ui/setup/dialogs/dlgtracklength.h"
#include "ui/setup/dialogs/dlgtimedisplay.h"
#include "widgets/ledbutton.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <thread>
#include <QLineEdit>

namespace {

using Calls = std::vector<std::string>;

// Works the Setup page through its control ids and checks each change where it lands: the stored
// setting, the live value in the race or a global, the text shown, and the calls the page makes on
// the recording host. Settings a test needs in the store are written before Open(), which loads
// them, builds the page and then clears the recorded calls. A dialog's script must be set before
// the click that opens it, because the click returns after the dialog has ended. The race, session
// and globals are read directly, so the expectations follow the click at once.
class SetupOptionsTest : public SetupPageFixture
{
protected:
    // A script that types the text into the dialog's edit and presses OK.
    static Script Type(const QString &text, int editId)
    {
        // Both values are captured by copy, as the script runs at a later Click, when the
        // temporary string passed in is gone.
        return [text, editId](QDialog &dialog) {
            DialogControl<QLineEdit>(dialog, editId)->setText(text);
            dialog.accept();
            return dialog.result();
        };
    }

    std::string Label(int id) const { return Control<CStyledLabel>(id)->GetText().toStdString(); }
};

TEST_F(SetupOptionsTest, TheLapFilterDialogsStoreTheirValueAndRescore)
{
    Open();
    // Two crossings of one racer 20 s apart: a lap until the minimum lap time grows past it.
    CRaceData &race = Race();
    // Timing and the green flag are set by hand before the first crossing is fed, as no session is
    // started through the page here.
    race.m_bTiming = 1;
    race.SetFlagState(FlagState::Green);
    for (double seconds : {100.0, 120.0}) {
        CrossingRecord passing;
        // The seconds serve as sequence numbers too, giving 100 and 120: distinct and rising, like
        // the times.
        passing.m_seq = static_cast<std::int32_t>(seconds);
        passing.m_txId = 7;
        passing.m_time = static_cast<std::int64_t>(seconds * g_TicksPerSecond);
        passing.m_hits = 100;
        passing.m_power = 100;
        passing.m_loop = 1;
        Engine().TakeCrossing(passing);
    }
    // An assertion that ends the test, because the lines below index the second crossing.
    ASSERT_EQ(race.m_crossings.size(), 2u);
    // Copied before the dialog runs, since the rescore rewrites the flag in place. Without the 1
    // expected of it below, a later 0 could simply be the state it began in.
    const int countedBefore = race.m_crossings[1].m_bMinTimeOk;

    // 30 s is more than the 20 s between the crossings, so the second one stops passing the
    // minimum.
    m_script = Type(QStringLiteral("30"), CDlgMinTime::kValueEdit);
    Click(CDlgSetup::kMinLapTimeButton);
    EXPECT_EQ(Label(CDlgSetup::kMinLapTimeLabel), "30 secs");
    EXPECT_EQ(StoredNumber("Miscl", "MinTime"), 30);
    EXPECT_EQ(race.m_minLapSeconds.load(), 30u);
    EXPECT_EQ(host.m_calls, (Calls{"ResizePlaceGridRows"}));
    EXPECT_EQ(countedBefore, 1);
    EXPECT_EQ(race.m_crossings[1].m_bMinTimeOk, 0) << "the rescore takes the new minimum";

    // The host's record accumulates, so it is emptied before the next dialog to compare that
    // dialog's calls alone.
    host.m_calls.clear();
    m_script = Type(QStringLiteral("45"), CDlgMinPower::kValueEdit);
    Click(CDlgSetup::kMinPowerButton);
    EXPECT_EQ(Label(CDlgSetup::kMinPowerLabel), "45 dB");
    EXPECT_EQ(StoredNumber("Miscl", "MinPower"), 45);
    // The race holds the minimum power at twice the dB value that is shown and stored: 45 dB
    // becomes 90.
    EXPECT_EQ(race.m_minPower.load(), 90);
    EXPECT_EQ(host.m_calls, (Calls{"ResizePlaceGridRows", "RefillCrossings"}));

    // Cancel leaves the value; the page still shows it again.
    m_script = nullptr;
    Click(CDlgSetup::kMinHitsButton);
    EXPECT_EQ(Label(CDlgSetup::kMinHitsLabel), "0 hits");
    EXPECT_EQ(StoredNumber("Miscl", "MinHits"), 0);
}

TEST_F(SetupOptionsTest, TheTrackLengthConvertsWithItsUnitAndCancelRestoresBoth)
{
    WriteSettingString(kSettingsRoot, "Miscl", "TrackLength", "10");
    Open();
    std::vector<std::string> shown;
    std::string selected;
    // Capturing by reference is sound because the script runs inside the Click below, while both
    // locals are alive.
    m_script = [&shown, &selected](QDialog &dialog) {
        auto *metric = DialogControl<QCheckBox>(dialog, CDlgTrackLength::kMetricCheck);
        auto *length = DialogControl<QLineEdit>(dialog, CDlgTrackLength::kLengthEdit);
        // The length opens selected, so that typing replaces it.
        selected = length->selectedText().toStdString();
        shown.push_back(length->text().toStdString());
        // Each click converts the text before it returns. 10 miles times 1.609344 shows as 16.093,
        // and back again 16.093 / 1.609344 = 9.9997 shows as 10.000. The third click leaves the
        // dialog metric for the accept.
        metric->click();
        shown.push_back(length->text().toStdString());
        metric->click();
        shown.push_back(length->text().toStdString());
        metric->click();
        dialog.accept();
        return dialog.result();
    };
    Click(CDlgSetup::kTrackLengthButton);
    EXPECT_EQ(selected, "10.000");
    EXPECT_EQ(shown, (std::vector<std::string>{"10.000", "16.093", "10.000"}));
    EXPECT_EQ(StoredNumber("Miscl", "Metric"), 1);
    EXPECT_EQ(StoredText("Miscl", "TrackLength"), "16.093");
    EXPECT_EQ(TextOf(CDlgSetup::kTrackLengthText), "16.093 KM");

    // A unit changed and then cancelled: the unit and the length are both as they were.
    m_script = [](QDialog &dialog) {
        DialogControl<QCheckBox>(dialog, CDlgTrackLength::kMetricCheck)->click();
        dialog.reject();
        return dialog.result();
    };
    Click(CDlgSetup::kTrackLengthButton);
    EXPECT_EQ(StoredNumber("Miscl", "Metric"), 1);
    EXPECT_EQ(Race().m_bMetric, 1);
    EXPECT_EQ(StoredText("Miscl", "TrackLength"), "16.093");
    // The tolerance is tight enough to tell the rounded 16.093 from the unrounded 16.09344, which
    // differs by about 0.0004: the race has the length as stored.
    EXPECT_NEAR(Race().m_defaultTrackLength, 16.093, 1e-4);
    EXPECT_EQ(TextOf(CDlgSetup::kTrackLengthText), "16.093 KM");
}

TEST_F(SetupOptionsTest, LiveWebDataNeedsAFolderFirst)
{
    Open();
    Click(CDlgSetup::kLiveWebDataCheck);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"You must first select a path before enabling!"}));
    // The click itself ticks the box, so finding it clear means the page took the tick back after
    // the message.
    EXPECT_FALSE(Checked(CDlgSetup::kLiveWebDataCheck));
    EXPECT_EQ(StoredNumber("Miscl", "ExportXML"), 0);
}

TEST_F(SetupOptionsTest, ACheckStoresItsOptionAndACountingRuleRescoresForTheViews)
{
    Open();
    // An empty call list is an expectation too: the host must hear nothing from that option.
    const struct {
        int id;
        const char *section;
        const char *key;
        Calls calls;
    } cases[] = {
        {CDlgSetup::kAutoDeleteCautionCheck, "Miscl", "AutoCaution", {}},
        {CDlgSetup::kFreezePlaceCheck, "Miscl", "FreezePlaceScoredCaution", {}},
        {CDlgSetup::kCountFirstCrossCheck, "Miscl", "CountFirstCross", {"ShowNewCrossings"}},
        {CDlgSetup::kRMonRegFieldCheck, "RMonitor", "RMonRegField", {}},
    };
    for (const auto &c : cases) {
        // Read from the page, so the case holds whichever way the option starts: from unchecked
        // the store must go to 1 and then back to 0.
        const bool was = Checked(c.id);
        host.m_calls.clear();
        Click(c.id);
        EXPECT_EQ(StoredNumber(c.section, c.key), was ? 0 : 1) << c.key;
        EXPECT_EQ(host.m_calls, c.calls) << c.key;
        // The second click puts the option back so that one case does not colour the next. Its
        // host calls are not compared, and the next case clears them.
        Click(c.id);
        EXPECT_EQ(StoredNumber(c.section, c.key), was ? 1 : 0) << c.key;
        // The session follows the second rescore at its pace: the next case begins after it.
        while (TestSession().CrossingsWaitingToBeFollowed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST_F(SetupOptionsTest, TheTimeDisplayDialogStoresEachChangeAtOnceAndCancelUndoesNothing)
{
    Open();
    Control<QWidget>(CDlgSetup::kTimeDisplayButton)->show();
    m_script = [](QDialog &dialog) {
        DialogControl<QCheckBox>(dialog, CDlgTimeDisplay::kShowTimeOfDay)->click();
        DialogControl<QCheckBox>(dialog, CDlgTimeDisplay::kIncludeDate)->click();
        DialogControl<QComboBox>(dialog, CDlgTimeDisplay::kPrecisionList)->setCurrentIndex(2);
        // Rejected on purpose: the values found in the store below must have been written by the
        // controls as they changed, not by an OK.
        dialog.reject();
        return dialog.result();
    };
    Click(CDlgSetup::kTimeDisplayButton);
    EXPECT_EQ(m_dialogTitles, (std::vector<std::string>{"Time Display Settings"}));
    EXPECT_EQ(StoredNumber("Miscl", "ShowTOD"), 1);
    EXPECT_EQ(StoredNumber("Miscl", "ShowTODDate"), 1);
    EXPECT_EQ(StoredNumber("Miscl", "GMTTime"), 0);
    EXPECT_EQ(StoredNumber("Miscl", "PrecisionCrossTime"), 2);
    EXPECT_EQ(g_ShowTOD.load(), 1u);
    EXPECT_EQ(g_PrecisionCrossTime.load(), 2u);
}

TEST_F(SetupOptionsTest, TheFtpControlsFollowTheSessionAndTheFeed)
{
    Open();
    // Timing stays on to the end of the test, so what frees the settings button after the second
    // click is the FTP switch alone.
    Race().m_bTiming = 1;
    Click(CDlgSetup::kEnableFtpCheck);
    EXPECT_EQ(StoredNumber("Miscl", "EnableFtp"), 1);
    EXPECT_EQ(g_EnableFtp.load(), 1u);
    EXPECT_FALSE(Control(CDlgSetup::kFtpSettingsButton)->isEnabled());
    EXPECT_EQ(host.m_calls, (Calls{"StartFtpTimer"}));
    Click(CDlgSetup::kEnableFtpCheck);
    EXPECT_EQ(g_EnableFtp.load(), 0u);
    EXPECT_TRUE(Control(CDlgSetup::kFtpSettingsButton)->isEnabled());

    // What the feed reports from its worker is shown on the page's thread.
    auto *stats = Control<QPlainTextEdit>(CDlgSetup::kFtpStatsEdit);
    auto *light = Control<CLedButton>(CDlgSetup::kFtpLight);
    FtpFeedEvent uploaded;
    uploaded.stats = {.bytesTotal = 10240, .bytesLast = 2048, .lastError = ""};
    // The event is captured by reference, which the join right after keeps valid.
    std::thread worker([&] { page->OnFtpFeedEvent(uploaded); });
    worker.join();
    // Still empty after the join, because the report waits in the page's event queue. A page that
    // wrote its widgets straight from the worker would fail here.
    EXPECT_TRUE(stats->toPlainText().isEmpty());
    QCoreApplication::processEvents();
    // The byte counts are shown in units of 1024: 10240 gives 10 KB and 2048 gives 2 KB.
    EXPECT_EQ(stats->toPlainText(), "Total Uploaded: 10 KB\nLast: 2 KB\nLast error: ");
    EXPECT_EQ(light->GetState(), 1);

    // Reset Stats shows the feed's own statistics again, the last upload and error cleared.
    Click(CDlgSetup::kResetStatsButton);
    // The total drops to 0 as well, since the 10 KB came from an event made by hand and not from
    // an upload of the feed.
    EXPECT_EQ(stats->toPlainText(), "Total Uploaded: 0 KB\nLast: 0 KB\nLast error: ");
}

TEST_F(SetupOptionsTest, OutOfRangeValuesLoadIntoTheirRangesWithoutGrowingTheStore)
{
    // Stored in dB: 200 is cut to 127 and then doubled for the race, which gives the 254 below.
    WriteSettingDword(kSettingsRoot, "Miscl", "MinPower", 200);
    // The one value here below its range; it is raised to 1.
    WriteSettingDword(kSettingsRoot, "Miscl", "FtpXmlUpdateInterval", 0);
    WriteSettingDword(kSettingsRoot, "Miscl", "Precision", 9);
    WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 77);
    WriteSettingDword(kSettingsRoot, "Miscl", "UseMac", 3);
    WriteSettingDword(kSettingsRoot, "Miscl", "NSignPos", 1000);
    Open();
    EXPECT_EQ(Race().m_minPower.load(), 254);
    EXPECT_EQ(Label(CDlgSetup::kMinPowerLabel), "127 dB");
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 1u);
    EXPECT_EQ(g_Precision.load(), 4u);
    // 77 comes down to 4, the highest type kept, and the radio button checked must agree with it.
    EXPECT_EQ(Link().m_decoderType, 4);
    EXPECT_TRUE(Checked(CDlgSetup::kT3Radio));
    EXPECT_TRUE(Checked(CDlgSetup::kMacCheck));
    EXPECT_EQ(Control<QLineEdit>(CDlgSetup::kSignPositionsEdit)->text(), "50");

    // The dialogs keep what they store in the same ranges.
    m_script = Type(QStringLiteral("300"), CDlgMinPower::kValueEdit);
    Click(CDlgSetup::kMinPowerButton);
    // The store keeps plain dB, so the limit here is 127 and not the race's 254.
    EXPECT_EQ(StoredNumber("Miscl", "MinPower"), 127);
}

} // namespace
