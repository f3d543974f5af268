// The Setup page's life: its start in order, the messages it handles and its hidden keys.

#include "ui/setup/dlgsetup.h"

#include "core/decodercontrol.h"
#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/signwriter.h"
#include "platform/cformat.h"
#include "platform/qt/qtmessagetarget.h"
#include "resources/resourceids.h"
#include "session/session.h"
#include "options/optiontable.h"
#include "widgets/browseedit.h"
#include "widgets/ledbutton.h"
#include "widgets/styledlabel.h"
#include "widgets/updownctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kFtpLightReturnMs = 125;

// Turns each byte into the character of the same code, so it fails on nothing, but a character
// stored as several bytes, as in UTF-8, would show as several. The web folder goes through
// QFile::decodeName instead.
QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text);
}

} // namespace

// Keeps references to the host, the decoder control and the session with its parts, so these must
// outlive the page. Messages sent to m_target come back through the lambda to OnMessage.
CDlgSetup::CDlgSetup(PageHost &host, DecoderControl &decoder, Session &session, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_session(session),
      m_race(session.Race()),
      m_engine(session.Engine()),
      m_sign(session.Sign()),
      m_lapReceiver(session.LapReceiver()),
      m_notices(session.NoticeTarget()),
      m_decoder(decoder),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      }))
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    // Must come first: OnInitDialog looks its controls up in m_controls and through the pointers
    // set here, which are null until then.
    BuildControls();
    OnInitDialog();
    // Connected once the controls show the settings, so that the start stores nothing.
    ConnectHandlers();
    // A filter on the application sees a key press before the focused control does, so the hidden
    // keys work from an edit or a list as well.
    qApp->installEventFilter(this);
}

CDlgSetup::~CDlgSetup()
{
    qApp->removeEventFilter(this);
}

void CDlgSetup::OnInitDialog()
{
    for (CStyledLabel *label : m_valueLabels)
        label->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(14).SetFontBold(true);
    ShowFilterValues();
    InitDecoder();
    InitOutputs();
    InitOptions();
    m_ftpLight->SetStateIcons(IDI_LIGHT_OFF, IDI_LIGHT_ON);
    m_ftpLight->SetReturnTimer(kFtpLightReturnMs);
    RefreshDeviceStatus();
    m_addresses->clear();
    EnumLocalAddresses();
}

void CDlgSetup::InitDecoder()
{
    const int type = static_cast<int>(Option::DecoderType.InEffect());
    // Types from DecoderT1 up have their radio buttons among these three, so a stored type of this
    // kind has its button on view.
    for (int id : {kT1Radio, kT2Radio, kT3Radio})
        Control(id)->setVisible(type >= DecoderT1);
    ShowDecoderType(type, true);
    // Load comes before the global is read, as g_DemoMode then decides both the box and the
    // Recover command: with demo mode on the command is disabled.
    Option::DemoMode.Load();
    const bool demo = g_DemoMode != 0;
    Check(kDemoModeCheck)->setChecked(demo);
    m_host.EnableRecoverCommand(!demo);
    Check(kMacCheck)->setChecked(Option::UseMac.InEffect() != 0);
}

void CDlgSetup::InitOutputs()
{
    // The scoreboard: its board as the options give it, its port opened when switched on.
    ApplySignOptions();
    CSignWriter &sign = m_sign;
    Text(kSignPortText)->setText(QString::number(Option::SignPort.Get()));
    auto *spin = static_cast<CUpDownCtrl *>(Control(kSignPositionsSpin));
    spin->SetRange(0, static_cast<int>(CSignWriter::kMostPositions));
    m_signPositions->setText(QString::number(Option::NSignPos.Get()));
    // A port that does not open leaves the output unchecked, without a message; "SignOn" stays
    // as it is, so that the next start tries again.
    const bool signOn = Option::SignOn.IsOn();
    // The port is tried only when the option is on, and OpenPort answers non-zero for success, the
    // reverse of StartRMonitorSerial below, where 0 is success.
    Check(kScoreboardOutputCheck)->setChecked(
        signOn && sign.OpenPort(static_cast<int>(Option::SignPort.Get())) != 0);
    for (int type = 0; type < CSignWriter::kSignTypeCount; ++type)
        List(kSignTypeList)->addItem(Latin1(CSignWriter::SignTypeName(type)));
    const int signType = static_cast<int>(Option::SignType.Get());
    List(kSignTypeList)->setCurrentIndex(
        List(kSignTypeList)->findText(Latin1(CSignWriter::SignTypeName(signType))));
    Check(kLeadingZerosCheck)->setVisible(signType == 3 || signType == 4);
    Check(kLeadingZerosCheck)->setChecked(g_ShowLeadingZeros != 0);
    Check(kSendSpCheck)->setChecked(g_SendDakSP != 0);

    // The two servers: the main window starts them after the page has set their switches.
    Text(kViewerPortText)->setText(QString::number(Option::ViewerPort.Get()));
    g_ViewerServerOn = Option::ViewerEnableServer.IsOn() ? 1 : 0;
    Check(kViewerServerCheck)->setChecked(g_ViewerServerOn != 0);
    Text(kRMonitorPortText)->setText(QString::number(Option::RMonitorPort.Get()));
    g_RMonitorTcpOn = Option::RMonitorEnableServer.IsOn() ? 1 : 0;
    Check(kRMonitorServerCheck)->setChecked(g_RMonitorTcpOn != 0);

    // The RMonitor serial line and the lap receiver: a port that does not open switches its
    // output off.
    const int rmonPort = static_cast<int>(Option::RMonitorCommPort.Get());
    Text(kRMonitorSerialPortText)->setText(QString::number(rmonPort));
    // Three cases: option off gives 0 without trying the port; option on and a result of 0 gives
    // 1; option on and another result gives 0.
    g_RMonitorSerialOn =
        Option::RMonitorEnableSerial.IsOn() && m_engine.StartRMonitorSerial(rmonPort) == 0
            ? 1
            : 0;
    Check(kRMonitorSerialCheck)->setChecked(g_RMonitorSerialOn != 0);
    const int lapPort = static_cast<int>(Option::LapReceiverCommPort.Get());
    Text(kLapReceiverPortText)->setText(QString::number(lapPort));
    g_LapReceiverOn = 0;
    if (Option::LapReceiverEnableSerial.IsOn())
        OpenLapReceiver(lapPort);
    Check(kLapReceiverCheck)->setChecked(g_LapReceiverOn != 0);
}

