/*
 * Lets the operator set the FTP feed's login, remote folder, interval and lap-time choice,
 * browsing the server over the feed's own connection. The constructor holds back the timer's
 * uploads; a successful OK, Cancel and the destructor let them go on. Slow work goes through
 * RunNetworkWork, which runs it on a thread while the disabled dialog keeps painting. Connecting
 * fills a tree of folders, and selecting one enters and lists it, so the tree grows level by
 * level. The settings are stored only when OK is accepted.
 */
#include "ui/setup/dialogs/dlgftpxmlupload.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/ftpclient.h"
#include "platform/messagebox.h"
#include "reports/ftp/ftpfeed.h"
#include "widgets/dialogtemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Characters outside Latin-1 do not survive this. The fields are filled with fromLatin1, so stored
// texts go in and out byte for byte.
std::string Latin1(const QLineEdit *edit)
{
    return edit->text().toLatin1().toStdString();
}

// The pattern also matches an empty text and sets no upper limit. The validator is a child of the
// field and is deleted with it.
QLineEdit *DigitsOnly(QLineEdit *edit)
{
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

} // namespace

// The feed is kept by reference and used until the destructor, so it has to outlive the dialog.
CDlgFtpXmlUpload::CDlgFtpXmlUpload(CFtpFeed &feed, QWidget *parent)
    : CModalDialog(parent),
      m_serverEdit(new QLineEdit(this)),
      m_serverIpEdit(new QLineEdit(this)),
      m_userEdit(new QLineEdit(this)),
      m_passwordEdit(new QLineEdit(this)),
      m_tree(new QTreeWidget(this)),
      m_pathText(new QLabel(this)),
      m_intervalEdit(new QLineEdit(this)),
      m_chkLapTimes(new QCheckBox(QStringLiteral("Incl Lap Times (Uses more bandwidth)"), this)),
      m_feed(feed)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("FTP XML Upload"));
    DialogTemplate dialog(this, 300, 262);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    dialog.AddText(QStringLiteral("Server Name:"), 8, 10, 80, 10, right);
    dialog.Add(m_serverEdit, kServerEdit, 92, 8, 196, 13);
    dialog.AddText(QStringLiteral("Server IP Address:"), 8, 28, 80, 10, right);
    dialog.Add(m_serverIpEdit, kServerIpEdit, 92, 26, 100, 13);
    // The pattern accepts an address while it is being typed: an empty text, "12", "12." and
    // "12.5" all match. It counts digits and does not weigh them, so "999" matches too.
    m_serverIpEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^$|^(\\d{1,3})(\\.\\d{0,3}){0,3}$")), m_serverIpEdit));
    dialog.AddText(QStringLiteral("User Name:"), 8, 46, 80, 10, right);
    dialog.Add(m_userEdit, kUserEdit, 92, 44, 120, 13);
    dialog.AddText(QStringLiteral("Password"), 8, 64, 80, 10, right);
    dialog.Add(m_passwordEdit, kPasswordEdit, 92, 62, 120, 13);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *connectButton = dialog.Add(new QPushButton(QStringLiteral("Connect to Server"), this),
                                     kConnectButton, 218, 62, 70, 14);
    dialog.AddText(QStringLiteral("Select Server Folder Below"), 8, 82, 200, 10);
    dialog.Add(m_tree, kFolderTree, 8, 94, 280, 96);
    m_tree->setHeaderHidden(true);
    dialog.AddText(QStringLiteral("Current FTP Path:"), 8, 196, 70, 10);
    dialog.Add(m_pathText, kPathText, 80, 196, 208, 10);
    dialog.AddText(QStringLiteral("Update Interval (seconds):"), 8, 214, 100, 10);
    dialog.Add(DigitsOnly(m_intervalEdit), kIntervalEdit, 110, 212, 40, 13);
    dialog.Add(m_chkLapTimes, kLapTimesCheck, 160, 214, 128, 10);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 84, 240, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 166, 240, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgFtpXmlUpload::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgFtpXmlUpload::reject);
    connect(connectButton, &QPushButton::clicked, this, &CDlgFtpXmlUpload::OnConnectToServer);
    // This signal also comes when code sets the current item, and its handler runs before
    // setCurrentItem returns. FillRemoteTree depends on that to have each folder listed before it
    // looks inside.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { OnSelectionChanged(item); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // The root has no parent and keeps its desktop icon.
        if (item->parent())
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (item->parent())
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    // The dialog works on the feed's connection: no upload of the timer's may use it meanwhile.
    m_feed.HoldUploads(true);
}

// Covers a dialog that goes away without OK or Cancel; after DropConnection it only repeats the
// release.
CDlgFtpXmlUpload::~CDlgFtpXmlUpload()
{
    m_feed.HoldUploads(false);
}

