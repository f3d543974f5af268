// The Setup page's decoder: its type, its serial port or TCP address, demo mode, the header
// extension, the search for a device server, and the status of its units.

#include "ui/setup/dlgsetup.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "core/decodercontrol.h"
#include "options/optiontable.h"
#include "core/pagehost.h"
#include "ui/setup/dialogs/dlgselectport.h"
#include "ui/setup/dialogs/dlgtcpipsettings.h"
#include "widgets/colorref.h"
#include "widgets/dialogrunner.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr const char *kCannotInitialize = "Cannot initialize system!  Please check settings.";
constexpr const char *kCannotOpenChannel = "Cannot open communication channel!  Please check settings.";
constexpr const char *kStopSessionQuestion =
    "A session is being timed. This change closes the connection to the decoder, so the session "
    "is stopped first, as STOP stops it (and saved).  Stop the session now?";

constexpr COLORREF kYellow = MakeColorRef(255, 255, 0);
constexpr COLORREF kRed = MakeColorRef(255, 0, 0);
constexpr COLORREF kGreen = MakeColorRef(0, 255, 0);

} // namespace

// What a failed open of the decoder link shows; a null text shows nothing. Without a text for
// a missing port the open is tried whatever the port.
struct DecoderOpenFailures
{
    const char *noPort;
    const char *openFails;
    const char *readerFails;
};

namespace {

constexpr DecoderOpenFailures kHxaFailures{"Click Set Comm Port and Select Valid Port",
                                               kCannotOpenChannel, kCannotInitialize};
constexpr DecoderOpenFailures kZarnSerialFailures{"Click Set Comm Port and select valid port",
                                                      "Check port settings", "Check port settings"};
constexpr DecoderOpenFailures kTSerialFailures{"Click Set Comm Port and select valid port",
                                                   "Check port settings", kCannotInitialize};
constexpr DecoderOpenFailures kSerialBoxFailures{nullptr, "Check Port Settings",
                                                     kCannotInitialize};
// A TCP connection is made by the reader, which itself tells of a connection it cannot make.
constexpr DecoderOpenFailures kTcpFailures{nullptr, nullptr, kCannotInitialize};

// A null text is silent, so a table of failures can leave out a step's message and the caller need
// not test for it.
void Tell(const char *text)
{
    if (text)
        ShowMessageBox(text);
}

int DecoderTypeNow()
{
    return static_cast<int>(Option::DecoderType.InEffect());
}

// The port a decoder on the network listens on when none is set.
int DefaultTcpPort(int type)
{
    // Example: 0 for the HXA type means no port at all, and OnTcpIp reads it as nothing to connect
    // to.
    switch (type) {
    case DecoderZarn: return 10001;
    case DecoderT1:
    case DecoderT2: return 5100;
    case DecoderT3: return 5403;
    default: return 0;
    }
}

// For the HXA type the stored switch is masked, not changed. Choosing another type again brings
// TCP back if it was on before.
bool TcpMode(int type)
{
    return type != DecoderHxa && Option::ZARNCommType.IsOn();
}

// "ZARN"/"IPPort"; a port of 0 is the decoder type's default port.
int DecoderTcpPort(int type)
{
    // Example: a stored 0 gives 5403 for type T3 and 10001 for ZARN; a stored 6000 gives 6000
    // whatever the type.
    const int port = static_cast<int>(Option::ZarnIPPort.Get());
    return port != 0 ? port : DefaultTcpPort(type);
}


int RadioOf(int type)
{
    // The type number is the index, so the radios must stand in the order of the type numbers.
    constexpr int radios[] = {CDlgSetup::kHxaRadio, CDlgSetup::kZarnRadio, CDlgSetup::kT1Radio,
                              CDlgSetup::kT2Radio, CDlgSetup::kT3Radio};
    // A number outside the known types falls back to the ZARN radio instead of reading past the
    // list.
    return radios[type >= DecoderHxa && type <= DecoderT3 ? type : DecoderZarn];
}

} // namespace

void CDlgSetup::OnDecoderTypeHXA() { OnDecoderType(DecoderHxa); }
void CDlgSetup::OnDecoderTypeZARN() { OnDecoderType(DecoderZarn); }
void CDlgSetup::OnDecoderTypeT1() { OnDecoderType(DecoderT1); }
void CDlgSetup::OnDecoderTypeT2() { OnDecoderType(DecoderT2); }
void CDlgSetup::OnDecoderTypeT3() { OnDecoderType(DecoderT3); }