void CDlgSetup::InitOptions()
{
    for (const OptionCheck &option : OptionChecks())
        Check(option.id)->setChecked(option.option.IsOn());
    Check(kLapFromFirstCrossCheck)->setChecked(m_race.m_bLapFromStart != 0);
    ShowTrackLength();
    Check(kLiveWebDataCheck)->setChecked(m_race.m_bExportXML != 0);
    // Searches for the number as text, so a stored 3 selects the entry "3". The lists hold 0 to 4;
    // another value gives -1, which leaves nothing selected.
    for (const PrecisionList &precision : PrecisionLists())
        List(precision.id)->setCurrentIndex(
            List(precision.id)->findText(QString::number(precision.option.Get())));
    // A folder chooser with the search glyph on a flat button.
    m_webFolder->ModifyBrowseStyle(BES_GLYPH_ARROW | BES_GLYPH_FOLDER,
                                   BES_GLYPH | BES_FLAT | BES_GLYPH_SEARCH | BES_FOLDER);
    m_webFolder->SetNotifyMessage(WM_BROWSE_CHANGED);
    m_webFolder->SetPathName(QFile::decodeName(g_SaveWebPath.c_str()));
    m_orgName->setText(Latin1(g_OrgName));
    Option::RMonRegField.Load();
    Check(kRMonRegFieldCheck)->setChecked(g_RMonRegField != 0);
    Check(kEnableFtpCheck)->setChecked(g_EnableFtp != 0);
    Control(kTimeDisplayButton)->setVisible(g_ShowTOD != 0);
}

LRESULT CDlgSetup::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_BROWSE_CHANGED: return OnWebDataFolderChanged(wParam);
    default: return 0;
    }
}

bool CDlgSetup::OnLocalAddress(int, const std::uint8_t address[4])
{
    m_addresses->addItem(Latin1(FormatC("%d.%d.%d.%d", address[0], address[1], address[2],
                                        address[3])));
    return true;
}

// Called for events all over the application. Only key presses for this page or a control inside
// it go on; isAncestorOf is false across windows, so a dialog opened over the page keeps its keys.
// A result of true ends the event there, and the focused control does not get it.
bool CDlgSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget))
        return false;
    return PreTranslateMessage(static_cast<QKeyEvent *>(event));
}

bool CDlgSetup::PreTranslateMessage(QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    if (!(held & Qt::ControlModifier) || !(held & Qt::AltModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_R: {
        // The hidden decoder types; the start shows them by the decoder type alone.
        const bool shown = !Control(kT1Radio)->isHidden();
        for (int id : {kT1Radio, kT2Radio, kT3Radio})
            Control(id)->setVisible(!shown);
        Option::ReceiverTypeOn.Set(shown ? 0 : 1);
        return true;
    }
    case Qt::Key_T:
        // isHidden tells the button's own state even while the page is not on screen, so each
        // press reverses it; g_ShowTOD is left alone.
        Control(kTimeDisplayButton)->setVisible(Control(kTimeDisplayButton)->isHidden());
        return true;
    case Qt::Key_D:
        // Only shows the box, and only for the first sign type; with another type nothing appears,
        // yet the key counts as used.
        if (List(kSignTypeList)->currentIndex() == 0)
            Control(kSendSpCheck)->show();
        return true;
    default:
        return false;
    }
}

void CDlgSetup::OnSignPortLost()
{
    // setChecked does not emit clicked, so OnEnableScoreboard does not run and the option is not
    // written.
    Check(kScoreboardOutputCheck)->setChecked(false);
}

QWidget *CDlgSetup::Control(int id) const
{
    // at throws std::out_of_range for an id that Add has not registered, so a wrong id shows up at
    // once rather than as a null pointer.
    return m_controls.at(id);
}

QCheckBox *CDlgSetup::Check(int id) const
{
    // The cast is not checked: the id must belong to a control made as a QCheckBox. Text and List
    // ask the same of their classes.
    return static_cast<QCheckBox *>(Control(id));
}

QAbstractButton *CDlgSetup::Button(int id) const
{
    // Fits push buttons, radio buttons and check boxes alike, which lets ConnectHandlers treat
    // them as one kind.
    return static_cast<QAbstractButton *>(Control(id));
}

QLabel *CDlgSetup::Text(int id) const
{
    return static_cast<QLabel *>(Control(id));
}

QComboBox *CDlgSetup::List(int id) const
{
    return static_cast<QComboBox *>(Control(id));
}
