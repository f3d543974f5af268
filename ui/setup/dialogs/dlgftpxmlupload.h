#pragma once

#include "reports/ftp/ftpsettings.h"
#include "widgets/modaldialog.h"

#include <functional>
#include <string>

class CFtpFeed;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// "FTP XML Upload": the FTP feed's server (name or address), its account, the remote folder
// that "racedata.xml" is written into, the update interval and whether the crossings go with
// it. The folder is chosen from a tree that the dialog fills by browsing the server over the
// feed's own connection. OK stores everything (the password protected) and drops the
// connection, so that the next feed cycle connects with the new values; Cancel drops it too.
// A server of the refused host (the default upload server) is not accepted.
//
// While the dialog is open the feed's timer starts no upload. Before the dialog uses the
// connection it waits for a feed worker that runs to finish, and the network work runs on a
// thread of its own while the dialog waits, its controls disabled, so that a slow server never
// freezes the window.
class CDlgFtpXmlUpload : public CModalDialog
{
public:
    static constexpr int kDialogId = 224;
    static constexpr int kServerEdit = 1301;
    static constexpr int kServerIpEdit = 1302;
    static constexpr int kUserEdit = 1303;
    static constexpr int kPasswordEdit = 1304;
    static constexpr int kFolderTree = 1305;
    static constexpr int kConnectButton = 1306;
    static constexpr int kPathText = 1307;
    static constexpr int kIntervalEdit = 1308;
    static constexpr int kLapTimesCheck = 1260;

    explicit CDlgFtpXmlUpload(CFtpFeed &feed, QWidget *parent = nullptr);
    ~CDlgFtpXmlUpload() override;

    void OnConnectToServer();
    // Lists the server into the tree: from a new root "/" unless the items stay, then down the
    // components of the path as far as they are found.
    void FillRemoteTree(const std::string &path, bool keepItems);
    // Enters the folder and, when its item has no children yet, adds its subfolders; false
    // when the connection does not answer or the folder cannot be entered.
    bool ExpandRemoteFolder(const std::string &path, QTreeWidgetItem *item);
    // The path of an item: its ancestors' texts and its own joined by "/", from "/".
    static std::string ItemPath(const QTreeWidgetItem *item);

    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    void OnSelectionChanged(QTreeWidgetItem *item);
    // The fields' login as typed.
    FtpServerSettings Login() const;
    // False, with the problem's box, the server field emptied or the empty field focused.
    bool Accepted(FeedSettingsProblem problem);
    void WaitForFeedWorker();
    void RunNetworkWork(const std::function<void()> &work);
    void DropConnection();

    QLineEdit *m_serverEdit;
    QLineEdit *m_serverIpEdit;
    QLineEdit *m_userEdit;
    QLineEdit *m_passwordEdit;
    QTreeWidget *m_tree;
    QLabel *m_pathText;
    QLineEdit *m_intervalEdit;
    QCheckBox *m_chkLapTimes;
    CFtpFeed &m_feed;
    QTreeWidgetItem *m_previousItem = nullptr;
    std::string m_strCurrentPath;
    std::string m_strSavedPath;
    // Set while the dialog itself moves the selection back.
    bool m_restoringSelection = false;
};
