// The Assign page's life: its initialisation in order, the messages it handles, page
// activation, the automatic refresh of the list of lists and the database-mode switch.

#include "ui/assign/dlgassign.h"

#include "backoffice/assignfolder.h"
#include "backoffice/db/assigndbmode.h"
#include "backoffice/db/backofficedb.h"
#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/controlnotify.h"
#include "platform/files.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/assign/assigngrid.h"
#include "options/optiontable.h"
#include "widgets/browseedit.h"
#include "widgets/commandtable.h"
#include "widgets/styledlabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

CDlgAssign::CDlgAssign(PageHost &host, CRaceData &race, CAssignOutputs &outputs, QWidget *parent)
    : CDlgAssign(host, race, outputs, g_BackOfficeDb, parent)
{
}

CDlgAssign::CDlgAssign(PageHost &host, CRaceData &race, CAssignOutputs &outputs, CBackOfficeDb &db,
                       QWidget *parent)
    : QWidget(parent),
      m_race(race),
      m_db(db),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_model(race, &outputs),
      m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    m_model.SetMotoListing([this] { return ListEventMotos(m_db); });
    m_model.SetNoticeTarget(host.SessionNotices());
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { OnTimer(kTimerRefresh); });
    // OnInitDialog uses the controls and m_commands, so both must exist before it runs.
    CreateControls();
    BuildCommands();
    OnInitDialog();
    // Ctrl+Alt+X is the page's wherever in it the focus is.
    qApp->installEventFilter(this);
}

CDlgAssign::~CDlgAssign()
{
    // The filter sits on the application and calls into this page, so it comes off before anything
    // of the page is torn down.
    qApp->removeEventFilter(this);
    SaveColumnWidths();
}

void CDlgAssign::OnInitDialog()
{
    const bool databaseMode = g_UseBackOfficeDb != 0;
    ShowDatabaseControls(databaseMode);
    DeclareLayout(databaseMode);
    m_lblTitle->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(12).SetFontBold(true);
    // A folder that cannot be made leaves the list empty; nothing is reported.
    MakeFolder(AssignFolderPath());
    ResetAssignGrid();
    SetUpBrowseControl();
    // Without a stored path nothing is opened and m_dbOpen stays false. After an attempt, the
    // commands are refreshed to follow its result.
    if (!g_BackOfficeDbPath.empty()) {
        m_dbOpen = OpenBackOfficeFile(m_db, g_BackOfficeDbPath);
        m_commands->Refresh();
    }
    const bool autoRefresh = Option::AssignAutoRefresh.IsOn();
    m_chkAutoRefresh->setChecked(autoRefresh);
    // The page is not shown yet, so this does not start the timer; OnPageShown does, if the box is
    // checked.
    EnableAutoRefresh(autoRefresh);
}

void CDlgAssign::SetUpBrowseControl()
{
    // A file chooser whose path is not typed in.
    m_browseDb->ModifyBrowseStyle(BES_GLYPH_ARROW | BES_GLYPH_FOLDER | BES_EDITABLE,
                                  BES_GLYPH | BES_FLAT | BES_GLYPH_SEARCH);
    m_browseDb->SetNotifyMessage(WM_BROWSE_CHANGED);
    m_browseDb->SetFileDialogFlags(0x1004);
    m_browseDb->SetFilter(QStringLiteral("MDB Files (*.mdb)|*.mdb|"));
    // The path's bytes are read as Latin-1, and OnBrowseChanged converts back the same way, so
    // each byte keeps its value.
    m_browseDb->SetPathName(QString::fromLatin1(g_BackOfficeDbPath));
}

// Replies 1 for a message that was handled and 0 for an unknown one; WM_BROWSE_CHANGED and
// WM_COMMAND reply with their handler's result.
LRESULT CDlgAssign::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAGE_SHOWN: OnPageShown(); return 1;
    case WM_PAGE_HIDDEN: OnPageHidden(); return 1;
    case WM_BROWSE_CHANGED: return OnBrowseChanged(wParam, lParam);
    case WM_DUPLICATE_TX: OnDuplicateTx(); return 1;
    // The command's id is in the low 16 bits of wParam.
    case WM_COMMAND: return OnCommand(static_cast<int>(wParam & 0xFFFF)) ? 1 : 0;
    default: return 0;
    }
}

// Only the three ids of the context menu are passed on, so the main window can offer any id and
// learn from the false that it is not the page's.
bool CDlgAssign::OnCommand(int id)
{
    switch (id) {
    case ID_DELETE_ROW:
    case ID_COPY:
    case ID_PASTE: return m_commands->Run(id);
    default: return false;
    }
}

