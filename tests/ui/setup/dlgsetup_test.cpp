// The Setup page's decoder and ports: what it shows from the store, its hidden keys, each
// decoder handler against a recording decoder link, the status labels, and the outputs'
// switches and ports.

#include "tests/ui/setup/setupfixture.h"

#include "engine/racedata.h"
#include "ui/setup/dialogs/dlgselectport.h"
#include "ui/setup/dialogs/dlgtcpipsettings.h"
#include "widgets/styledlabel.h"

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QRegularExpression>

namespace {

using Calls = std::vector<std::string>;

// The colour of the label's face, away from its text and its sunken edge.
QColor Background(CStyledLabel *label)
{
    // Takes the pixel four in from the right and bottom edges: on a label of 100 by 20, the one at
    // (96, 16).
    const QImage face = label->grab().toImage();
    return face.pixelColor(face.width() - 4, face.height() - 4);
}

class SetupPageTest : public SetupPageFixture
{
protected:
    // Writes to the settings only. The page takes its state from them when it is opened, so the
    // tests call this before Open().
    void Store(const char *key, std::uint32_t value, const char *section = "Miscl")
    {
        WriteSettingDword(kSettingsRoot, section, key, value);
    }

    void Key(int key)
    {
        // Hands the key with Ctrl and Alt straight to the page, so that neither focus nor a window
        // system plays a part. The page must report the key as taken.
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(page->PreTranslateMessage(&event));
    }

    std::string Status(int i) const
    {
        // Takes an index from 0 to 2, which is not checked.
        const int ids[] = {CDlgSetup::kStatusLabel1, CDlgSetup::kStatusLabel2,
                           CDlgSetup::kStatusLabel3};
        return Control<CStyledLabel>(ids[i])->GetText().toStdString();
    }

    std::vector<std::string> Captions() const
    {
        return {TextOf(CDlgSetup::kStatusCaption1), TextOf(CDlgSetup::kStatusCaption2),
                TextOf(CDlgSetup::kStatusCaption3)};
    }

    // Times a session, so that a change that closes the link must ask.
    void TimeASession() { Race().m_bTiming = 1; }
};

TEST_F(SetupPageTest, AnEmptyStoreShowsTheDefaults)
{
    Open();
    EXPECT_TRUE(Checked(CDlgSetup::kZarnRadio));
    EXPECT_TRUE(Control(CDlgSetup::kT1Radio)->isHidden());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"ZARN Status:", "Version1:", "Version2:"}));
    EXPECT_FALSE(Checked(CDlgSetup::kTcpIpCheck));
    EXPECT_EQ(Control<QAbstractButton>(CDlgSetup::kDecoderPortButton)->text(), "Set Comm Port");
    EXPECT_EQ(TextOf(CDlgSetup::kDecoderPortText), "1");
    EXPECT_FALSE(Checked(CDlgSetup::kDemoModeCheck));
    // Recovery is offered while demo mode is off; the next test stores demo mode on and expects it
    // withheld.
    EXPECT_TRUE(host.m_recoverEnabled);
    EXPECT_EQ(TextOf(CDlgSetup::kViewerPortText), "6000");
    EXPECT_FALSE(Checked(CDlgSetup::kViewerServerCheck));
    EXPECT_FALSE(Checked(CDlgSetup::kRMonitorServerCheck));
    EXPECT_FALSE(Checked(CDlgSetup::kScoreboardOutputCheck));
    EXPECT_FALSE(Checked(CDlgSetup::kLapReceiverCheck));
    EXPECT_EQ(TextOf(CDlgSetup::kTrackLengthText), "0.000 Miles");
    EXPECT_EQ(Control<CStyledLabel>(CDlgSetup::kMinLapTimeLabel)->GetText(), "0 secs");
    EXPECT_TRUE(Control(CDlgSetup::kTimeDisplayButton)->isHidden());
}