// The rows of both tables are indexed by the type number, like the radios. A new type needs a row
// in each table, in the same place as in RadioOf.
void CDlgSetup::ShowStatusCaptions(int type, bool atStart)
{
    struct Captions
    {
        const char *texts[3];
    };
    // The page's start names the three T types by their maker's names.
    static const Captions kAtStart[] = {
        {{"HXA SN:", "Main Dec SN:", "Daisy Dec SN:"}},
        {{"ZARN Status:", "Version1:", "Version2:"}},
        {{"BELTO1 Status:", "ID:", "Noise:"}},
        {{"BELTO2 Status:", "ID:", "Noise:"}},
        {{"BELTO3 Status:", "ID:", "Noise:"}},
    };
    static const Captions kByRadio[] = {
        {{"HXA SN:", "Main Dec SN:", "Daisy Dec SN:"}},
        {{"ZARN Status:", "Version1:", "Version2:"}},
        {{"T1 Status:", "Version1:", "Version2:"}},
        {{"T2 Status:", "ID:", "Noise:"}},
        {{"BELTO3 Status:", "ID:", "Noise:"}},
    };
    // The same fallback as in RadioOf, so an unknown type gets the captions that belong to the
    // radio it checks.
    const int row = type >= DecoderHxa && type <= DecoderT3 ? type : DecoderZarn;
    const Captions &captions = atStart ? kAtStart[row] : kByRadio[row];
    const int ids[] = {kStatusCaption1, kStatusCaption2, kStatusCaption3};
    for (int i = 0; i < 3; ++i)
        Text(ids[i])->setText(QString::fromLatin1(captions.texts[i]));
}

// Works from the options, so a caller must store a new type, port or address before calling it.
// With defaultPort the text shows the port a connection would use, otherwise the stored number as
// it is. Example: type T1 with a stored port of 0 shows 5100 in the first case and 0 in the
// second.
void CDlgSetup::ShowDecoderPort(bool defaultPort)
{
    const int type = DecoderTypeNow();
    const bool tcp = TcpMode(type);
    Check(kTcpIpCheck)->setChecked(tcp);
    Button(kDecoderPortButton)
        ->setText(tcp ? QStringLiteral("Set TCP/IP") : QStringLiteral("Set Comm Port"));
    const int port = defaultPort ? DecoderTcpPort(type)
                                 : static_cast<int>(Option::ZarnIPPort.Get());
    const std::string text =
        tcp ? FormatC("%s:%i", Option::ZarnIPAddress.Get().c_str(), port)
            : FormatC("%i", static_cast<int>(Option::ComPort.Get()));
    Text(kDecoderPortText)->setText(QString::fromLatin1(text));
}

// Brings the radio, captions, TCP/IP box, port text and search button in line with the type. The
// port text and the box follow the type in effect, not the parameter, so the option must already
// hold this type.
void CDlgSetup::ShowDecoderType(int type, bool atStart)
{
    Button(RadioOf(type))->setChecked(true);
    ShowStatusCaptions(type, atStart);
    // The bus decoder is always on its serial port.
    Control(kTcpIpCheck)->setVisible(type != DecoderHxa);
    ShowDecoderPort(!atStart);
    // The search finds a ZARN decoder behind a device server; the bus decoder's radio leaves
    // the button as it was.
    if (type >= DecoderT1 || (atStart && type == DecoderHxa))
        Control(kAutoDiscoverButton)->hide();
    else if (type == DecoderZarn && TcpMode(type))
        Control(kAutoDiscoverButton)->show();
}

// Gate for the changes that close the decoder link. Without a running session it answers true and
// asks nothing. Callers ask before they store or close anything, so after a false they need only
// put the clicked control back.
bool CDlgSetup::MayStopTimedSession()
{
    if (!m_race.m_bTiming)
        return true;
    if (ShowMessageBox(kStopSessionQuestion, "Tavrick", MB_YESNO, MB_ICONQUESTION) != IDYES)
        return false;
    // The session is stopped before true is returned, so the caller may close the link at once.
    m_host.StopSession();
    return true;
}