void CDlgAssign::OnPageShown()
{
    // Must be set before RestartRefreshTimer, because EnableAutoRefresh starts the timer only on a
    // shown page.
    m_pageShown = true;
    FillGridWidth();
    RefreshAssignmentList();
    RestartRefreshTimer();
}

void CDlgAssign::OnPageHidden()
{
    // Cleared first, so that a call of EnableAutoRefresh from here on cannot start the timer
    // again.
    m_pageShown = false;
    StopRefreshTimer();
    m_model.OnPageHidden();
    SaveColumnWidths();
}

void CDlgAssign::EnableAutoRefresh(bool on)
{
    // Only the page shows the lists, and it lists them again when it is shown: hidden, the
    // desk does not look at the folder.
    if (on && m_pageShown)
        m_refreshTimer->start(kRefreshMs);
    else
        m_refreshTimer->stop();
}

bool CDlgAssign::AutoRefreshRunning() const
{
    return m_refreshTimer->isActive();
}

void CDlgAssign::OnAutoRefresh()
{
    const bool on = m_chkAutoRefresh->isChecked();
    EnableAutoRefresh(on);
    // Stored so that OnInitDialog finds the operator's choice the next time the page is made.
    Option::AssignAutoRefresh.SetOn(on);
}

void CDlgAssign::StopRefreshTimer()
{
    m_refreshTimer->stop();
}

void CDlgAssign::RestartRefreshTimer()
{
    if (m_chkAutoRefresh->isChecked())
        EnableAutoRefresh(true);
}

void CDlgAssign::OnTimer(int id)
{
    if (id != kTimerRefresh)
        return;
    // When the model returns false the controls are left alone, so the list does not jump under
    // the operator at every two-second tick.
    if (!m_model.OnRefreshTimer())
        return;
    ShowModel();
    // Showing the model may leave the list without a current item, and then there is nothing to
    // scroll to.
    if (QListWidgetItem *current = m_listAssign->currentItem())
        m_listAssign->scrollToItem(current, QAbstractItemView::PositionAtTop);
}

// Sees the events of the whole application, so it has to pick out the page's own: key presses
// count only in the page or a widget inside it, and a lost focus only for the four parameter
// edits.
bool CDlgAssign::eventFilter(QObject *watched, QEvent *event)
{
    // Objects other than widgets also pass through here; the test is what makes the cast below
    // valid.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress && (widget == this || isAncestorOf(widget))) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The page's keys come before the grid's Enter, and a key used here goes no further.
        if (PreTranslateMessage(key))
            return true;
        // Enter counts only when the grid itself receives it; a widget inside the grid, or any
        // other control, keeps its Enter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget == m_grid) {
            OnOK();
            return true;
        }
        return false;
    }
    // The edit is taken over, but the event is not used up: the false below lets the widget handle
    // its own loss of focus.
    if (event->type() == QEvent::FocusOut) {
        if (widget == m_editLaps)
            OnKillFocusLaps();
        else if (widget == m_editLength)
            OnKillFocusLength();
        else if (widget == m_editDuration)
            OnKillFocusDuration();
        else if (widget == m_editBreakout)
            OnKillFocusBreakout();
    }
    return false;
}

bool CDlgAssign::PreTranslateMessage(QKeyEvent *event)
{
    return m_commands->HandleKey(*event);
}

void CDlgAssign::SwitchDatabaseMode()
{
    Option::UseDB.SetOn(g_UseBackOfficeDb != 1);
    // Read again after the Set, so that the controls, the layout and the list follow the value in
    // force and not the one asked for.
    const bool databaseMode = g_UseBackOfficeDb != 0;
    ShowDatabaseControls(databaseMode);
    DeclareLayout(databaseMode);
    RefreshAssignmentList();
}

LRESULT CDlgAssign::OnBrowseChanged(WPARAM wParam, LPARAM)
{
    if (wParam != BROWSE_CHOSEN)
        return 0;
    const std::string path = m_browseDb->GetPathName().toLatin1().toStdString();
    const bool opened = ChooseBackOfficeFile(m_db, path);
    // An empty path still goes to ChooseBackOfficeFile, but m_dbOpen and the commands then stay as
    // they were.
    if (!path.empty()) {
        m_dbOpen = opened;
        m_commands->Refresh();
    }
    return 0;
}

void CDlgAssign::closeEvent(QCloseEvent *event)
{
    // The page's own messages still waiting are handled before the main window destroys it;
    // the page itself stays open.
    QCoreApplication::sendPostedEvents(m_target);
    event->ignore();
}