TEST_F(SetupPageTest, AStoredTTypeChecksItsRadioWithItsCaptionsAndAddress)
{
    // Type 3 is the second of the T radios; the tests below find 0 stored for the HXA radio and 1
    // for the ZARN radio.
    Store("DecoderType", 3);
    Store("ZARNCommType", 1);
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "10.1.2.3");
    Store("IPPort", 0, "ZARN");
    Store("DemoMode", 1);
    Store("EnableServer", 1, "Network");
    Store("Port", 6100, "Network");
    Open();
    EXPECT_TRUE(Checked(CDlgSetup::kT2Radio));
    // No hidden key was pressed here: a stored T type is enough to bring its radios into view.
    EXPECT_FALSE(Control(CDlgSetup::kT1Radio)->isHidden());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"BELTO2 Status:", "ID:", "Noise:"}));
    EXPECT_TRUE(Checked(CDlgSetup::kTcpIpCheck));
    EXPECT_EQ(Control<QAbstractButton>(CDlgSetup::kDecoderPortButton)->text(), "Set TCP/IP");
    // At start a port of 0 is shown as it is stored.
    EXPECT_EQ(TextOf(CDlgSetup::kDecoderPortText), "10.1.2.3:0");
    EXPECT_TRUE(Checked(CDlgSetup::kDemoModeCheck));
    EXPECT_FALSE(host.m_recoverEnabled);
    EXPECT_TRUE(Checked(CDlgSetup::kViewerServerCheck));
    EXPECT_EQ(g_ViewerServerOn.load(), 1u);
    EXPECT_EQ(TextOf(CDlgSetup::kViewerPortText), "6100");
}

TEST_F(SetupPageTest, TheHiddenKeysShowTheirControls)
{
    Open();
    Key(Qt::Key_R);
    for (int id : {CDlgSetup::kT1Radio, CDlgSetup::kT2Radio, CDlgSetup::kT3Radio})
        EXPECT_FALSE(Control(id)->isHidden()) << id;
    // Each press turns the radios over and stores the new state, so the choice is in the settings
    // as well as on the page.
    EXPECT_EQ(StoredNumber("Miscl", "ReceiverTypeOn"), 1);
    Key(Qt::Key_R);
    EXPECT_TRUE(Control(CDlgSetup::kT1Radio)->isHidden());
    EXPECT_EQ(StoredNumber("Miscl", "ReceiverTypeOn"), 0);

    Key(Qt::Key_T);
    EXPECT_FALSE(Control(CDlgSetup::kTimeDisplayButton)->isHidden());
    Key(Qt::Key_T);
    EXPECT_TRUE(Control(CDlgSetup::kTimeDisplayButton)->isHidden());

    EXPECT_TRUE(Control(CDlgSetup::kSendSpCheck)->isHidden());
    Key(Qt::Key_D);
    EXPECT_FALSE(Control(CDlgSetup::kSendSpCheck)->isHidden());

    // With Alt missing the key is not taken and is left for others to handle.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(page->PreTranslateMessage(&plain));
}

TEST_F(SetupPageTest, TheBusDecoderWithoutAPortAsksForOne)
{
    // A port of 0 stands for none chosen, which the page has to notice before it opens the link.
    Store("ComPort", 0);
    Open();
    Click(CDlgSetup::kHxaRadio);
    // The old link is closed, but no OpenSerial follows, as there is no port to open. The type is
    // stored all the same, so the operator only has to pick a port.
    EXPECT_EQ(decoder.m_calls, (Calls{"Close"}));
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"Click Set Comm Port and Select Valid Port"}));
    EXPECT_EQ(StoredNumber("Miscl", "DecoderType"), 0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"HXA SN:", "Main Dec SN:", "Daisy Dec SN:"}));
    EXPECT_TRUE(Control(CDlgSetup::kTcpIpCheck)->isHidden());
}

TEST_F(SetupPageTest, ATTypeOverTcpWithPortZeroConnectsToItsOwnPort)
{
    Store("ZARNCommType", 1);
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "10.1.2.3");
    Store("IPPort", 0, "ZARN");
    // The same flag that Ctrl+Alt+R stores.
    Store("ReceiverTypeOn", 1);
    Open();
    Click(CDlgSetup::kT3Radio);
    // The stored port 0 gives way to the type's own, 5403. The TCP link takes one call, where the
    // serial one takes OpenSerial and then StartReader.
    EXPECT_EQ(decoder.m_calls, (Calls{"Close", "StartTcpReader 10.1.2.3:5403"}));
    EXPECT_EQ(TextOf(CDlgSetup::kDecoderPortText), "10.1.2.3:5403");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"BELTO3 Status:", "ID:", "Noise:"}));
    EXPECT_TRUE(Control(CDlgSetup::kAutoDiscoverButton)->isHidden());
    EXPECT_TRUE(m_boxes.Texts().empty());

    // The ZARN decoder over TCP offers the search for a device server.
    Click(CDlgSetup::kZarnRadio);
    // The default is worked out anew for the type: the ZARN decoder gets 10001, not the 5403 that
    // the T type was given just before.
    EXPECT_EQ(decoder.m_calls.back(), "StartTcpReader 10.1.2.3:10001");
    EXPECT_FALSE(Control(CDlgSetup::kAutoDiscoverButton)->isHidden());
}