void CDlgFtpXmlUpload::OnInitDialog()
{
    const FeedSettings settings = FeedSettingsForDialog();
    m_serverEdit->setText(QString::fromLatin1(settings.login.server));
    m_serverIpEdit->setText(QString::fromLatin1(settings.login.serverIp));
    m_userEdit->setText(QString::fromLatin1(settings.login.user));
    m_passwordEdit->setText(QString::fromLatin1(settings.login.password));
    // Without a stored path this is empty, and connecting then opens nothing below the root.
    m_strSavedPath = settings.path.value_or(std::string());
    m_serverEdit->setEnabled(true);
    m_pathText->setText(QString::fromLatin1(m_strSavedPath));
    m_intervalEdit->setText(QString::number(settings.interval));
    m_chkLapTimes->setChecked(settings.lapTimes);
}

// Runs the work on a thread of its own and returns when it has ended, so callers may capture their
// locals by reference and read the results right after. The work must not touch widgets, which
// belong to this thread, and must not throw, since an exception that leaves a std::thread ends the
// program.
void CDlgFtpXmlUpload::RunNetworkWork(const std::function<void()> &work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued, so that work which ends before exec has started still stops the loop; a direct
        // quit at that moment would have no effect and the dialog would wait forever.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // User input is kept out so that no click starts a second piece of work on the connection.
    // Painting and timers go on, which is why the uploads are held separately.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread refers to locals of this function, and destroying a std::thread that was not
    // joined ends the program.
    worker.join();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// Waits out an upload that is already under way, so that the dialog and the feed do not use the
// connection at the same time.
void CDlgFtpXmlUpload::WaitForFeedWorker()
{
    if (!m_feed.IsFtpXmlWorkerRunning())
        return;
    // A feed cycle ends within the bounds of its own waits.
    RunNetworkWork([this] {
        // Polled on the extra thread so that the window still paints; the end is noticed about 20
        // milliseconds late at most.
        while (m_feed.IsFtpXmlWorkerRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
}

// The order matters: the worker must have ended before the connection is closed, and the uploads
// are released last so that none starts on a connection about to go.
void CDlgFtpXmlUpload::DropConnection()
{
    WaitForFeedWorker();
    m_feed.DisconnectFtpXml();
    // The dialog is done with the connection: the timer's uploads go on.
    m_feed.HoldUploads(false);
}

FtpServerSettings CDlgFtpXmlUpload::Login() const
{
    return {Latin1(m_serverEdit), Latin1(m_serverIpEdit), Latin1(m_userEdit),
            Latin1(m_passwordEdit)};
}

// Reports a problem to the operator and puts the focus on the field at fault; a refused server
// name is cleared as well. Returns true only when there was nothing to report.
bool CDlgFtpXmlUpload::Accepted(FeedSettingsProblem problem)
{
    if (problem == FeedSettingsProblem::None)
        return true;
    ShowFeedSettingsProblem(problem);
    switch (problem) {
    case FeedSettingsProblem::RefusedServer:
        m_serverEdit->clear();
        m_serverEdit->setFocus();
        break;
    case FeedSettingsProblem::EmptyUser:
        m_userEdit->setFocus();
        break;
    case FeedSettingsProblem::EmptyPassword:
        m_passwordEdit->setFocus();
        break;
    // No single field is at fault here, so the focus stays where it is.
    case FeedSettingsProblem::NotStored:
    case FeedSettingsProblem::None:
        break;
    }
    return false;
}

void CDlgFtpXmlUpload::OnConnectToServer()
{
    // In effect for the connection; stored only by OK.
    FtpServerSettings login = Login();
    if (!Accepted(UseFeedLogin(login)))
        return;
    WaitForFeedWorker();
    bool connected = false;
    std::string error;
    // The dialog's own copy of the login now in effect: the thread that connects reads no option.
    RunNetworkWork([&] { connected = m_feed.ConnectFtpXml(login, error); });
    if (!connected) {
        ShowMessageBox("Unable to establish connection with server. " + error);
        return;
    }
    // The tree is first rebuilt with only the root opened; the saved folder is tried after that,
    // so one that no longer exists leaves the tree usable from the root.
    FillRemoteTree("/", false);
    bool entered = false;
    RunNetworkWork([&] {
        FtpClient *connection = m_feed.FtpXmlConnection();
        entered = connection && !m_strSavedPath.empty() &&
                  connection->SetCurrentDirectory(m_strSavedPath);
    });
    if (!entered)
        return;
    FillRemoteTree(m_strSavedPath, true);
    m_pathText->setText(QString::fromLatin1(m_strSavedPath));
}

// Opens the tree along the path, one component at a time. "/a/b" splits into an empty component,
// which is skipped, then "a" and "b". Each setCurrentItem lists that folder through
// OnSelectionChanged, which supplies the children among which the next component is looked up.
// With keepItems the root must be there from an earlier call.
void CDlgFtpXmlUpload::FillRemoteTree(const std::string &path, bool keepItems)
{
    if (!m_feed.HasFtpXmlConnection())
        return;
    if (!keepItems) {
        // Points into the items that clear() deletes, so it is reset first. OnSelectionChanged
        // ignores a change to no item, which clearing can signal.
        m_previousItem = nullptr;
        m_tree->clear();
        auto *root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("/")));
        root->setIcon(0, style()->standardIcon(QStyle::SP_DesktopIcon));
    }
    QTreeWidgetItem *item = m_tree->topLevelItem(0);
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
    // Read after the root has been listed, so the expander is shown only if the server has folders
    // there.
    m_tree->setRootIsDecorated(item->childCount() > 0);
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const QString component = QString::fromLatin1(path.substr(start, end - start));
        // After the last component this is one past the size, which ends the loop.
        start = end + 1;
        if (component.isEmpty())
            continue;
        QTreeWidgetItem *match = nullptr;
        for (int i = 0; i < item->childCount() && !match; ++i)
            if (item->child(i)->text(0) == component)
                match = item->child(i);
        // A component missing from the listing stops the walk at the deepest folder that was
        // found.
        if (!match)
            break;
        item = match;
        m_tree->setCurrentItem(item);
        item->setExpanded(true);
    }
}

// Climbs from the item to just below the root, putting each name in front: for "b" inside "a" the
// path is first "/b", then "/a/b". The root, or no item, gives "/".
std::string CDlgFtpXmlUpload::ItemPath(const QTreeWidgetItem *item)
{
    if (!item || !item->parent())
        return "/";
    std::string path;
    for (const QTreeWidgetItem *at = item; at->parent(); at = at->parent())
        path = "/" + at->text(0).toLatin1().toStdString() + path;
    return path;
}

void CDlgFtpXmlUpload::OnSelectionChanged(QTreeWidgetItem *item)
{
    // The flag is up while the old selection is put back below; without it that change would ask
    // the server for the old folder again.
    if (!item || m_restoringSelection)
        return;
    if (ExpandRemoteFolder(ItemPath(item), item)) {
        m_pathText->setText(QString::fromLatin1(m_strCurrentPath));
        m_previousItem = item;
        return;
    }
    // A folder that cannot be entered keeps the selection where it was.
    m_restoringSelection = true;
    // Null while no folder has been entered yet, which leaves the tree without a selection.
    m_tree->setCurrentItem(m_previousItem);
    m_restoringSelection = false;
}

// Enters a folder on the server and, the first time, adds its subfolders to the item. Returns
// false if the folder cannot be entered, with m_strCurrentPath and the tree unchanged.
bool CDlgFtpXmlUpload::ExpandRemoteFolder(const std::string &path, QTreeWidgetItem *item)
{
    if (path.empty())
        return false;
    WaitForFeedWorker();
    const std::string folder = item && item->parent() ? path : "/";
    bool entered = false;
    std::vector<FtpEntry> entries;
    RunNetworkWork([&] {
        // Must come first: the connection is used below without a null test because this check has
        // passed.
        if (!m_feed.CheckFtpXmlConnection())
            return;
        FtpClient *connection = m_feed.FtpXmlConnection();
        entered = connection->SetCurrentDirectory(folder);
        // A listing that cannot be had leaves the folder without children, quietly.
        if (entered)
            connection->List(entries);
    });
    if (!entered)
        return false;
    m_strCurrentPath = folder;
    // An item that already has children keeps them, so selecting it again adds no duplicates, but
    // folders made on the server since then do not appear.
    if (item && item->childCount() == 0) {
        const QIcon icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
        for (const FtpEntry &entry : entries) {
            if (entry.type != FtpEntryType::Folder)
                continue;
            auto *child = new QTreeWidgetItem(item, QStringList(QString::fromLatin1(entry.name)));
            child->setIcon(0, icon);
        }
    }
    return true;
}

void CDlgFtpXmlUpload::accept()
{
    FeedSettings settings{Login(), std::nullopt, LeadingNumber(Latin1(m_intervalEdit)),
                          m_chkLapTimes->isChecked()};
    // With nothing selected, as when no connection was made, the path stays unset, which is not
    // the same as choosing the root "/".
    if (QTreeWidgetItem *selected = m_tree->currentItem())
        settings.path = ItemPath(selected);
    // A problem leaves the dialog open with its connection, and the timer's uploads still held, so
    // the operator can correct the field and try again.
    if (!Accepted(StoreFeedSettings(settings)))
        return;
    // The next feed cycle connects with the new values.
    DropConnection();
    CModalDialog::accept();
}

void CDlgFtpXmlUpload::reject()
{
    // Cancel drops the connection too, since it may have been made with a login that was never
    // stored.
    DropConnection();
    CModalDialog::reject();
}
