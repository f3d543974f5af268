// The Setup page's other links: the scoreboard, the viewer server, the RMonitor server and
// serial line, and the lap receiver, each with its port and its switch.

#include "ui/setup/dlgsetup.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "engine/raceengine.h"
#include "links/lapreceiverport.h"
#include "links/signwriter.h"
#include "platform/messagebox.h"
#include "options/optiontable.h"
#include "core/pagehost.h"
#include "ui/setup/dialogs/dlgportentry.h"
#include "ui/setup/dialogs/dlgselectport.h"
#include "widgets/dialogrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <mutex>

namespace {

constexpr const char *kPortFailure = "Cannot open selected port. Please select another port.";
// The lap receiver's first line after its port opened.
const std::string kLapReceiverPreamble("\xFF\xFF", 2);

// A COM port chosen with the Select Port dialog, preset with the option's number; 0 when the
// dialog was cancelled or no port was chosen.
int ChooseSerialPort(QWidget *parent, const NumberOption &option)
{
    CDlgSelectPort dialog(parent);
    dialog.m_nPort = static_cast<int>(option.Get());
    // Port numbers below 1 are never returned as a choice, which leaves 0 free to mean that
    // nothing was chosen.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.m_nPort <= 0)
        return 0;
    return dialog.m_nPort;
}

// A TCP port entered with the port entry dialog, preset with the option's number; false when
// the dialog was cancelled.
bool EnterTcpPort(QWidget *parent, const NumberOption &option, int &port)
{
    // On a cancel the caller's port is left as it was, and the bool alone tells whether it may be
    // used.
    CDlgPortEntry dialog(parent);
    dialog.m_nPort = static_cast<int>(option.Get());
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    port = dialog.m_nPort;
    return true;
}

} // namespace

// Option, box and link are kept in agreement: a port that does not open stores the output as off
// and clears the box before the message. The caller supplies the message, as it differs between
// choosing a port and switching the output on.
void CDlgSetup::OpenSignPort(int port, const char *failure)
{
    CSignWriter &sign = m_sign;
    // OpenPort returns nonzero for success, the reverse of the RMonitor line and the lap receiver,
    // where 0 is success.
    if (sign.OpenPort(port) != 0) {
        Option::SignOn.Set(1);
        return;
    }
    Option::SignOn.Set(0);
    Check(kScoreboardOutputCheck)->setChecked(false);
    ShowMessageBox(failure);
}

void CDlgSetup::OnSetSignPort()
{
    CDlgSelectPort dialog(this);
    dialog.m_nPort = static_cast<int>(Option::SignPort.Get());
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // OK without a port keeps the stored one, but still goes on to reopen the output if it is on.
    if (dialog.m_nPort > 0) {
        Option::SignPort.Set(static_cast<std::uint32_t>(dialog.m_nPort));
        Text(kSignPortText)->setText(QString::number(dialog.m_nPort));
    }
    if (!Check(kScoreboardOutputCheck)->isChecked())
        return;
    // Closed before the opening, since the operator may have picked the same port again and a
    // serial port still held could not be opened.
    m_sign.ClosePort();
    // The port is taken from the option rather than the dialog, because the dialog may have ended
    // without one.
    OpenSignPort(static_cast<int>(Option::SignPort.Get()), "Please Select Another Port");
}

void CDlgSetup::OnEnableScoreboard()
{
    if (Check(kScoreboardOutputCheck)->isChecked()) {
        OpenSignPort(static_cast<int>(Option::SignPort.Get()), kPortFailure);
        return;
    }
    m_sign.ClosePort();
    Option::SignOn.Set(0);
}

