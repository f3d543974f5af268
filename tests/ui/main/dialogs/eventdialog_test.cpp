// The Event Management dialog offscreen against a real FTP server on 127.0.0.1, the server's
// folders and files checked on disk.

#include "ui/main/dialogs/dlgeventmanagement.h"
#include "ui/main/dialogs/dlguploadfiles.h"
#include "ui/main/dialogs/uploadcommands.h"
#include "tests/upload/eventfixture.h"
#include "tests/upload/sessionpage.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The name serves both as the folder's name on the server and as the row's text in the event list.
// The date leads with the month: the date {2024, 6, 1} in the first test becomes "06-01-2024".
constexpr const char *kEvent = "03-02-2024 SPRING";
// QTest::qWaitFor takes its limit as an int of milliseconds, so the chrono value is converted once
// here.
constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

// Sets up a server with two events, one of them holding a race, and the dialog over the connection
// inherited from EventFixture. The tests drive the dialog through its controls' ids and then look
// at the server's disk, so a wrong row in a list and a wrong file on the server show up
// separately.
class EventDialogTest : public EventFixture
{
protected:
    // The members are constructed before this body runs, so m_dialog exists before the folders do.
    // That works because the tests open the dialog later, and its event list is expected to be
    // filled from then on.
    EventDialogTest()
    {
        MakeRemoteFolder(kEvent);
        MakeRemoteFolder("11-05-2023 AUTUMN");
        WriteFileBytes(m_server.RootFile(std::string(kEvent) + "/RACE10.XML"), "ten");
    }

    // Controls carry the object name "id" plus their number, so id 1 is looked up as "id1". The
    // result is null unless both the name and the widget type match, and Click dereferences it
    // without a check: a wrong id or type crashes the test instead of failing it.
    template<typename Widget>
    static Widget *Control(QWidget &dialog, int id)
    {
        return dialog.findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }
    // QAbstractButton::click() runs the connected handlers before it returns, so what a handler
    // did at once can be checked on the next line. On a disabled button it does nothing.
    void Click(int id) { Control<QPushButton>(m_dialog, id)->click(); }