void CDlgSetup::OnDecoderType(int type)
{
    // A radio that has just lost its check must do nothing; only the one now checked sets the
    // type.
    if (!Button(RadioOf(type))->isChecked())
        return;
    // Read before the option changes: it is the radio to go back to if the operator keeps the
    // session.
    const int previous = DecoderTypeNow();
    // A new type times every crossing in its own ticks: never in the middle of a session.
    if (!MayStopTimedSession()) {
        Button(RadioOf(previous))->setChecked(true);
        return;
    }
    // Stored before the page is refreshed, because ShowDecoderPort and later ReopenDecoder ask
    // DecoderTypeNow for the type rather than being told it.
    Option::DecoderType.Set(static_cast<std::uint32_t>(type));
    ShowDecoderType(type, false);
    // In demo mode the choice is stored and shown, but the link is left alone.
    if (g_DemoMode)
        return;
    m_decoder.Close();
    CRaceEngine &engine = m_engine;
    // The status code takes a serial below 1 as a unit not found. Without this reset the labels
    // could go on showing the serials of the former decoder as if they were the new one's.
    engine.m_interfaceSerial = 0;
    engine.m_decoderSerial = 0;
    engine.m_daisySerial = 0;
    ShowDecoderStatus();
    const bool tcp = TcpMode(type);
    // TCP comes first because its failures do not depend on the type; on a serial port the three T
    // types share one table.
    const DecoderOpenFailures *failures = tcp                   ? &kTcpFailures
                                   : type == DecoderHxa  ? &kHxaFailures
                                   : type == DecoderZarn ? &kZarnSerialFailures
                                                         : &kTSerialFailures;
    ReopenDecoder(tcp, failures);
}

// Opens the link from the stored options, so the callers store the new values and close the old
// link first. A null table of failures keeps every step silent. TCP needs one step, the reader; a
// serial link needs the port opened first and then the reader.
void CDlgSetup::ReopenDecoder(bool tcp, const DecoderOpenFailures *failures)
{
    if (tcp) {
        const std::string address = Option::ZarnIPAddress.Get();
        // Without an address there is nothing to connect to; the link stays closed and no message
        // appears.
        if (address.empty())
            return;
        // The reader calls return 0 for success, while OpenSerial returns true for success.
        if (m_decoder.StartTcpReader(address, DecoderTcpPort(DecoderTypeNow())) != 0 && failures)
            Tell(failures->readerFails);
        return;
    }
    const int port = static_cast<int>(Option::ComPort.Get());
    // Port 0 stops here only when the table has a text for it. With kHxaFailures the operator is
    // told and nothing is opened; with kSerialBoxFailures or no table, OpenSerial is tried with 0.
    if (port == 0 && failures && failures->noPort) {
        Tell(failures->noPort);
        return;
    }
    if (!m_decoder.OpenSerial(port)) {
        if (failures)
            Tell(failures->openFails);
        return;
    }
    if (m_decoder.StartReader() != 0 && failures)
        Tell(failures->readerFails);
}

// Shows no message and reports success as a bool, so that OnDemoMode can fall back to the demo
// source. A false may come after the serial port was already opened, when just the reader failed;
// the caller then has to close the link.
bool CDlgSetup::OpenStoredDecoder()
{
    const DecoderEndpoint endpoint = StoredDecoderEndpoint();
    // The HXA type goes to the serial port even when the stored endpoint says TCP, as in TcpMode.
    if (DecoderTypeNow() != DecoderHxa && endpoint.tcp)
        return m_decoder.StartTcpReader(endpoint.address, endpoint.port) == 0;
    // The reader is started only on a port that opened.
    return m_decoder.OpenSerial(endpoint.comPort) && m_decoder.StartReader() == 0;
}

// Clearing the box reopens the link on the serial port; checking it does so only when there is
// somewhere to connect to. Example: type ZARN with an address and a stored port of 0 counts as
// set, since the default 10001 stands in. Otherwise the choice is stored and the present link runs
// on.
void CDlgSetup::OnTcpIp()
{
    const bool tcp = Check(kTcpIpCheck)->isChecked();
    const int type = DecoderTypeNow();
    // Checked, the link is opened again only to an address and port that are set.
    const bool reopen = !g_DemoMode && (!tcp || (!Option::ZarnIPAddress.Get().empty() &&
                                                 DecoderTcpPort(type) != 0));
    // The question is asked only when the link is really going to be closed.
    if (reopen && !MayStopTimedSession()) {
        // The click has already changed the box, so the opposite of its state is the one it had
        // before.
        Check(kTcpIpCheck)->setChecked(!tcp);
        return;
    }
    // Stored before ShowDecoderPort, which takes the mode from the option and sets the box and the
    // button's text by it.
    Option::ZARNCommType.SetOn(tcp);
    ShowDecoderPort(true);
    Control(kAutoDiscoverButton)->setVisible(tcp && type == DecoderZarn);
    if (!reopen)
        return;
    ShowDecoderStatus();
    m_decoder.Close();
    ReopenDecoder(tcp, tcp ? &kTcpFailures : &kSerialBoxFailures);
}