void CDlgSetup::OnSignPositionsChange()
{
    const std::uint32_t typed = LeadingNumber(m_signPositions->text().toLatin1().toStdString());
    // Stored first, so that the count the sign writer kept can be compared with the typed one.
    // Example: if 40 is typed and the board keeps 20, the edit is set to 20.
    Option::NSignPos.Set(typed);
    // A board has no more positions than the spin offers: the edit shows what was kept.
    const std::uint32_t kept = m_sign.m_positions;
    // An empty edit is left empty, so the operator can clear it and type a new number.
    if (kept != typed && !m_signPositions->text().isEmpty()) {
        // Setting the text would otherwise signal a change and run this handler again from within
        // itself.
        const QSignalBlocker blocker(m_signPositions);
        m_signPositions->setText(QString::number(kept));
    }
}

void CDlgSetup::OnSignTypeChange()
{
    const int type = List(kSignTypeList)->currentIndex();
    // A list with no entry selected gives -1, which must not reach the unsigned option, where it
    // would become a huge number.
    if (type < 0)
        return;
    if (type != 0)
        Control(kSendSpCheck)->hide();
    // Only sign types 3 and 4 offer the leading zeros box.
    Control(kLeadingZerosCheck)->setVisible(type == 3 || type == 4);
    Option::SignType.Set(static_cast<std::uint32_t>(type));
}

void CDlgSetup::OnLeadingZeros()
{
    Option::ShowLeadingZeros.SetOn(Check(kLeadingZerosCheck)->isChecked());
    CSignWriter &sign = m_sign;
    // Read back after the option is stored, so the sign writer gets the value in effect.
    sign.SetLeadingZeros(static_cast<int>(g_ShowLeadingZeros.load()));
    CRaceData &race = m_race;
    // Held over both calls, so that another thread taking the same lock cannot change the race
    // data between clearing the board and filling it again.
    std::lock_guard lock(race.Mutex());
    sign.ClearBoard();
    sign.RefreshBoard();
}

void CDlgSetup::OnSetViewerPort()
{
    int port = 0;
    if (!EnterTcpPort(this, Option::ViewerPort, port))
        return;
    // Stored before the restart, so that the server comes up with the new port.
    Option::ViewerPort.Set(static_cast<std::uint32_t>(port));
    // A server the operator switched off stays off.
    if (g_ViewerServerOn) {
        m_host.StopViewerServer();
        m_host.StartViewerServer();
    }
    Text(kViewerPortText)->setText(QString::number(Option::ViewerPort.Get()));
}

void CDlgSetup::OnEnableViewerServer()
{
    const bool on = Check(kViewerServerCheck)->isChecked();
    Option::ViewerEnableServer.SetOn(on);
    if (on) {
        m_host.StartViewerServer();
        // This flag, not the stored option, is what OnSetViewerPort looks at to decide whether a
        // new port needs a restart.
        g_ViewerServerOn = 1;
        return;
    }
    m_host.StopViewerServer();
    g_ViewerServerOn = 0;
}

void CDlgSetup::OnEnableRMonitorServer()
{
    if (!Check(kRMonitorServerCheck)->isChecked()) {
        Option::RMonitorEnableServer.Set(0);
        g_RMonitorTcpOn = 0;
        m_host.StopRMonitorServer();
        return;
    }
    Option::RMonitorEnableServer.Set(1);
    // Option and flag are set before the start is tried; if it fails, both are taken back and the
    // box is cleared.
    g_RMonitorTcpOn = 1;
    if (m_host.StartRMonitorServer())
        return;
    // A port that cannot be listened on leaves the output off, as a serial port that does not
    // open does.
    Option::RMonitorEnableServer.Set(0);
    g_RMonitorTcpOn = 0;
    Check(kRMonitorServerCheck)->setChecked(false);
    ShowMessageBox(kPortFailure);
}

void CDlgSetup::OnSetRMonitorPort()
{
    int port = 0;
    if (!EnterTcpPort(this, Option::RMonitorPort, port))
        return;
    Option::RMonitorPort.Set(static_cast<std::uint32_t>(port));
    // A new port takes effect at once only while the server runs; otherwise it is just stored and
    // shown.
    if (g_RMonitorTcpOn) {
        m_host.StopRMonitorServer();
        m_host.StartRMonitorServer();
    }
    Text(kRMonitorPortText)->setText(QString::number(Option::RMonitorPort.Get()));
}