    // The texts come back in the order of the rows, so comparing them with a vector also checks
    // how the list is sorted.
    static std::vector<std::string> Rows(QListWidget *list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    QListWidget *Events() { return Control<QListWidget>(m_dialog, CDlgEventManagement::kEventList); }
    QListWidget *Races() { return Control<QListWidget>(m_dialog, CDlgEventManagement::kRaceList); }
    std::string Count() { return Control<QLabel>(m_dialog, CDlgEventManagement::kUploadCount)->text().toStdString(); }
    // The Cancel Upload button stands for the whole group of upload controls. isHidden() reads the
    // widget's own hidden state and does not depend on the dialog being on the screen.
    bool UploadControlsShown()
    {
        return !Control<QPushButton>(m_dialog, CDlgEventManagement::kCancelUpload)->isHidden();
    }

    // Making the row current is what fills the race list, so Races() can be read straight after. A
    // failing ASSERT leaves this helper alone; the calling test runs on.
    void Select(const std::string &event)
    {
        const QList<QListWidgetItem *> found =
            Events()->findItems(QString::fromStdString(event), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        Events()->setCurrentItem(found.front());
    }

    // Add Race(s) with the rows of the chooser ticked (all of them when none are named).
    void AddRaces(const std::vector<std::string> &rows = {})
    {
        // The timer must be armed before the click. The click does not return until the chooser is
        // closed, so the ticking has to run from the chooser's own event loop. The rows are copied
        // into the lambda because it runs later than this line.
        QTimer::singleShot(0, &m_dialog, [this, rows] {
            auto *chooser = m_dialog.findChild<CDlgUploadFiles *>();
            ASSERT_NE(chooser, nullptr);
            for (int i = 0; i < chooser->m_list->count(); ++i) {
                QListWidgetItem *item = chooser->m_list->item(i);
                // With {"RACE1", "RACE2"} and three files in the folder, RACE3 is set to unchecked
                // explicitly. An empty vector makes the first half true for all rows.
                const bool wanted = rows.empty() || std::find(rows.begin(), rows.end(),
                                                              item->text().toStdString()) != rows.end();
                item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
            }
            chooser->accept();
        });
        Click(CDlgEventManagement::kAddRaces);
    }

    // Waits for two things: the upload has ended and Add Race(s) is enabled again, so the lists
    // and the count are read after the dialog has put its controls back. qWaitFor serves events
    // meanwhile, which a plain sleep would not. It gives false when the time runs out.
    bool WaitForUploadEnd(std::chrono::milliseconds timeout = kPatience)
    {
        return QTest::qWaitFor([this] { return !m_dialog.IsUploading() &&
                                               Control<QPushButton>(m_dialog, CDlgEventManagement::kAddRaces)->isEnabled(); },
                               static_cast<int>(timeout.count()));
    }

    // Reads the file from the server's root on disk and not over FTP, so the check does not lean
    // on the client code being tested.
    std::string Remote(const std::string &name) const
    {
        return ReadFileBytes(m_server.RootFile(std::string(kEvent) + "/" + name));
    }

    // The order of these members matters: the page is built on the race and the dialog takes the
    // page's conversion, so the dialog is made last and destroyed first.
    CRaceData m_race;
    SessionPage m_page{m_race};
    CDlgEventManagement m_dialog{m_upload, &m_page.Conversion()};
};

} // namespace

TEST_F(EventDialogTest, ListsCreatesAndDeletesEvents)
{
    // Takes the place of the New Event dialog and answers as if OK had been pressed. The name is
    // given in small letters on purpose: the folder is expected as SUMMER.
    m_dialog.SetNewEventPrompt([](EventDate &date, std::string &name) {
        date = {2024, 6, 1};
        name = "summer";
        return true;
    });
    m_dialog.open();
    EXPECT_EQ(m_dialog.windowTitle(), "Event Management");
    EXPECT_FALSE(UploadControlsShown());
    EXPECT_EQ(Rows(Events()), (std::vector<std::string>{kEvent, "11-05-2023 AUTUMN"}));
    EXPECT_TRUE(Races()->count() == 0);

    Select(kEvent);
    // RACE10.XML on the server is shown without its extension.
    EXPECT_EQ(Rows(Races()), std::vector<std::string>{"RACE10"});

    Click(CDlgEventManagement::kNew);
    EXPECT_TRUE(RemoteExists("06-01-2024 SUMMER"));
    // The rows stand in text order and not by date: 03 comes before 06 and 06 before 11, although
    // the 11-05 event is the oldest of the three.
    EXPECT_EQ(Rows(Events()),
              (std::vector<std::string>{kEvent, "06-01-2024 SUMMER", "11-05-2023 AUTUMN"}));
    // The race list keeps its rows.
    EXPECT_EQ(Rows(Races()), std::vector<std::string>{"RACE10"});

    // After New no event is selected, even though the race list still shows rows, so Delete has
    // nothing to work on and says so.
    Click(CDlgEventManagement::kDelete);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"No Event Selected!"});
    Select("11-05-2023 AUTUMN");
    // The answer is used up by the next box. The second Delete below has none prepared and goes
    // through.
    m_boxes.Answer(IDCANCEL);
    Click(CDlgEventManagement::kDelete);
    EXPECT_TRUE(RemoteExists("11-05-2023 AUTUMN"));
    Select(kEvent);
    Click(CDlgEventManagement::kDelete);
    EXPECT_EQ(m_boxes.Texts().back(), "This will delete all races under the event!");
    EXPECT_FALSE(RemoteExists(kEvent));
    EXPECT_EQ(Rows(Events()), (std::vector<std::string>{"06-01-2024 SUMMER", "11-05-2023 AUTUMN"}));
    EXPECT_EQ(Races()->count(), 0);
    // One box for the missing selection, one for the question that was cancelled and one for the
    // question that was accepted.
    EXPECT_EQ(m_boxes.Texts().size(), 3u);
}

