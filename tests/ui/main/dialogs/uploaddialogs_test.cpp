// The upload chooser and the Upload Settings dialog, offscreen.

#include "engine/protectedsettings.h"
#include "engine/settingsstore.h"
#include "ui/main/dialogs/dlgstatus.h"
#include "ui/main/dialogs/dlguploadfiles.h"
#include "ui/main/dialogs/dlguploadsettings.h"
#include "reports/ftp/ftpsettings.h"
#include "upload/uploadfolder.h"
#include "tests/upload/sessionpage.h"
#include "tests/upload/uploadfixture.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "options/optiontable.h"
#include "platform/qt/dialogunits.h"
#include "widgets/browseedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace {

// Gives each test a settings file, a config folder and a data root inside one temporary folder, so
// stored values start out empty and nothing of the user's is touched. The dialogs reach the
// settings through the globally installed store, while message boxes and folder choosers are
// answered by the recorders, which also keep what was asked.
class UploadDialogTest : public ::testing::Test
{
protected:
    UploadDialogTest() { SetSettingsStore(&m_store); }
    // The body runs before the members are destroyed, so the global store pointer is cleared while
    // m_store still exists. g_ShowManualTimes is a global that the tests change, and it would
    // carry over into the next one.
    ~UploadDialogTest() override
    {
        g_ShowManualTimes = 0;
        SetSettingsStore(nullptr);
    }

    template<typename Widget>
    static Widget *Control(QWidget &dialog, int id)
    {
        return dialog.findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }

    // A ticked row gets a "+" at its end, so "HEAT 3+" is the ticked row HEAT 3 and a single
    // comparison covers texts, order and ticks.
    static std::vector<std::string> Rows(QListWidget *list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString() +
                           (list->item(i)->checkState() == Qt::Checked ? "+" : ""));
        return rows;
    }

    // The default differs from the empty string, so a key that is absent can be told from one
    // stored with an empty value.
    std::string Stored(const char *key)
    {
        return ReadSettingString(kSettingsRoot, "Miscl", key, "<missing>");
    }

    // Must stay the first member: the config folder, the store and the data root below are all
    // built from its path, and it has to outlive them.
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()};
    CSettingsStore m_store{m_dir.File("tavrick.QSX")};
    ScopedDataRoot m_root{m_dir.File("data")};
    MessageBoxRecorder m_boxes;
    FileChooserRecorder m_choosers;
    CRaceData m_race;
    SessionPage m_page{m_race};
};

} // namespace

TEST_F(UploadDialogTest, TheChooserListsTheUploadFolderAndGivesTheTickedRows)
{
    for (const char *name : {"race1.xml", "report.XML", "Heat 3.xml"})
        WriteFileBytes(ScopedDataRoot::UploadFile(name), "x");
    // Set before the dialog is made, because the dialog falls back on this folder when it has none
    // of its own.
    Option::SavePath.Set(m_dir.File("results"));
    CDlgUploadFiles dialog(&m_page.Conversion());
    dialog.m_strPattern = UploadXmlPattern();
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Current Races in Upload Directory - Select Files to Upload");
    EXPECT_EQ(dialog.objectName(), "id220");
    // No folder of its own yet: the results folder of the saves.
    EXPECT_EQ(dialog.m_browse->GetPathName().toStdString(), m_dir.File("results"));
    EXPECT_EQ(g_AddRacesPath, m_dir.File("results"));
    EXPECT_FALSE(dialog.m_chkManualTimes->isChecked());
    // The rows are in capitals, without extension and sorted by text. The extension matches in
    // either letter case, as report.XML and race1.xml show.
    ASSERT_EQ(Rows(dialog.m_list), (std::vector<std::string>{"HEAT 3", "RACE1", "REPORT"}));

    Control<QPushButton>(dialog, CDlgUploadFiles::kSelectAll)->click();
    EXPECT_EQ(Rows(dialog.m_list), (std::vector<std::string>{"HEAT 3+", "RACE1+", "REPORT+"}));
    Control<QPushButton>(dialog, CDlgUploadFiles::kSelectNone)->click();
    // Row 2 is REPORT, whose file on disk is report.XML: the deletion must find the file under its
    // real letter case.
    dialog.m_list->item(2)->setCheckState(Qt::Checked);
    Control<QPushButton>(dialog, CDlgUploadFiles::kDeleteSelected)->click();
    EXPECT_FALSE(FileExists(ScopedDataRoot::UploadFile("report.XML")));
    ASSERT_EQ(Rows(dialog.m_list), (std::vector<std::string>{"HEAT 3", "RACE1"}));

    // The option is written the moment the box is clicked.
    dialog.m_chkManualTimes->click();
    EXPECT_EQ(g_ShowManualTimes, 1u);
    // The default of 9 is a value the option never takes here, so reading 1 proves that the store
    // was written.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "ShowManualTimes", 9), 1u);

    dialog.m_list->item(0)->setCheckState(Qt::Checked);
    dialog.m_list->item(1)->setCheckState(Qt::Checked);
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::vector<std::string> files;
    EXPECT_EQ(dialog.GetChosenFiles(files), 2);
    // The names are made from the rows, so race1.xml comes back as RACE1.XML. Code that opens
    // these files has to find them whatever their letter case.
    EXPECT_EQ(files, (std::vector<std::string>{"HEAT 3.XML", "RACE1.XML"}));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UploadDialogTest, CancelChoosesNothing)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("race1.xml"), "x");
    // Set before the dialog is made, which takes the state of its check box from this global.
    g_ShowManualTimes = 1;
    CDlgUploadFiles dialog(&m_page.Conversion());
    dialog.m_strPattern = UploadXmlPattern();
    dialog.open();
    EXPECT_TRUE(dialog.m_chkManualTimes->isChecked());
    dialog.m_list->item(0)->setCheckState(Qt::Checked);
    // Id 2 is the Cancel button (IDCANCEL). The row was ticked just before, so an empty result
    // shows that Cancel drops the ticks.
    Control<QPushButton>(dialog, 2)->click();
    std::vector<std::string> files;
    EXPECT_EQ(dialog.GetChosenFiles(files), 0);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(dialog.m_list->count(), 0);
}