// Handles success and failure completely, including the box and the message, so the callers need
// not look at the result. Here 0 from the engine means that the line started.
bool CDlgSetup::StartRMonitorSerial(int port)
{
    if (m_engine.StartRMonitorSerial(port) == 0) {
        Option::RMonitorEnableSerial.Set(1);
        g_RMonitorSerialOn = 1;
        return true;
    }
    Check(kRMonitorSerialCheck)->setChecked(false);
    Option::RMonitorEnableSerial.Set(0);
    g_RMonitorSerialOn = 0;
    ShowMessageBox(kPortFailure);
    return false;
}

void CDlgSetup::OnSetRMonitorSerialPort()
{
    const int port = ChooseSerialPort(this, Option::RMonitorCommPort);
    if (port == 0)
        return;
    Option::RMonitorCommPort.Set(static_cast<std::uint32_t>(port));
    // The running line is replaced; while the output is off only the number is kept.
    if (g_RMonitorSerialOn)
        StartRMonitorSerial(port);
    // The number is shown even when the line did not start, because the option already holds it.
    Text(kRMonitorSerialPortText)->setText(QString::number(port));
}

void CDlgSetup::OnEnableRMonitorSerial()
{
    if (Check(kRMonitorSerialCheck)->isChecked()) {
        StartRMonitorSerial(static_cast<int>(Option::RMonitorCommPort.Get()));
        return;
    }
    Option::RMonitorEnableSerial.Set(0);
    g_RMonitorSerialOn = 0;
    m_engine.StopRMonitorSerial();
}

// Sets only the running flag and leaves the option, the box and the message to the callers, unlike
// StartRMonitorSerial. The old port is closed first, so the same call serves for switching on and
// for moving to another port.
bool CDlgSetup::OpenLapReceiver(int port)
{
    CLapReceiverPort &receiver = m_lapReceiver;
    receiver.Close();
    if (receiver.Open(port) != 0) {
        g_LapReceiverOn = 0;
        return false;
    }
    g_LapReceiverOn = 1;
    // Queued only after a successful opening, and before the method returns, so no caller can put
    // a line ahead of it.
    receiver.QueueLine(kLapReceiverPreamble);
    return true;
}

void CDlgSetup::OnSetLapReceiverPort()
{
    const int port = ChooseSerialPort(this, Option::LapReceiverCommPort);
    if (port == 0)
        return;
    Option::LapReceiverCommPort.Set(static_cast<std::uint32_t>(port));
    if (g_LapReceiverOn) {
        const bool opened = OpenLapReceiver(port);
        // The stored switch follows the result, so a port that fails to open also switches the
        // receiver off in the options.
        Option::LapReceiverEnableSerial.SetOn(opened);
        if (!opened) {
            Check(kLapReceiverCheck)->setChecked(false);
            ShowMessageBox(kPortFailure);
        }
    }
    // Reached after a failed opening as well: the chosen port is kept and shown, and switching the
    // receiver on again tries it.
    Text(kLapReceiverPortText)->setText(QString::number(port));
}

void CDlgSetup::OnEnableLapReceiver()
{
    if (!Check(kLapReceiverCheck)->isChecked()) {
        Option::LapReceiverEnableSerial.Set(0);
        g_LapReceiverOn = 0;
        m_lapReceiver.Close();
        return;
    }
    // A receiver that cannot be opened ends with option, flag and box all off, the same state as
    // after switching it off by hand.
    const bool opened = OpenLapReceiver(static_cast<int>(Option::LapReceiverCommPort.Get()));
    Option::LapReceiverEnableSerial.SetOn(opened);
    if (!opened) {
        Check(kLapReceiverCheck)->setChecked(false);
        ShowMessageBox(kPortFailure);
    }
}