TEST_F(EventDialogTest, AddRacesUploadsTheChosenFilesAndDeleteRacesRemovesThem)
{
    // The local name is in small letters while the server is expected to hold RACE1.XML, so the
    // upload changes the letter case.
    WriteFileBytes(ScopedDataRoot::UploadFile("race1.xml"), "<RACE>1</RACE>\r\n");
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE2.XML"), std::string(5000, 'x'));
    WriteFileBytes(ScopedDataRoot::UploadFile("race3.xml"), "not chosen");
    m_dialog.open();
    // No New Event dialog was given.
    EXPECT_FALSE(Control<QPushButton>(m_dialog, CDlgEventManagement::kNew)->isEnabled());
    Click(CDlgEventManagement::kAddRaces);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Select an event to upload to first."});

    Select(kEvent);
    AddRaces({"RACE1", "RACE2"});
    ASSERT_TRUE(WaitForUploadEnd());
    EXPECT_EQ(Remote("RACE1.XML"), "<RACE>1</RACE>\r\n");
    EXPECT_EQ(Remote("RACE2.XML"), std::string(5000, 'x'));
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE3.XML"));
    // Text order puts RACE10 before RACE2. The list was read again after the upload, since the new
    // races stand beside the old one.
    EXPECT_EQ(Rows(Races()), (std::vector<std::string>{"RACE1", "RACE10", "RACE2"}));
    EXPECT_EQ(Count(), "2 of 2");
    EXPECT_FALSE(UploadControlsShown());
    EXPECT_EQ(m_boxes.Texts().size(), 1u);

    // Delete Race(s) by the names the server has.
    Click(CDlgEventManagement::kSelectAll);
    // Row 0 is RACE1, so RACE10 and RACE2 stay ticked and are the two that go.
    Races()->item(0)->setCheckState(Qt::Unchecked);
    Click(CDlgEventManagement::kDeleteRaces);
    EXPECT_TRUE(RemoteExists(std::string(kEvent) + "/RACE1.XML"));
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE10.XML"));
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE2.XML"));
    EXPECT_EQ(Rows(Races()), std::vector<std::string>{"RACE1"});
    // Still the one box from the missing selection: unlike deleting an event, deleting races asks
    // nothing.
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(EventDialogTest, AFailedUploadKeepsItsCountInView)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE1.XML"), "1");
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE2.XML"), "2");
    m_dialog.open();
    Select(kEvent);
    // RACE2 goes from the folder between the choice and its upload.
    QTimer::singleShot(0, &m_dialog, [this] {
        auto *chooser = m_dialog.findChild<CDlgUploadFiles *>();
        ASSERT_NE(chooser, nullptr);
        chooser->m_list->item(0)->setCheckState(Qt::Checked);
        chooser->m_list->item(1)->setCheckState(Qt::Checked);
        chooser->accept();
        // accept() merely ends the chooser's event loop. The handler of the click goes on after
        // this lambda returns, so the file is gone before its upload begins.
        std::remove(ScopedDataRoot::UploadFile("RACE2.XML").c_str());
    });
    Click(CDlgEventManagement::kAddRaces);
    ASSERT_TRUE(WaitForUploadEnd());
    // The first number counts files that went up, not files tried: RACE1 succeeded and RACE2
    // failed, which gives 1 of 2.
    EXPECT_EQ(Count(), "1 of 2");
    EXPECT_FALSE(Control<QLabel>(m_dialog, CDlgEventManagement::kUploadCount)->isHidden());
    EXPECT_EQ(Control<QLabel>(m_dialog, CDlgEventManagement::kUploadState)->text(), "Upload error!");
    EXPECT_FALSE(UploadControlsShown());
    // The box is waited for on its own because it may come up after the controls are back.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_boxes.Texts().size() == 1; }, kPatienceMs));
    // rfind with position 0 tests for a prefix, so the rest of the message is left open.
    EXPECT_EQ(m_boxes.Texts()[0].rfind("Upload error!", 0), 0u);
    EXPECT_TRUE(RemoteExists(std::string(kEvent) + "/RACE1.XML"));
}

