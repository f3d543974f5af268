/*
 * Brings up the main window, lays out its three pages and passes the pages' requests on to the
 * session. DoModal runs OnInitDialog, which loads the options, creates the pages, starts the
 * enabled servers and shows the window, and then stays in its own event loop until the dialog
 * finishes. The viewer calls go to the session's outputs, with a timer here serving the viewer
 * server while it runs. The calls that need a page check that it exists, because pages are created
 * after the window and deleted before it.
 */
#include "ui/main/dlgmain.h"

#include "core/resultsfilecommands.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/signwriter.h"
#include "platform/files.h"
#include "platform/qt/dialogunits.h"
#include "platform/qt/qtmessagetarget.h"
#include "resources/images.h"
#include "resources/resourceids.h"
#include "ui/assign/dlgassign.h"
#include "options/optiontable.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"
#include "widgets/commandtable.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>

namespace {

constexpr int kDialogWidth = 629;
constexpr int kDialogHeight = 414;
// The viewer server has no thread of its own; this is how often it is served.
constexpr int kViewerPumpMs = 20;

} // namespace

// Members are built in the order the class declares them, so m_loop exists before m_session takes
// it, and m_session before m_decoderControl takes its link. Reordering the declarations would
// break this.
CDlgMain::CDlgMain(QWidget *parent)
    : QDialog(parent),
      m_tabCtrl(new CColorTabCtrl(this)),
      m_menuBar(new QMenuBar(this)),
      m_hIcon(LoadIconResource(IDI_PROGRAM)),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_session(m_loop),
      m_viewerPump(new QTimer(this))
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Tavrick"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_tabCtrl->setObjectName(QStringLiteral("id%1").arg(kTabControlId));
    resize(DialogUnitsToPixels(font(), kDialogWidth, kDialogHeight));
    BuildMenu();
    // The timer is only wired here; StartViewerServer starts it once the server is running.
    connect(m_viewerPump, &QTimer::timeout, this, [this] { m_session.Outputs().Viewers().Pump(); });
    m_session.SetNoticeView(this);
}

CDlgMain::~CDlgMain()
{
    // Nothing may post to a window that is gone.
    MessageTarget *self = m_target;
    // The pointer is cleared only if it still names this window's target; another value is left as
    // it is.
    g_pMainDlg.compare_exchange_strong(self, nullptr);
    m_session.SetNoticeView(nullptr);
    // The pages must go while m_session is alive: they were given references to it, and as child
    // widgets they would otherwise be deleted by the Qt base class after the members. When OnClose
    // has already run, the pointers are null and there is nothing left to delete.
    DeletePages();
}

void CDlgMain::DoModal()
{
    QEventLoop loop;
    // OnClose calls done, which emits finished. quit only marks the loop for leaving, so the rest
    // of OnClose still runs before DoModal returns.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // Not modal to the application: the Timing page's floating windows, which have no parent,
    // must take input too.
    OnInitDialog();
    loop.exec();
}

bool CDlgMain::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    // The options come before the pages and servers, as the server switches and the viewer port
    // below are read from them.
    LoadSettings();
    // The decoder is connected once the window is up, so that a slow or failing port never
    // holds up the window.
    PostAppMessage(m_target, WM_CONNECT_DECODER, 0, 0);
    g_pMainDlg = m_target;
    m_session.Engine().m_bRecoveryPromptPending = 1;

    // No page exists yet, so this places just the menu bar and the tab control. The pages are
    // placed by a later call from resizeEvent.
    LayoutClientArea();
    CreatePages();

    // The servers start after CreatePages because the RMonitor server is reached through
    // m_pTiming, used here without a null check.
    if (Option::ViewerEnableServer.IsOn())
        StartViewerServer();
    if (Option::RMonitorEnableServer.IsOn())
        m_pTiming->StartRMonitorServer();

    // Where the results XML files wait for their upload. A failure is not reported here; the
    // exports that need the folder report their own.
    const std::string upload = FindFileNoCase(g_WorkingDir, "UploadXML");
    if (!FileExists(upload))
        MakeFolder(upload);

    RestoreWindowRect();
    return true;
}

void CDlgMain::LoadSettings()
{
    LoadOptions();
}

// The order of the AddTab calls is the order of the tabs, and IsPageShown compares a page number
// with the selected tab, so moving a page here affects its callers. The list chooser checks
// m_pAssign when it is called, since the session outlives the pages.
void CDlgMain::CreatePages()
{
    m_pSetup = new CDlgSetup(*this, m_decoderControl, m_session, m_tabCtrl);
    m_tabCtrl->AddTab(m_pSetup, QStringLiteral("Setup"), -1);
    // The Setup page shows what the FTP feed does.
    m_session.Outputs().SetFtpFeedListener(m_pSetup);
    m_pAssign = new CDlgAssign(*this, m_session.Race(), m_session.AssignOutputs(), m_tabCtrl);
    m_tabCtrl->AddTab(m_pAssign, QStringLiteral("Assign"), -1);
    // A session brought back takes its list on the Assign page again.
    m_session.Commands().SetListChooser(
        [this](const std::string &name) { return m_pAssign && m_pAssign->ChooseList(name); });
    m_pTiming = new CDlgTiming(*this, m_session, m_tabCtrl);
    m_tabCtrl->AddTab(m_pTiming, QStringLiteral("Timing"), -1);
}