void CDlgSetup::OnSetDecoderPort()
{
    const int type = DecoderTypeNow();
    if (Check(kTcpIpCheck)->isChecked()) {
        CDlgTcpIpSettings dialog(this);
        dialog.m_strAddress = QString::fromLatin1(Option::ZarnIPAddress.Get());
        // Preset with the port in use, not the stored number: a stored 0 with type T2 shows 5100,
        // and OK on the unchanged dialog then stores 5100.
        dialog.m_strPort = QString::number(DecoderTcpPort(type));
        if (RunDialog(dialog) != QDialog::Accepted)
            return;
        // Asked after the dialog, so a cancelled dialog does not cost the operator the session.
        if (!g_DemoMode && !MayStopTimedSession())
            return;
        // Both values are stored before the link is reopened, because ReopenDecoder reads them
        // from the options.
        Option::ZarnIPPort.Set(LeadingNumber(dialog.m_strPort.toLatin1().toStdString()));
        Option::ZarnIPAddress.Set(dialog.m_strAddress.toLatin1().toStdString());
        ShowDecoderPort(true);
        if (g_DemoMode)
            return;
        ShowDecoderStatus();
        m_decoder.Close();
        ReopenDecoder(true, &kTcpFailures);
        return;
    }
    CDlgSelectPort dialog(this);
    dialog.m_nPort = static_cast<int>(Option::ComPort.Get());
    // A number below 1 counts as no port chosen, and the old port and link stay.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.m_nPort <= 0)
        return;
    if (!g_DemoMode && !MayStopTimedSession())
        return;
    Option::ComPort.Set(static_cast<std::uint32_t>(dialog.m_nPort));
    ShowDecoderPort(true);
    if (g_DemoMode)
        return;
    m_decoder.Close();
    // Without a table of failures, a port that does not open gives no message here.
    ReopenDecoder(false, nullptr);
}

void CDlgSetup::OnDemoMode()
{
    const bool demo = Check(kDemoModeCheck)->isChecked();
    // Asked in both directions, since entering and leaving demo mode both close the link.
    if (!MayStopTimedSession()) {
        Check(kDemoModeCheck)->setChecked(!demo);
        return;
    }
    m_decoder.StopTiming();
    m_decoder.Close();
    if (demo) {
        Option::DemoMode.Set(1);
        m_host.EnableRecoverCommand(false);
        Option::TimeCorrection.Apply("0");
        // The reader starts without OpenSerial before it, as the demo source needs no port.
        if (m_decoder.StartReader() != 0)
            PostNotice(WM_DECODER_NOT_FOUND);
        PostNotice(WM_DECODER_PASSINGS);
        PostNotice(WM_DECODER_STATUS);
        return;
    }
    // Demo mode goes off first, because ShowDecoderStatus tests for it before it shows a decoder's
    // status.
    Option::DemoMode.Set(0);
    ShowDecoderStatus();
    if (OpenStoredDecoder()) {
        // The recover command was disabled on entering demo mode and returns only once the stored
        // decoder is open.
        m_host.EnableRecoverCommand(true);
        return;
    }
    // No decoder: the demo source runs again, as the box shows, while the store keeps demo
    // mode off so that the next start tries the decoder.
    Option::DemoMode.Apply(1);
    Check(kDemoModeCheck)->setChecked(true);
    // OpenStoredDecoder can fail with the serial port already open, so the link is closed before
    // the demo reader starts.
    m_decoder.Close();
    m_decoder.StartReader();
    PostNotice(WM_DECODER_STATUS);
}

void CDlgSetup::PostNotice(std::uint32_t message)
{
    PostAppMessage(&m_notices, message, 0, 0);
}

void CDlgSetup::OnMacEnabled()
{
    Option::UseMac.SetOn(Check(kMacCheck)->isChecked());
}