TEST_F(UploadDialogTest, BrowseConvertsTheResultsFolderAfterTheQuestion)
{
    const std::string results = m_dir.File("results");
    MakeFolder(results);
    WriteFileBytes(results + "/race1.csv", ResultsText("Pro"));
    WriteFileBytes(results + "/RACE2.CSV", ResultsText("Junior"));
    CDlgUploadFiles dialog(&m_page.Conversion());
    dialog.m_strPattern = UploadXmlPattern();
    dialog.open();
    EXPECT_EQ(dialog.m_list->count(), 0);

    // Cancelled at the question: nothing is converted.
    m_choosers.Choose({results});
    // Answers the next box alone. The second Browse finds no prepared answer, and its question is
    // accepted.
    m_boxes.Answer(IDCANCEL);
    dialog.m_browse->Browse();
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], kConvertQuestion);
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MB_OKCANCEL);
    EXPECT_EQ(dialog.m_list->count(), 0);
    // The folder is remembered after the question was accepted, not when it was picked.
    EXPECT_EQ(Stored("AddRacesPath"), "");

    m_choosers.Choose({results});
    dialog.m_browse->Browse();
    ASSERT_EQ(m_choosers.Requests().size(), 2u);
    EXPECT_EQ(m_choosers.Requests()[1].kind, ChooserKind::Folder);
    EXPECT_EQ(Rows(dialog.m_list), (std::vector<std::string>{"RACE1", "RACE2"}));
    // The conversion keeps the letter case of the base name and adds a small .xml: RACE2.CSV
    // becomes RACE2.xml.
    EXPECT_TRUE(FileExists(ScopedDataRoot::UploadFile("race1.xml")));
    EXPECT_TRUE(FileExists(ScopedDataRoot::UploadFile("RACE2.xml")));
    EXPECT_EQ(Stored("AddRacesPath"), results);
    // One question for each Browse, so the conversion itself had nothing to report.
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
}

TEST_F(UploadDialogTest, UploadSettingsAreStoredOnlyWithAUserAndAPassword)
{
    CDlgUploadSettings dialog;
    dialog.show();
    // QApplication::focusWidget() gives a widget only while the program has an active window, and
    // the focus checks below depend on it.
    QApplication::setActiveWindow(&dialog);
    auto *server = Control<QLineEdit>(dialog, CDlgUploadSettings::kServer);
    auto *address = Control<QLineEdit>(dialog, CDlgUploadSettings::kServerIp);
    auto *user = Control<QLineEdit>(dialog, CDlgUploadSettings::kUser);
    auto *password = Control<QLineEdit>(dialog, CDlgUploadSettings::kPassword);
    EXPECT_EQ(dialog.windowTitle(), "Upload Settings");
    EXPECT_EQ(server->text().toStdString(), kDefaultUploadServer);
    EXPECT_FALSE(server->isEnabled());
    EXPECT_TRUE(address->isHidden());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Ctrl+I opens the server's name and address to changes.
    QTest::keyClick(&dialog, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(server->isEnabled());
    EXPECT_FALSE(address->isHidden());
    EXPECT_FALSE(Control<QLabel>(dialog, CDlgUploadSettings::kServerIpLabel)->isHidden());

    // Spaces alone count as no user name. The password is filled in, so the user name is the one
    // thing that can stop the OK.
    user->setText("  ");
    password->setText("pit lane");
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Username is empty!"});
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONWARNING);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), user);
    user->setText("timer");
    password->clear();
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(m_boxes.Texts().back(), "Password is empty!");
    EXPECT_EQ(QApplication::focusWidget(), password);
    // Two refused attempts have passed by now, the second with a valid user name, and still
    // nothing was written.
    EXPECT_EQ(Stored("UploadUsername"), "");

    server->setText(" results.example.org ");
    address->setText("0.0.0.0");
    password->setText("pit lane");
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("UploadServer"), "results.example.org");
    EXPECT_EQ(Stored("UploadServerIP"), "");
    EXPECT_EQ(Stored("UploadUsername"), "timer");
    EXPECT_EQ(ReadProtectedSetting("Miscl", "UploadPassword"), "pit lane");
    // Reads the raw stored value, past the protected reader, to see that the password is not in it
    // as plain text.
    EXPECT_EQ(Stored("UploadPassword").find("pit lane"), std::string::npos);

    CDlgUploadSettings again;
    again.open();
    EXPECT_EQ(Control<QLineEdit>(again, CDlgUploadSettings::kServer)->text(), "results.example.org");
    EXPECT_EQ(Control<QLineEdit>(again, CDlgUploadSettings::kPassword)->text(), "pit lane");
}