TEST_F(EventDialogTest, CancelUploadAfterTheThirdOfFiveFiles)
{
    // This test needs a slowed server, and m_dialog is tied to the fixture's connection, so it
    // makes its own server, client and dialog.
    FtpServerPeer throttled{{.users = {{"timer", kPassword}}, .throttle = 4000}};
    ASSERT_TRUE(throttled.Running());
    ASSERT_EQ(mkdir(throttled.RootFile(kEvent).c_str(), 0755), 0);
    CUploadServer upload;
    Login(upload, throttled.Port(), "timer", kPassword);
    CDlgEventManagement dialog(upload, &m_page.Conversion());
    // The third file is more than three times as long as the others, which leaves time to press
    // Cancel while it is still being sent.
    const auto size = [](int i) { return i == 3 ? std::size_t{10000} : std::size_t{3000}; };
    for (int i = 1; i <= 5; ++i)
        WriteFileBytes(ScopedDataRoot::UploadFile("RACE" + std::to_string(i) + ".XML"),
                       std::string(size(i), static_cast<char>('0' + i)));
    dialog.open();
    auto *events = Control<QListWidget>(dialog, CDlgEventManagement::kEventList);
    ASSERT_EQ(events->count(), 1);
    events->setCurrentRow(0);
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto *chooser = dialog.findChild<CDlgUploadFiles *>();
        ASSERT_NE(chooser, nullptr);
        Control<QPushButton>(*chooser, CDlgUploadFiles::kSelectAll)->click();
        chooser->accept();
    });
    Control<QPushButton>(dialog, CDlgEventManagement::kAddRaces)->click();
    // The third STOR command means that two files are done and the third has begun, so the cancel
    // falls into that one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return throttled.Count("CMD STOR") == 3; }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Control<QPushButton>(dialog, CDlgEventManagement::kCancelUpload)->isHidden(); }, kPatienceMs));
    EXPECT_FALSE(Control<QPushButton>(dialog, CDlgEventManagement::kAddRaces)->isEnabled());
    Control<QPushButton>(dialog, CDlgEventManagement::kCancelUpload)->click();

    // Nothing is waited for between the click and this check: the handler itself must return only
    // after the running file has ended.
    EXPECT_FALSE(dialog.IsUploading());
    EXPECT_EQ(Control<QLabel>(dialog, CDlgEventManagement::kUploadCount)->text(), "3 of 5");
    EXPECT_TRUE(Control<QPushButton>(dialog, CDlgEventManagement::kCancelUpload)->isHidden());
    EXPECT_TRUE(Control<QPushButton>(dialog, CDlgEventManagement::kAddRaces)->isEnabled());
    // A cancel takes effect between files. The third is complete with its 10000 bytes, and the
    // fourth and fifth were never created.
    for (int i = 1; i <= 5; ++i) {
        const std::string path = throttled.RootFile(std::string(kEvent) + "/RACE" + std::to_string(i) + ".XML");
        if (i <= 3)
            EXPECT_EQ(ReadFileBytes(path), std::string(size(i), static_cast<char>('0' + i))) << i;
        else
            EXPECT_FALSE(FileExists(path)) << i;
    }
    EXPECT_EQ(Rows(Control<QListWidget>(dialog, CDlgEventManagement::kRaceList)),
              (std::vector<std::string>{"RACE1", "RACE2", "RACE3"}));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(EventDialogTest, EndingTheDialogWaitsForTheUpload)
{
    for (int i = 1; i <= 3; ++i)
        WriteFileBytes(ScopedDataRoot::UploadFile("RACE" + std::to_string(i) + ".XML"),
                       std::string(2000, static_cast<char>('0' + i)));
    m_dialog.open();
    Select(kEvent);
    AddRaces();
    ASSERT_TRUE(m_dialog.IsUploading());
    // Id 1 is the OK button (IDOK).
    Click(1);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog.IsUploading());
    // Whatever went up went up whole.
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "RACE" + std::to_string(i) + ".XML";
        // How many files got up depends on how fast the upload was when OK came, so a missing file
        // is no failure, but a cut one is.
        if (RemoteExists(std::string(kEvent) + "/" + name)) {
            EXPECT_EQ(Remote(name), std::string(2000, static_cast<char>('0' + i))) << name;
        }
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(EventDialogTest, UploadResultsConnectsRunsTheDialogAndClosesTheConnection)
{
    // The fixture's connection is not the command's: it makes its own.
    m_upload.DisconnectUploadServer();
    // The dialog is ended with OK as soon as it shows (the connect runs before it).
    int runs = 0;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&runs] {
        // The fixture's m_dialog has the same class but stays hidden in this test, so the
        // visibility check leaves it out and finds the command's own dialog.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = dynamic_cast<CDlgEventManagement *>(window); dialog && dialog->isVisible()) {
                // accept() hides the dialog, so the next tick does not count the same run twice.
                ++runs;
                dialog->accept();
            }
    });
    closer.start();
    // The Timing page's own results file commands do the conversion; no session is timed.
    RunUploadResults(m_upload, m_page, m_page.Commands(), m_race, {}, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m_upload.HasUploadSession());
    EXPECT_TRUE(m_boxes.Texts().empty());

    // While a session is timed the connection is made and kept, and no dialog runs.
    RunUploadResults(m_upload, true, &m_page.Conversion(), {}, nullptr);
    EXPECT_TRUE(m_upload.HasUploadSession());

    m_server.Stop();
    RunUploadResults(m_upload, false, &m_page.Conversion(), {}, nullptr);
    // Still 1 after three calls: neither the timed session nor the failed connect brought the
    // dialog up.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_boxes.Texts().back(), "Unable to establish connection with server.");
}

