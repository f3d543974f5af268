// The main window's shutdown: every link is closed in a fixed order and every thread of the
// program stopped and joined, so that the program never hangs on its way out; a reader that
// is waiting for the window to take a crossing is let go by the link's close.

#include "ui/main/dlgmain.h"

#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "ui/assign/dlgassign.h"
#include "options/optiontable.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

bool CDlgMain::OnClose()
{
    CRaceData &race = m_session.Race();
    if (race.m_bTiming == 1 &&
        ShowMessageBox("Currently in race mode.  Are you sure you want to exit?", "Tavrick",
                       MB_YESNO) != IDYES)
        return false;

    SaveWindowRect();
    Option::TimeCorrection.Set(FormatC("%.17f", race.m_timeCorrection.load()));
    race.Reset();
    m_session.LapReceiver().Close();
    // The race engine's outputs: the RMonitor serial sender, then the decoder link.
    m_session.Engine().StopRMonitorSerial();
    m_session.Link().Close();

    m_closed = true;
    done(QDialog::Rejected);
    StopViewerServer();
    if (m_pAssign)
        m_pAssign->close();
    // An upload still running stops at its next file.
    m_uploadServer.Cancel();
    DeletePages();
    // The FTP feed's worker leaves its waits at once.
    m_session.Outputs().FtpFeed().StopFtpXmlWorker();
    return true;
}

void CDlgMain::SaveWindowRect()
{
    const QRect frame = geometry();
    std::int32_t top = frame.y();
    std::int32_t left = frame.x();
    std::int32_t bottom = frame.y() + frame.height();
    std::int32_t right = frame.x() + frame.width();
    // A window left partly off the screen opens maximised next time.
    if (top < 0 || left < 0 || bottom < 0 || right < 0)
        top = left = bottom = right = 0;
    const auto write = [](const char *name, std::int32_t value) {
        WriteSettingDword(kSettingsRoot, kPlaceSection, name, static_cast<std::uint32_t>(value));
    };
    write("WndTop", top);
    write("WndLeft", left);
    write("WndBottom", bottom);
    write("WndRight", right);
    write("Maximized", isMaximized() ? 1 : 0);
}

void CDlgMain::DeletePages()
{
    // Nothing the FTP feed does reaches a page that is going.
    m_session.Outputs().SetFtpFeedListener(nullptr);
    m_tabCtrl->DeleteAllTabs();
    delete m_pAssign;
    m_pAssign = nullptr;
    delete m_pTiming;
    m_pTiming = nullptr;
    delete m_pSetup;
    m_pSetup = nullptr;
}