TEST_F(SetupPageTest, DemoOffWithoutADecoderRunsTheDemoAgainButStoresItOff)
{
    Store("DemoMode", 1);
    Store("ComPort", 4);
    Open();
    // Makes the recording link refuse to open its serial port.
    decoder.m_serialOpens = false;
    Click(CDlgSetup::kDemoModeCheck);
    // Turning the demo off stops the timing, closes the link and tries port 4. That fails, so the
    // link is closed again and the reader is started once more for the demo.
    EXPECT_EQ(decoder.m_calls, (Calls{"StopTiming", "Close", "OpenSerial 4", "Close", "StartReader"}));
    EXPECT_TRUE(Checked(CDlgSetup::kDemoModeCheck));
    // The running flag and the stored setting part here: the demo runs on as a fallback, while the
    // settings keep the operator's choice of off.
    EXPECT_EQ(g_DemoMode.load(), 1u);
    EXPECT_EQ(StoredNumber("Miscl", "DemoMode"), 0);
    EXPECT_FALSE(host.m_recoverEnabled);

    // With a decoder on the port the link stays on it.
    decoder.m_serialOpens = true;
    decoder.m_calls.clear();
    // The fallback had checked the box again, so this second click turns the demo off once more.
    Click(CDlgSetup::kDemoModeCheck);
    EXPECT_EQ(decoder.m_calls, (Calls{"StopTiming", "Close", "OpenSerial 4", "StartReader"}));
    EXPECT_FALSE(Checked(CDlgSetup::kDemoModeCheck));
    EXPECT_EQ(g_DemoMode.load(), 0u);
    EXPECT_TRUE(host.m_recoverEnabled);
}

TEST_F(SetupPageTest, WhileTimingAChangeThatClosesTheLinkAsksFirst)
{
    Open();
    TimeASession();
    // No: nothing changes.
    m_boxes.Answer(IDNO);
    Click(CDlgSetup::kDemoModeCheck);
    EXPECT_FALSE(Checked(CDlgSetup::kDemoModeCheck));
    EXPECT_TRUE(decoder.m_calls.empty());
    EXPECT_TRUE(host.m_calls.empty());
    EXPECT_EQ(StoredNumber("Miscl", "DemoMode"), 0);
    m_boxes.Answer(IDNO);
    Click(CDlgSetup::kHxaRadio);
    // The click had already moved the radio; after No it is back on the type in use, and the
    // stored type is unchanged.
    EXPECT_TRUE(Checked(CDlgSetup::kZarnRadio));
    EXPECT_EQ(StoredNumber("Miscl", "DecoderType"), 1);
    // One question for each of the two clicks; an ASSERT, because the next line indexes the list.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MB_YESNO);

    // Yes: the session is stopped as STOP stops it, then the link goes to demo mode.
    m_boxes.Answer(IDYES);
    Click(CDlgSetup::kDemoModeCheck);
    EXPECT_EQ(host.m_calls, (Calls{"StopSession"}));
    // Demo mode needs no port, so the reader starts without an OpenSerial before it.
    EXPECT_EQ(decoder.m_calls, (Calls{"StopTiming", "Close", "StartReader"}));
    EXPECT_EQ(StoredNumber("Miscl", "DemoMode"), 1);
}