TEST_F(EventDialogTest, ClosingTheConnectingWindowGivesTheConnectUp)
{
    // A server that takes the connection and never greets: each attempt would wait 30 s.
    FtpServerPeer silent{{.users = {}, .silent = true}};
    ASSERT_TRUE(silent.Running());
    CUploadServer upload;
    upload.SetServerPort(silent.Port());
    QTimer closer;
    closer.setInterval(50);
    int closed = 0;
    QObject::connect(&closer, &QTimer::timeout, [&closed] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == "id223" && window->isVisible()) {
                ++closed;
                // The window's own close button, as the operator ends it.
                window->close();
            }
    });
    closer.start();
    const auto started = std::chrono::steady_clock::now();
    RunUploadResults(upload, false, &m_page.Conversion(), {}, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s)
        << "given up when its window closed, not at the end of the attempt's 30 s";
    // One close is enough: the window does not come back for a further attempt.
    EXPECT_EQ(closed, 1);
    // The status window is modal, so one left behind would block the input of the whole program.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(upload.UploadConnection(), nullptr);
    EXPECT_FALSE(upload.HasUploadSession());
    // Given up is no failure to report.
    EXPECT_TRUE(m_boxes.Texts().empty());

    // The next connect is not given up: it reaches the real server.
    upload.SetServerPort(m_server.Port());
    upload.SetTimeouts({5000, 5000, 5000});
    // The same object is used again, so this fails if the earlier giving up were remembered beyond
    // its own connect.
    EXPECT_TRUE(upload.ConnectUploadServer());
}
