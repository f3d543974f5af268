// The FTP XML Upload dialog against a real FTP server on 127.0.0.1: its folder tree from the
// server's folders, the folder chosen and stored, the feed then writing there, the refused
// host, and tavrick-sh's "feed login" storing what the dialog's OK stores.

#include "ui/setup/dialogs/dlgftpxmlupload.h"

#include "reports/ftp/ftpfeed.h"
#include "reports/ftp/ftpsettings.h"
#include "tests/reports/ftp/ftpfixture.h"
#include "tests/support/shellprocess.h"
#include "options/optiontable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Each test starts with four folders on the server, /live/b as the stored path and the dialog
// already shown. The dialog is a member with an initializer, so it is built before the
// constructor's body sets the options; the fields get their values when it is shown, which is why
// show() comes last.
class DlgFtpXmlUploadTest : public FtpFixture
{
protected:
    DlgFtpXmlUploadTest()
    {
        // A parent stands before its children, since mkdir makes no missing parents.
        for (const char *folder : {"live", "live/a", "live/b", "other"})
            mkdir(m_server.RootFile(folder).c_str(), 0755);
        Option::FtpXmlServerIP.Set("127.0.0.1");
        Option::FtpXmlUsername.Set("timer");
        Option::FtpXmlPassword.Set(kPassword);
        Option::FtpXmlPath.Set("/live/b");
        m_feed.SetServerPort(m_server.Port());
        m_feed.SetTimeouts({5000, 5000, 5000});
        m_dialog.show();
        // Lets the events that show() queued run before the test touches the controls.
        QApplication::processEvents();
    }

    // The options are shared by the whole process, so the values set here would otherwise reach
    // the next test.
    ~DlgFtpXmlUploadTest() override { ResetOptionsToDefaults(); }

    template<typename Widget>
    Widget *Control(int id)
    {
        // Controls are found by object name: the id 12 looks for "id12". An id that is absent, or
        // a widget of another type, gives nullptr, which the helpers below use unchecked.
        return m_dialog.findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }

    QTreeWidget *Tree() { return Control<QTreeWidget>(CDlgFtpXmlUpload::kFolderTree); }
    std::string PathText() { return Control<QLabel>(CDlgFtpXmlUpload::kPathText)->text().toStdString(); }
    void Connect() { Control<QPushButton>(CDlgFtpXmlUpload::kConnectButton)->click(); }

    static std::vector<std::string> Children(const QTreeWidgetItem *item)
    {
        std::vector<std::string> names;
        for (int i = 0; i < item->childCount(); ++i)
            names.push_back(item->child(i)->text(0).toStdString());
        // Sorted, so that the comparison does not hang on the order in which the server lists its
        // folders.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Looks at the direct children only and gives nullptr when none has the name.
    static QTreeWidgetItem *Child(QTreeWidgetItem *item, const char *name)
    {
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == QLatin1String(name))
                return item->child(i);
        return nullptr;
    }

    // The feed's stored settings, the password as it reads unprotected.
    static std::vector<std::string> StoredFeedSettings()
    {
        // Reads through whichever settings store is set at the moment, so the same call serves for
        // the shell's store too. The server name stands first, where the last test picks it out
        // with front().
        return {Option::FtpXmlServer.Get(),   Option::FtpXmlServerIP.Get(),
                Option::FtpXmlUsername.Get(), Option::FtpXmlPassword.Get(),
                Option::FtpXmlPath.Get(),     std::to_string(Option::FtpXmlUpdateInterval.Get()),
                std::to_string(Option::WriteFtpXmlTimes.Get())};
    }

    // Declared before the dialog, which is built on it, so that it outlives the dialog. Its
    // content is a fixed text, which lets the uploaded file be compared byte for byte.
    CFtpFeed m_feed{[] { return [](std::string &text) { text = "<RACEDATA/>\r\n"; }; }, nullptr};
    CDlgFtpXmlUpload m_dialog{m_feed};
};

} // namespace

TEST_F(DlgFtpXmlUploadTest, TheTreeShowsTheServersFoldersAndTheChosenOneIsWhereTheFeedWrites)
{
    EXPECT_EQ(PathText(), "/live/b");
    Connect();
    // The message is evaluated only when the check fails, and then there is a first text to take.
    ASSERT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem *root = Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "/");
    EXPECT_EQ(Children(root), (std::vector<std::string>{"live", "other"}));
    // Opened down to the stored folder.
    QTreeWidgetItem *live = Child(root, "live");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(Children(live), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Tree()->currentItem(), Child(live, "b"));
    EXPECT_EQ(PathText(), "/live/b");

    Tree()->setCurrentItem(Child(root, "other"));
    EXPECT_EQ(PathText(), "/other");
    // Nothing is stored before OK.
    EXPECT_EQ(StoredText("FtpXmlPath"), "/live/b");

    // A folder gone from the server since it was listed keeps the selection where it was.
    rmdir(m_server.RootFile("live/a").c_str());
    // The tree still holds the item, so Child finds it although the folder is gone; only selecting
    // it brings the loss to light.
    Tree()->setCurrentItem(Child(live, "a"));
    EXPECT_EQ(Tree()->currentItem(), Child(root, "other"));
    EXPECT_EQ(PathText(), "/other");

    m_dialog.accept();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredText("FtpXmlPath"), "/other");
    EXPECT_EQ(StoredText("FtpXmlUsername"), "timer");
    // The stored text itself is looked at here; Option::FtpXmlPassword.Get() would give the
    // password unprotected.
    EXPECT_EQ(StoredText("FtpXmlPassword").find(kPassword), std::string::npos) << "kept protected";
    EXPECT_FALSE(m_feed.HasFtpXmlConnection());

    // The feed's next cycle connects anew and writes into the chosen folder.
    g_EnableFtp = 1;
    m_feed.OnFtpTimer(true, false);
    // The upload runs on a worker, so the test polls for its end. After 20 seconds it goes on
    // regardless, and the file comparison fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (m_feed.IsFtpXmlWorkerRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ReadFileBytes(m_server.RootFile("other/racedata.xml")), "<RACEDATA/>\r\n");
}