void CDlgSetup::OnAutoDiscover()
{
    const std::optional<std::uint32_t> found = m_decoder.FindDeviceServer();
    // The question comes after the search, so a search that finds nothing leaves a running session
    // alone.
    if (!found || !MayStopTimedSession())
        return;
    m_decoder.UseDeviceServer(this, *found);
}

void CDlgSetup::SetDemoModeCheck(bool on)
{
    Check(kDemoModeCheck)->setChecked(on);
}

void CDlgSetup::ShowDecoderAddress(const std::string &text)
{
    Text(kDecoderPortText)->setText(QString::fromLatin1(text));
}

void CDlgSetup::EnableRecoverCommand()
{
    m_host.EnableRecoverCommand(true);
}

// The callers pass an index of 0 to 2, which picks the label directly.
void CDlgSetup::SetStatusLabel(int index, const std::string &text, COLORREF colour)
{
    m_statusLabels[index]->SetBkColor(colour).SetText(QString::fromLatin1(text));
}

void CDlgSetup::ShowStatusFont()
{
    for (CStyledLabel *label : m_statusLabels)
        label->SetTextColor(0).SetFontSize(10).SetFontBold(true);
}

// Also runs when the FTP feed reports that it switched itself off. The settings button may have
// been disabled because the feed was on during a session, so it is enabled again along with
// clearing the box.
void CDlgSetup::RefreshDeviceStatus()
{
    ShowStatusFont();
    // The feed may have switched itself off after an error.
    if (!g_EnableFtp) {
        Check(kEnableFtpCheck)->setChecked(false);
        Control(kFtpSettingsButton)->setEnabled(true);
    }
    ShowUnitStatus();
}

// Judges each of the three labels by its own unit's serial, whereas ShowDecoderStatus judges all
// three labels of a decoder that is one unit by the first serial.
void CDlgSetup::ShowUnitStatus()
{
    if (g_DemoMode) {
        for (int i = 0; i < 3; ++i)
            SetStatusLabel(i, "Demo Mode", kYellow);
        return;
    }
    std::string texts[3];
    m_decoder.GetStatusTexts(texts[0], texts[1], texts[2]);
    const CRaceEngine &engine = m_engine;
    // The three arrays share one order, interface, decoder, daisy, which is also the order of the
    // labels; a change to one must be made in all.
    const int serials[3] = {engine.m_interfaceSerial, engine.m_decoderSerial, engine.m_daisySerial};
    const int majors[3] = {engine.m_interfaceVerMajor, engine.m_decoderVerMajor,
                           engine.m_daisyVerMajor};
    const int minors[3] = {engine.m_interfaceVerMinor, engine.m_decoderVerMinor,
                           engine.m_daisyVerMinor};
    const bool bus = DecoderTypeNow() == DecoderHxa;
    for (int i = 0; i < 3; ++i) {
        // Example: on the bus decoder, serial 1234 with version 2 and 5 shows "1234 v2.5" in
        // green, and serial 0 shows the not found text in red. Only the first label can say that
        // the link is retrying.
        if (serials[i] < 1)
            SetStatusLabel(i, UnitNotFoundText(i == 0 && m_decoder.IsRetrying()), kRed);
        else if (bus)
            SetStatusLabel(i, FormatC("%i v%i.%i", serials[i], majors[i], minors[i]), kGreen);
        else
            SetStatusLabel(i, texts[i], kGreen);
    }
}

void CDlgSetup::ShowDecoderStatus()
{
    ShowStatusFont();
    // The bus decoder's units each answer for themselves; the other decoders are one unit.
    if (g_DemoMode || DecoderTypeNow() == DecoderHxa) {
        // Demo mode comes here too, because ShowUnitStatus holds the demo text for the labels.
        ShowUnitStatus();
        return;
    }
    // The first serial decides for all three labels: 0 turns them all red, 1 or more shows the
    // decoder's three texts in green.
    if (m_engine.m_interfaceSerial < 1) {
        // The first label, the decoder's status, says whether the link still looks for it.
        for (int i = 0; i < 3; ++i)
            SetStatusLabel(i, UnitNotFoundText(i == 0 && m_decoder.IsRetrying()), kRed);
        return;
    }
    std::string texts[3];
    m_decoder.GetStatusTexts(texts[0], texts[1], texts[2]);
    for (int i = 0; i < 3; ++i)
        SetStatusLabel(i, texts[i], kGreen);
}