TEST_F(SetupPageTest, TheSearchUsesADeviceServerItFindsAskingFirstWhileTiming)
{
    Open();
    Click(CDlgSetup::kAutoDiscoverButton);
    // The search finds nothing yet, so no question is asked and the link stays as it was.
    EXPECT_EQ(decoder.m_calls, (Calls{"FindDeviceServer"}));

    decoder.m_calls.clear();
    decoder.m_deviceServer = 0x0A000005;
    TimeASession();
    m_boxes.Answer(IDNO);
    Click(CDlgSetup::kAutoDiscoverButton);
    // The search itself does not disturb the link, so it runs before the question. After No, only
    // the use of the server it found is left out.
    EXPECT_EQ(decoder.m_calls, (Calls{"FindDeviceServer"}));
    EXPECT_TRUE(host.m_calls.empty());
    m_boxes.Answer(IDYES);
    Click(CDlgSetup::kAutoDiscoverButton);
    // The calls add up over both clicks: one search from the click answered No, then the search
    // and the use from the one answered Yes.
    EXPECT_EQ(decoder.m_calls, (Calls{"FindDeviceServer", "FindDeviceServer", "UseDeviceServer"}));
    EXPECT_EQ(host.m_calls, (Calls{"StopSession"}));
}

TEST_F(SetupPageTest, TheDecoderPortDialogsStoreAndReopen)
{
    Open();
    // The script plays the operator in whatever dialog the page opens next. The cast holds only
    // while this button opens the port list, which it does with the serial link chosen.
    m_script = [](QDialog &dialog) {
        auto &select = static_cast<CDlgSelectPort &>(dialog);
        select.m_nPort = 7;
        select.done(QDialog::Accepted);
        return select.result();
    };
    Click(CDlgSetup::kDecoderPortButton);
    EXPECT_EQ(StoredNumber("Miscl", "ComPort"), 7);
    EXPECT_EQ(TextOf(CDlgSetup::kDecoderPortText), "7");
    EXPECT_EQ(decoder.m_calls, (Calls{"Close", "OpenSerial 7", "StartReader"}));

    Store("ZARNCommType", 1);
    LoadOptions();
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "");
    // The page is built anew so that it takes up the TCP link stored above; the same button then
    // opens the TCP/IP dialog.
    page.reset();
    Open();
    m_script = [](QDialog &dialog) {
        auto &tcp = static_cast<CDlgTcpIpSettings &>(dialog);
        tcp.m_strAddress = QStringLiteral("192.168.5.9");
        // The port is read up to the first character that is no digit, so "7000x" is stored and
        // used as 7000.
        tcp.m_strPort = QStringLiteral("7000x");
        tcp.done(QDialog::Accepted);
        return tcp.result();
    };
    Click(CDlgSetup::kDecoderPortButton);
    EXPECT_EQ(StoredText("ZARN", "IPAddress"), "192.168.5.9");
    EXPECT_EQ(StoredNumber("ZARN", "IPPort"), 7000);
    EXPECT_EQ(decoder.m_calls, (Calls{"Close", "StartTcpReader 192.168.5.9:7000"}));

    // Cancel changes nothing.
    decoder.m_calls.clear();
    // Without a script the dialog is not accepted, which counts as Cancel.
    m_script = nullptr;
    Click(CDlgSetup::kDecoderPortButton);
    EXPECT_TRUE(decoder.m_calls.empty());
}

TEST_F(SetupPageTest, TheStatusLabelsShowDemoModeMissingUnitsAndVersions)
{
    Store("DemoMode", 1);
    Open();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Status(i), "Demo Mode");
        // Counting on from the first label relies on the three ids following one another.
        EXPECT_EQ(Background(Control<CStyledLabel>(CDlgSetup::kStatusLabel1 + i)), QColor(255, 255, 0));
    }

    Option::DemoMode.Apply(0);
    // The labels show what the option and the engine held at the last call, so each change in this
    // test is followed by one.
    page->ShowDecoderStatus();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Status(i), "Not Found");
        EXPECT_EQ(Background(Control<CStyledLabel>(CDlgSetup::kStatusLabel1 + i)), QColor(255, 0, 0));
    }
    // A serial number other than 0 marks the interface as found.
    Engine().m_interfaceSerial = 12;
    page->ShowDecoderStatus();
    EXPECT_EQ(Status(0), "Clock OK");
    EXPECT_EQ(Status(2), "v3.1");

    // The bus decoder's units each answer with their serial number and version.
    Option::DecoderType.Apply(0);
    CRaceEngine &engine = Engine();
    engine.m_interfaceVerMajor = 2;
    engine.m_interfaceVerMinor = 5;
    engine.m_decoderSerial = 0;
    engine.m_daisySerial = 0;
    page->ShowDecoderStatus();
    // Made up of the serial number 12 set above and the version 2 and 5; label 1 stays "Not Found"
    // because the decoder's serial is 0.
    EXPECT_EQ(Status(0), "12 v2.5");
    EXPECT_EQ(Status(1), "Not Found");
    EXPECT_EQ(Background(Control<CStyledLabel>(CDlgSetup::kStatusLabel1)), QColor(0, 255, 0));
}