TEST_F(DlgFtpXmlUploadTest, TheRefusedHostAndAMissingAccountAreNotTaken)
{
    // The spaces and the capitals show that the name is trimmed and compared without regard to
    // case.
    Control<QLineEdit>(CDlgFtpXmlUpload::kServerEdit)->setText(QStringLiteral(" Upload.Tavrick.Example "));
    Connect();
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{RefusedFeedServerMessage()}));
    EXPECT_TRUE(Control<QLineEdit>(CDlgFtpXmlUpload::kServerEdit)->text().isEmpty());
    // The refusal comes before any connection is made, not after a failed one.
    EXPECT_EQ(m_server.Count("EVENT CONNECT"), 0);

    Control<QLineEdit>(CDlgFtpXmlUpload::kPasswordEdit)->clear();
    m_dialog.accept();
    // One box from the refused host above and one for the empty password.
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
    EXPECT_TRUE(m_dialog.isVisible()) << "the dialog stays open for the password";
    EXPECT_EQ(StoredText("FtpXmlPath"), "/live/b");
}

TEST_F(DlgFtpXmlUploadTest, AServerThatRefusesTheLoginIsTold)
{
    Control<QLineEdit>(CDlgFtpXmlUpload::kPasswordEdit)->setText(QStringLiteral("wrong"));
    Connect();
    // The connect tells the server's answer; the dialog then that it has no connection.
    const std::vector<std::string> texts = m_boxes.Texts();
    // An ASSERT, because the lines below index both texts.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("530"), std::string::npos) << texts[0];
    // rfind with position 0 tests for a beginning, leaving open what follows it in the message.
    EXPECT_EQ(texts[1].rfind("Unable to establish connection with server. ", 0), 0u) << texts[1];
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    m_dialog.reject();
    EXPECT_EQ(StoredText("FtpXmlPath"), "/live/b");
}

// Each case runs twice from equal settings, once through the dialog and once through the shell,
// and then compares both the boxes told and the settings stored.
TEST_F(DlgFtpXmlUploadTest, TheShellsFeedLoginStoresWhatTheDialogsOkStores)
{
    struct Case
    {
        const char *server;
        const char *storedServer;
        const char *user;
        const char *password;
    };
    const Case cases[] = {
        // Typed in mixed case: stored in lower case.
        {"Feed.Example.ORG", "feed.example.org", "pit", "crew 4"},
        // The refused host: a box, and the login left as it was.
        {"Upload.Tavrick.Example", "", "pit", "crew 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        // What both start from.
        Option::FtpXmlServer.Set("");
        // Set anew for each case, as the OK of the case before has stored its own login.
        Option::FtpXmlUsername.Set("timer");
        Option::FtpXmlPassword.Set(kPassword);

        // The dialog, opened on the stored settings, the three fields typed over, OK.
        const std::size_t boxesBefore = m_boxes.Texts().size();
        CDlgFtpXmlUpload dialog(m_feed);
        dialog.show();
        QApplication::processEvents();
        const auto edit = [&dialog](int id) {
            return dialog.findChild<QLineEdit *>(QStringLiteral("id%1").arg(id));
        };
        edit(CDlgFtpXmlUpload::kServerEdit)->setText(QString::fromLatin1(c.server));
        edit(CDlgFtpXmlUpload::kUserEdit)->setText(QString::fromLatin1(c.user));
        edit(CDlgFtpXmlUpload::kPasswordEdit)->setText(QString::fromLatin1(c.password));
        dialog.accept();
        const std::vector<std::string> dialogStored = StoredFeedSettings();
        EXPECT_EQ(dialogStored.front(), c.storedServer);
        std::vector<std::string> dialogBoxes;
        const std::vector<std::string> texts = m_boxes.Texts();
        // The shell prints a box as a line starting with "BOX "; with the same prefix the lists
        // compare directly, which also shows that the shell prints nothing else.
        for (std::size_t i = boxesBefore; i < texts.size(); ++i)
            dialogBoxes.push_back("BOX " + texts[i]);

        // The shell on a store that holds what this one held before OK.
        TempDir shellDir;
        // The password "crew 4" holds a space and ends the line, so the command has to take the
        // rest of the line as the password to match the dialog.
        const std::vector<std::string> printed = RunShellScript(
            TAVRICK_SH, shellDir,
            "set Miscl FtpXmlServerIP 127.0.0.1\nset Miscl FtpXmlUsername timer\n"
            "set Miscl FtpXmlPassword " + std::string(kPassword) +
                "\nset Miscl FtpXmlPath /live/b\nfeed login " + c.server + " " + c.user + " " +
                c.password + "\n");
        EXPECT_EQ(printed, dialogBoxes);
        CSettingsStore shellStore(shellDir.File("tavrick.QSX"));
        // Checked before the stores are swapped, so that a failure leaves the fixture's store in
        // place.
        ASSERT_EQ(shellStore.Load(), 0);
        SetSettingsStore(&shellStore);
        const std::vector<std::string> shellStored = StoredFeedSettings();
        // The fixture's store is put back before shellStore goes out of scope at the end of the
        // turn.
        SetSettingsStore(m_store.get());
        EXPECT_EQ(shellStored, dialogStored);
    }
}
