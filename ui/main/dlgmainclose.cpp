// The main window's shutdown: what the session writes is finished, every link is closed in a
// fixed order and every thread of the program stopped and joined, so that the program never
// hangs on its way out; a reader that is waiting for the window to take a crossing is let go by
// the link's close. A printout still being made is waited for or given up, as the operator
// chooses. A logout, a shutdown or a kill (WM_ENDSESSION) ends it the same way, without the
// questions: the printouts are given up at once.

#include "ui/main/dlgmain.h"

#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "platform/qt/printjob.h"
#include "ui/assign/dlgassign.h"
#include "options/optiontable.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

namespace {

// How soon an end asked for while a box was open looks again, once the box has gone.
constexpr std::chrono::milliseconds kEndSessionRetry{20};
// How often the box that waits for the printouts looks whether they are made.
constexpr std::chrono::milliseconds kPrintoutsPoll{50};

// Exit while a printout is being made: the operator waits for it, its box told meanwhile (the
// waiting box's button gives it up after all), or gives it up at once. The printouts' threads
// are ended either way.
void EndPrintouts(QWidget *window)
{
    if (!PrintJobsUnderWay())
        return;
    if (ShowMessageBox("A printout is still being made.  Wait for it before Tavrick ends?\n\n"
                       "Yes waits for the printout; No cancels it.",
                       "Tavrick", MB_YESNO) == IDYES) {
        QProgressDialog waiting(QStringLiteral("Tavrick ends once the printout is made."),
                                QStringLiteral("Cancel Printout"), 0, 0, window);
        waiting.setWindowTitle(QStringLiteral("Tavrick"));
        waiting.setWindowModality(Qt::ApplicationModal);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &waiting, [&waiting] {
            if (!PrintJobsUnderWay())
                waiting.accept();
        });
        poll.start(kPrintoutsPoll);
        if (waiting.exec() == QDialog::Accepted)
            return;
    }
    CancelPrintJobs();
    WaitForPrintJobs();
}

} // namespace

bool CDlgMain::OnClose(bool askInRaceMode)
{
    CRaceData &race = m_session.Race();
    if (askInRaceMode && race.m_bTiming == 1 &&
        ShowMessageBox("Currently in race mode.  Are you sure you want to exit?", "Tavrick",
                       MB_YESNO) != IDYES)
        return false;
    if (askInRaceMode)
        EndPrintouts(this);

    // What the window and its pages keep in the settings (the window's place, the time
    // correction, every grid's column widths) goes to the file in one write.
    const SettingsWriteBatch settingsWritten;
    SaveWindowRect();
    Option::TimeCorrection.Set(FormatC("%.17f", race.m_timeCorrection.load()));
    // What the session still writes goes to the disk (a save and its copy for the upload, a
    // session timed in its recovery file as it stands); then the race data is reset and the
    // lap-receiver port, the RMonitor serial sender and the decoder link closed.
    m_session.Close();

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

void CDlgMain::OnEndSession()
{
    if (m_closed)
        return;
    // A shutdown never waits for a printout.
    CancelPrintJobs();
    // A box or a chooser the operator has open is answered as its Esc answers it, and what it
    // held up (STOP's save chooser, ...) ends first; the window then closes from its own loop.
    if (QWidget *open = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(open))
            dialog->reject();
        else
            open->close();
        QTimer::singleShot(kEndSessionRetry, this, [this] { OnEndSession(); });
        return;
    }
    OnClose(false);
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