TEST_F(SetupPageTest, ANewViewerPortRestartsTheServerOnlyWhenItIsOn)
{
    Open();
    m_script = [](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>();
        edit->setText(QStringLiteral("6200"));
        dialog.accept();
        return dialog.result();
    };
    Click(CDlgSetup::kViewerPortButton);
    EXPECT_EQ(StoredNumber("Network", "Port"), 6200);
    EXPECT_EQ(TextOf(CDlgSetup::kViewerPortText), "6200");
    // With the server off, only the number and its text change.
    EXPECT_TRUE(host.m_calls.empty());

    Click(CDlgSetup::kViewerServerCheck);
    EXPECT_EQ(host.m_calls, (Calls{"StartViewerServer"}));
    EXPECT_EQ(StoredNumber("Network", "EnableServer"), 1);
    // The script is still in place and types 6200 again. The server is restarted even though the
    // number is the same, with the stop before the start so that the port is free.
    Click(CDlgSetup::kViewerPortButton);
    EXPECT_EQ(host.m_calls, (Calls{"StartViewerServer", "StopViewerServer", "StartViewerServer"}));

    Click(CDlgSetup::kRMonitorServerCheck);
    EXPECT_EQ(host.m_calls.back(), "StartRMonitorServer");
    EXPECT_EQ(g_RMonitorTcpOn.load(), 1u);
    Click(CDlgSetup::kRMonitorServerCheck);
    EXPECT_EQ(host.m_calls.back(), "StopRMonitorServer");
    EXPECT_EQ(g_RMonitorTcpOn.load(), 0u);
}

TEST_F(SetupPageTest, TheScoreboardAndSerialOutputsStoreWhatTheOperatorSets)
{
    Open();
    // Positions beyond what the spin offers are kept at its top, and the edit says so.
    auto *positions = Control<QLineEdit>(CDlgSetup::kSignPositionsEdit);
    // Each text is stored as it is typed, with no OK. "99" is cut to 50 in the store and in the
    // edit, while "7x" is stored as 7 and left in the edit as typed.
    const struct {
        const char *typed;
        std::int64_t stored;
        const char *shown;
    } cases[] = {{"12", 12, "12"}, {"99", 50, "50"}, {"7x", 7, "7x"}};
    for (const auto &c : cases) {
        positions->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(StoredNumber("Miscl", "NSignPos"), c.stored) << c.typed;
        EXPECT_EQ(positions->text().toStdString(), c.shown) << c.typed;
    }

    // "Send $SP" is for the first board type only.
    Key(Qt::Key_D);
    auto *types = Control<QComboBox>(CDlgSetup::kSignTypeList);
    types->setCurrentIndex(1);
    EXPECT_TRUE(Control(CDlgSetup::kSendSpCheck)->isHidden());
    EXPECT_EQ(StoredNumber("Miscl", "SignType"), 1);

    // The RMonitor serial port while its output is off: only the number is stored.
    m_script = [](QDialog &dialog) {
        static_cast<CDlgSelectPort &>(dialog).m_nPort = 5;
        dialog.done(QDialog::Accepted);
        return dialog.result();
    };
    Click(CDlgSetup::kRMonitorSerialPortButton);
    EXPECT_EQ(StoredNumber("RMonitor", "Comm Port"), 5);
    EXPECT_EQ(TextOf(CDlgSetup::kRMonitorSerialPortText), "5");
    // No port is opened for an output that is off, so port 5 need not exist and no box appears.
    EXPECT_EQ(g_RMonitorSerialOn.load(), 0u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(SetupPageTest, TheComputersOwnAddressesAreListed)
{
    Open();
    auto *list = Control<QListWidget>(CDlgSetup::kAddressList);
    ASSERT_NE(list, nullptr);
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    // Every computer has its loopback, listed last after the addresses others reach it by.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), "127.0.0.1");
    // Tests the form only, four groups of one to three digits, so an IPv6 address in the list
    // would fail.
    const QRegularExpression dottedQuad("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$");
    for (const QString &text : texts)
        EXPECT_TRUE(dottedQuad.match(text).hasMatch()) << text.toStdString();
}

} // namespace