void CDlgMain::RestoreWindowRect()
{
    const auto read = [](const char *name) {
        // A value that was never stored reads as 0, so a first run has zero height and width and
        // takes the maximised branch below.
        return static_cast<std::int32_t>(ReadSettingDword(kSettingsRoot, kPlaceSection, name, 0));
    };
    const std::int32_t top = read("WndTop");
    const std::int32_t left = read("WndLeft");
    const std::int32_t bottom = read("WndBottom");
    const std::int32_t right = read("WndRight");
    const std::int32_t maximized = read("Maximized");
    // A new installation, or a window last left partly off the screen, opens maximised.
    if (maximized != 1 && bottom - top != 0 && right - left != 0) {
        // The settings hold edges, not sizes: left 50, top 100, right 1050 and bottom 700 give a
        // window of 1000 by 600 at (50, 100).
        setGeometry(left, top, right - left, bottom - top);
        show();
    } else {
        showMaximized();
    }
}

void CDlgMain::LayoutClientArea()
{
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    // The tab control takes what the menu leaves: with a height of 600 and a menu of 22 it starts
    // at 22 and is 578 high. It must be sized before its display area is asked for.
    m_tabCtrl->setGeometry(0, menuHeight, width(), height() - menuHeight);
    const QRect area = m_tabCtrl->GetDisplayArea();
    for (QWidget *page : {static_cast<QWidget *>(m_pSetup), static_cast<QWidget *>(m_pAssign),
                          static_cast<QWidget *>(m_pTiming)}) {
        // A resize can come before the pages are created or after they are deleted.
        if (page)
            page->setGeometry(area);
    }
}

void CDlgMain::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutClientArea();
}

void CDlgMain::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the event here keeps it from QDialog, which would reject the dialog on Esc and
        // click a default button on Enter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Left empty so that QDialog's own accept cannot finish the window without the shutdown in
// OnClose.
void CDlgMain::accept() {}

void CDlgMain::closeEvent(QCloseEvent *event)
{
    // OnClose sets m_closed before it calls done, so a close event that follows is let through
    // without a second question or shutdown.
    if (m_closed || OnClose())
        event->accept();
    else
        event->ignore();
}

int CDlgMain::StartViewerServer()
{
    const int result = m_session.Outputs().Viewers().StartViewerServer(Option::ViewerEnableServer.IsOn(),
                                                      static_cast<int>(Option::ViewerPort.Get()));
    // The timer follows whether the server really runs, not the result code, so a failed start
    // leaves no timer ticking.
    if (m_session.Outputs().Viewers().IsRunning())
        m_viewerPump->start(kViewerPumpMs);
    else
        m_viewerPump->stop();
    return result;
}

void CDlgMain::StopViewerServer()
{
    // The timer stops first, so no pump reaches a server that has been stopped.
    m_viewerPump->stop();
    m_session.Outputs().Viewers().StopViewerServer();
}

void CDlgMain::BroadcastViewerMessage(const CNDKMessage &message)
{
    m_session.Outputs().Viewers().BroadcastViewerMessage(message);
}

void CDlgMain::SendRaceState(int toAll, int client)
{
    m_session.Outputs().Viewers().SendRaceState(toAll != 0, client);
}

void CDlgMain::SendViewerMode()
{
    m_session.Outputs().Viewers().SendViewerMode(true, 0);
}

void CDlgMain::SendRunningOrder(int toAll, int client)
{
    m_session.Outputs().Viewers().SendRunningOrder(toAll != 0, client);
}

void CDlgMain::SendResultsOrder(bool toAll, int client)
{
    m_session.Outputs().Viewers().SendResultsOrder(toAll, client);
}

void CDlgMain::SetMainWindowTitle(const std::string &title)
{
    setWindowTitle(QString::fromLatin1(title));
}

bool CDlgMain::IsPageShown(int page) const
{
    return m_tabCtrl->GetCurSel() == page;
}

void CDlgMain::UpdateFtpControls()
{
    if (m_pSetup)
        m_pSetup->UpdateFtpControls();
}

void CDlgMain::EnableRecoverCommand(bool enable)
{
    // The state is remembered even when the menu or its action does not exist and there is nothing
    // to enable.
    m_recoverEnabled = enable;
    if (QAction *recover = m_menuCommands ? m_menuCommands->Action(ID_FILE_RECOVER) : nullptr)
        recover->setEnabled(enable);
}

bool CDlgMain::StartRMonitorServer()
{
    // Without a Timing page the answer is false, the same as for a failed start.
    return m_pTiming && m_pTiming->StartRMonitorServer();
}

void CDlgMain::StopRMonitorServer()
{
    if (m_pTiming)
        m_pTiming->StopRMonitorServer();
}

void CDlgMain::StopSession()
{
    // This stops the session the Timing page shows, reached through the page and not through
    // m_session.
    if (m_pTiming)
        m_pTiming->ShownSession().Commands().Stop();
}

void CDlgMain::StartFtpTimer()
{
    if (m_pTiming)
        m_pTiming->StartFtpTimer();
}