TEST_F(UploadDialogTest, CancelledUploadSettingsStoreNothing)
{
    CDlgUploadSettings dialog;
    dialog.open();
    Control<QLineEdit>(dialog, CDlgUploadSettings::kUser)->setText("timer");
    Control<QLineEdit>(dialog, CDlgUploadSettings::kPassword)->setText("secret");
    dialog.reject();
    EXPECT_EQ(Stored("UploadUsername"), "");
    EXPECT_EQ(ReadProtectedSetting("Miscl", "UploadPassword"), "");
}

TEST_F(UploadDialogTest, TheStatusWindowShowsWhileTheConnectRuns)
{
    // The text of the window shown, and whether it holds the program's input.
    const auto statusText = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == "id223" && window->isVisible())
                return dynamic_cast<CDlgStatus *>(window)->Text().toStdString() +
                       (QApplication::activeModalWidget() == window ? " (modal)" : "");
        return std::string("<none>");
    };
    std::string seen;
    std::thread::id connectThread;
    const bool result = ConnectWithStatusWindow(
        [&] {
            // BlockingQueuedConnection holds this thread until the window's thread has run the
            // lambda, so `seen` is written before the connect returns and needs no lock. On the
            // window's own thread the call would deadlock, so the connect has to run on another
            // one.
            connectThread = std::this_thread::get_id();
            // Asked of the window's thread, which serves its events while the connect runs.
            QMetaObject::invokeMethod(qApp, [&] { seen = statusText(); },
                                      Qt::BlockingQueuedConnection);
            return true;
        },
        {}, nullptr);
    EXPECT_TRUE(result);
    EXPECT_NE(connectThread, std::this_thread::get_id());
    EXPECT_EQ(seen, "Connecting... (modal)");
    // The status window must be gone by the time the call returns, not at some later event.
    EXPECT_EQ(statusText(), "<none>");
}

// The Browse button stands on the dialog as tall as the template makes it, and a click on it
// opens the folder chooser: the operator finds it with the mouse, not only with Tab.
TEST_F(UploadDialogTest, TheBrowseButtonCanBeSeenAndClicked)
{
    CDlgUploadFiles dialog(&m_page.Conversion());
    dialog.m_strPattern = UploadXmlPattern();
    dialog.open();
    // Lets the layout settle first, since sizes and positions read earlier may not be final.
    QApplication::processEvents();
    // Turns 50 by 14 dialog units into pixels with the dialog's own font, so the expected height
    // follows the font and is no fixed number.
    const QSize least = DialogUnitsToPixels(dialog.font(), 50, 14);
    EXPECT_GE(dialog.m_browse->height(), least.height());
    EXPECT_GE(dialog.m_browse->ButtonRect().width(), 16);
    const QWidget *label = Control<QLabel>(dialog, CDlgUploadFiles::kBrowseLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(dialog.m_browse->y(), label->geometry().bottom()) << "below its label";
    EXPECT_LE(dialog.m_browse->geometry().bottom(), dialog.m_list->y()) << "above the list";

    m_choosers.Cancel();
    // Without a position mouseClick hits the middle of the widget, which need not be the button,
    // so the centre of the button's own rectangle is given.
    QTest::mouseClick(dialog.m_browse, Qt::LeftButton, {}, dialog.m_browse->ButtonRect().center());
    ASSERT_EQ(m_choosers.Requests().size(), 1u);
    EXPECT_EQ(m_choosers.Requests()[0].kind, ChooserKind::Folder);
}
