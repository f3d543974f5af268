// The main window offscreen: start-up, the handlers of the links' notifications, the recovery
// question and the shutdown.

#include "ui/main/dlgmain.h"

#include "links/viewerfeed.h"
#include "platform/qt/qtmessagetarget.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/ui/uifixture.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTest>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Drives the whole main window over the session objects of UiFixture. Tests write their settings
// first and then call Open(), because the window reads them at start-up; notices are posted and
// handled by Pump(), so their effects can be checked at once. The start-up itself leaves one
// message box about the serial port, which the box counts in the tests include.
class MainWindow : public UiFixture
{
protected:
    MainWindow()
    {
        // The window pointer is still empty here and is filled by Open().
        DriveTheSessionOf(window);
        NoSerialPorts();
    }

    // A test may end with its window open, so it is closed the regular way while the recorders of
    // the base fixture still exist to answer a question about a running session.
    ~MainWindow() override
    {
        if (window && window->isVisible())
            window->close();
    }

    // Starts the window as the program does and lets it handle what it posted to itself.
    void Open()
    {
        window = std::make_unique<CDlgMain>();
        window->OnInitDialog();
        Pump();
    }

    void Pump() { QCoreApplication::processEvents(); }

    // A notice of the session's parts, as they post it to the window's session.
    void Post(std::uint32_t message, WPARAM wParam = 0)
    {
        // Posting puts the notice in the queue and returns. It is the Pump() after it that runs
        // the handler, so callers see the result when Post() returns.
        PostAppMessage(window->SessionNotices(), message, wParam, 0);
        Pump();
    }

    // Takes edges and not sizes, in the order top, left, bottom, right: (100, 50, 500, 650) is a
    // window at x 50, y 100, 600 wide and 400 high.
    void StoreRect(int top, int left, int bottom, int right, int maximized)
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "WndTop", static_cast<std::uint32_t>(top));
        WriteSettingDword(kSettingsRoot, "Miscl", "WndLeft", static_cast<std::uint32_t>(left));
        WriteSettingDword(kSettingsRoot, "Miscl", "WndBottom", static_cast<std::uint32_t>(bottom));
        WriteSettingDword(kSettingsRoot, "Miscl", "WndRight", static_cast<std::uint32_t>(right));
        WriteSettingDword(kSettingsRoot, "Miscl", "Maximized", static_cast<std::uint32_t>(maximized));
    }

    static CrossingRecord DemoCrossing(std::int32_t tx, double seconds, std::uint32_t seq)
    {
        CrossingRecord crossing{};
        crossing.m_txId = tx;
        // Times are counted in 65536 ticks per second, so 70 s becomes 4587520.
        crossing.m_time = static_cast<std::int64_t>(seconds * 65536);
        crossing.m_hits = 100;
        crossing.m_power = 100;
        crossing.m_loop = 1;
        crossing.m_seq = seq;
        return crossing;
    }

    std::unique_ptr<CDlgMain> window;
};

} // namespace

TEST_F(MainWindow, OpensWithItsTitleAndThreePagesTheSetupPageShown)
{
    Open();
    EXPECT_EQ(window->windowTitle(), "Tavrick");
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(g_pMainDlg.load(), window->Target());
    ASSERT_EQ(window->Tabs()->GetItemCount(), 3);
    QTabBar *tabs = window->Tabs()->TabBar();
    EXPECT_EQ(tabs->tabText(0), "Setup");
    EXPECT_EQ(tabs->tabText(1), "Assign");
    EXPECT_EQ(tabs->tabText(2), "Timing");
    EXPECT_EQ(window->Tabs()->GetCurrentPage(), window->SetupPage());
    EXPECT_TRUE(window->SetupPage()->isVisible());
    EXPECT_FALSE(window->TimingPage()->isVisible());
    // The hidden pages are laid out too, so switching tabs does not show a page of the wrong size.
    EXPECT_EQ(window->TimingPage()->geometry(), window->Tabs()->GetDisplayArea());

    // The options were loaded, the decoder connected and the one-second timer started.
    EXPECT_EQ(StoredNumber("Miscl", "DecoderType"), 1);
    EXPECT_EQ(window->TimingPage()->TimerInterval(kTimerOneSecond), 1000);
    EXPECT_EQ(Engine().m_bRecoveryPromptPending.load(), 1);
    EXPECT_TRUE(FileExists(g_WorkingDir + "/UploadXML"));

    // ZARN on serial port 1 by default; a port that does not open is told by the link alone.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Cannot Open Serial Port to System"});
    EXPECT_FALSE(Link().IsReaderRunning());
}

TEST_F(MainWindow, AnUploadFolderOfAnyCaseIsTaken)
{
    // Made before the window opens. With a file system that tells letter cases apart, a second
    // folder in the usual spelling would show up in the check below.
    MakeFolder(g_WorkingDir + "/uploadxml");
    Open();
    EXPECT_FALSE(FileExists(g_WorkingDir + "/UploadXML"));
}

TEST_F(MainWindow, OpensMaximisedUntilItHasAPlaceOfItsOwn)
{
    Open();
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(MainWindow, TheWindowRectangleIsRestoredAndSavedOnClose)
{
    StoreRect(100, 50, 500, 650, 0);
    Open();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), QRect(50, 100, 600, 400));

    window->setGeometry(30, 40, 700, 500);
    window->close();
    // The edges are stored as position plus size: 40 + 500 gives the bottom 540 and 30 + 700 the
    // right edge 730. QRect::right() and bottom() would each give one less.
    EXPECT_EQ(StoredNumber("Miscl", "WndTop"), 40);
    EXPECT_EQ(StoredNumber("Miscl", "WndLeft"), 30);
    EXPECT_EQ(StoredNumber("Miscl", "WndBottom"), 540);
    EXPECT_EQ(StoredNumber("Miscl", "WndRight"), 730);
    EXPECT_EQ(StoredNumber("Miscl", "Maximized"), 0);
    // The close writes the correction with all its decimals. Before that the store holds a plain
    // "0", which lets another test tell whether the saving ran.
    EXPECT_EQ(StoredText("Miscl", "TimeCorrection"), "0.00000000000000000");
}

TEST_F(MainWindow, AMaximisedWindowStaysMaximised)
{
    StoreRect(100, 50, 500, 650, 1);
    Open();
    EXPECT_TRUE(window->isMaximized());
    window->close();
    EXPECT_EQ(StoredNumber("Miscl", "Maximized"), 1);
}

TEST_F(MainWindow, AWindowPartlyOffTheScreenIsSavedAsNoPlace)
{
    StoreRect(100, 50, 500, 650, 0);
    Open();
    // The left edge lies 20 pixels off the screen. All four values are then stored as 0, also
    // those that would have been valid, such as the bottom of 540.
    window->setGeometry(-20, 40, 700, 500);
    window->close();
    for (const char *key : {"WndTop", "WndLeft", "WndBottom", "WndRight"})
        EXPECT_EQ(StoredNumber("Miscl", key), 0) << key;
}

TEST_F(MainWindow, EscapeAndEnterDoNothing)
{
    Open();
    // The keys go to the page as well as to the window, since a key pressed in a page could still
    // reach the window's default handling.
    for (QWidget *target : {static_cast<QWidget *>(window.get()),
                            static_cast<QWidget *>(window->SetupPage())}) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            Pump();
            EXPECT_TRUE(window->isVisible()) << key;
        }
    }
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(MainWindow, ClosingDuringATimedSessionAsksAndNoKeepsEverything)
{
    StoreRect(100, 50, 500, 650, 0);
    Open();
    Race().SetFlagState(FlagState::Green);
    window->setGeometry(30, 40, 700, 500);
    // Answers the first close alone; the second close below is asked again and goes through.
    m_boxes.Answer(IDNO);
    window->close();
    EXPECT_EQ(m_boxes.Texts().back(), "Currently in race mode.  Are you sure you want to exit?");
    EXPECT_EQ(m_boxes.Boxes().back().buttons, MB_YESNO);
    EXPECT_TRUE(window->isVisible());
    // Still the stored 100 and not the new 40: the question comes before anything is saved, so a
    // No leaves the settings as they were.
    EXPECT_EQ(StoredNumber("Miscl", "WndTop"), 100);
    EXPECT_EQ(StoredText("Miscl", "TimeCorrection"), "0");
    EXPECT_EQ(Race().m_bTiming.load(), 1);
    EXPECT_NE(window->TimingPage(), nullptr);

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(StoredNumber("Miscl", "WndTop"), 40);
    // The pages are destroyed during the close, so code that runs after it must not use
    // TimingPage() without a check.
    EXPECT_EQ(window->TimingPage(), nullptr);
}

TEST_F(MainWindow, TheRecoveryQuestionIsNotAskedWhileTiming)
{
    Open();
    Race().SetFlagState(FlagState::Green);
    Post(WM_DECODER_HAS_DATA);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    // The question was skipped and not answered, so it stays due for a later notice.
    EXPECT_EQ(Engine().m_bRecoveryPromptPending.load(), 1);
}

TEST_F(MainWindow, OnlyTheFirstAnswerToTheRecoveryQuestionMayRecover)
{
    Open();
    m_boxes.Answer(IDNO);
    Post(WM_DECODER_HAS_DATA);
    EXPECT_EQ(m_boxes.Texts().back(), "VKT Currently Contains Data.  Attempt to Recover Data?");
    EXPECT_EQ(m_boxes.Boxes().back().buttons, MB_YESNO);
    // A No uses up the one chance to recover just as a Yes would.
    EXPECT_EQ(Engine().m_bRecoveryPromptPending.load(), 0);

    m_boxes.Answer(IDYES);
    Post(WM_DECODER_HAS_DATA);
    // The start-up box and two questions: the second question does appear, but its Yes starts no
    // recovery.
    EXPECT_EQ(m_boxes.Texts().size(), 3u);
    EXPECT_EQ(Race().m_bTiming.load(), 0);
    EXPECT_EQ(Engine().m_bRecovering.load(), 0);
    EXPECT_EQ(window->Tabs()->GetCurSel(), 0);
}

TEST_F(MainWindow, AYesRecoversTheSessionOnTheTimingPage)
{
    Open();
    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        TxAssignment saved;
        saved.m_txId = 1234;
        saved.m_carNo = "7";
        race.m_savedAssignments.push_back(saved);
        race.m_assignments.push_back(saved);
        race.m_strSavedClass = "Juniors";
    }
    // A session that was cut short, as the recovery file kept it.
    race.SetFlagState(FlagState::Green);
    // The crossings lie at 70, 130 and 190 s, a first crossing and two laps of 60 s.
    for (std::uint32_t seq = 1; seq <= 3; ++seq)
        Engine().TakeCrossing(DemoCrossing(1234, 10.0 + 60.0 * seq, seq));
    // Written with capitals in its name, while the program's own file is recovery.csv, so the
    // recovery has to search without regard to letter case.
    ASSERT_EQ(window->TimingPage()->ResultsFiles().WriteRecoveryFileTo(g_WorkingDir + "/Recovery.CSV"), 0);
    // Clears the crossings and stops the session, so that the three found after the recovery can
    // come from the file alone.
    race.Reset();
    race.SetFlagState(FlagState::Stopped);
    {
        std::lock_guard lock(race.Mutex());
        // The saved assignments stay in place while the active ones go, so finding 1234 again
        // shows that the recovery brought it back.
        race.m_assignments.clear();
    }

    const auto before = m_boxes.Texts().size();
    m_boxes.Answer(IDYES);
    Post(WM_DECODER_HAS_DATA);
    // Only the question: the file under the data root was found whatever its letter case.
    EXPECT_EQ(m_boxes.Texts().size(), before + 1);
    EXPECT_EQ(window->TimingPage()->ResultsFiles().m_strResultsPath, g_WorkingDir + "/Recovery.CSV");
    EXPECT_EQ(Engine().m_bRecoveryPromptPending.load(), 0);
    // Tab 2 is the Timing page; the recovery switches to it from the Setup page.
    EXPECT_EQ(window->Tabs()->GetCurSel(), 2);
    EXPECT_EQ(race.m_bTiming.load(), 1);
    EXPECT_EQ(Engine().m_bRecovering.load(), 1);
    EXPECT_EQ(window->TimingPage()->TimerInterval(kTimerFtpFeed), 5000);
    {
        std::lock_guard lock(race.Mutex());
        EXPECT_EQ(race.m_crossings.size(), 3u);
        RacerRecord racer;
        EXPECT_EQ(race.m_racers.FindRacer(racer, 1234), 1);
        EXPECT_EQ(racer.m_carNo, "7");
        TxAssignment found;
        EXPECT_EQ(race.FindAssignment(1234, found), 1);
        race.m_savedAssignments.clear();
        race.m_assignments.clear();
    }

    // Timing runs now: a second report of stored crossings asks nothing.
    Post(WM_DECODER_HAS_DATA);
    EXPECT_EQ(m_boxes.Texts().size(), before + 1);
}

TEST_F(MainWindow, TheRecoveryFileIsKeptCurrentWhileASessionIsTimed)
{
    Open();
    Race().SetFlagState(FlagState::Green);
    // A ZARN crossing as the decoder link hands it over: sequence 1 at 10 s.
    Link().HandOffTimedCrossing({1, 1234, 100, 10, (100u << 24) | (1u << 20), 0, 0});
    const auto start = std::chrono::steady_clock::now();
    while (!FileExists(g_WorkingDir + "/recovery.csv") &&
           std::chrono::steady_clock::now() - start < kPatience) {
        // The window runs its timers and posted work from Pump() alone, so the loop has to
        // alternate between sleeping and pumping or the file might never be written.
        std::this_thread::sleep_for(20ms);
        Pump();
    }
    EXPECT_TRUE(FileExists(g_WorkingDir + "/recovery.csv"));
    // Puts the global sequence back, because the crossing above was number 1 and a later test
    // would otherwise start from it.
    g_DecoderSeq = 0;
    Link().StopTiming();
}

TEST_F(MainWindow, LostLinksAndPortsAreToldWithTheirTexts)
{
    Open();
    // Three different values other than 0, so that each of them being 0 at the end shows a real
    // reset.
    Engine().m_interfaceSerial = 5;
    Engine().m_decoderSerial = 6;
    Engine().m_daisySerial = 7;
    // The parameter picks the text: 1 reports a lost connection, 0 a serial port error.
    Post(WM_DECODER_LINK_LOST, 1);
    Post(WM_DECODER_LINK_LOST, 0);
    Post(WM_DECODER_NOT_FOUND);

    auto *scoreboard = window->SetupPage()->findChild<QCheckBox *>("id1103");
    ASSERT_NE(scoreboard, nullptr);
    scoreboard->setChecked(true);
    // Stored by hand after the box was ticked. Losing the port unticks the box but must leave this
    // 1 alone, so the operator's choice survives.
    WriteSettingDword(kSettingsRoot, "Miscl", "SignOn", 1);
    Post(WM_SIGN_PORT_LOST);

    const auto boxes = m_boxes.Boxes();
    // The start-up box and one for each of the four notices.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[1].text, "Connection to Decoder Lost!");
    EXPECT_EQ(boxes[1].icon, MB_ICONWARNING);
    EXPECT_EQ(boxes[2].text, "Serial Port Error! Connection to Decoder Lost!");
    EXPECT_EQ(boxes[2].icon, MB_ICONWARNING);
    EXPECT_EQ(boxes[3].text, "Can't Find VKT - Check Power. Check and Select Port");
    EXPECT_EQ(boxes[3].buttons, MB_OK);
    EXPECT_EQ(boxes[4].text, "Serial Port Error! Connection to Scoreboard Lost!");
    EXPECT_EQ(boxes[4].icon, MB_ICONWARNING);
    EXPECT_EQ(Engine().m_interfaceSerial.load(), 0);
    EXPECT_EQ(Engine().m_decoderSerial.load(), 0);
    EXPECT_EQ(Engine().m_daisySerial.load(), 0);
    EXPECT_FALSE(scoreboard->isChecked());
    EXPECT_EQ(StoredNumber("Miscl", "SignOn"), 1);
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    Open();
    QAction *exit = window->findChild<QAction *>("id32771");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), "E&xit");
    exit->trigger();
    Pump();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, ShutsDownWithTheDemoRunningAndClientsThatStoppedReading)
{
    const int rmonitorPort = FreeTcpPort();
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
    WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
    // Port 0 lets the system choose a free port, which is read back through GetPort(). The
    // RMonitor port is picked beforehand, because the client below uses that number directly.
    WriteSettingDword(kSettingsRoot, "Network", "Port", 0);
    WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
    WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(rmonitorPort));
    Open();
    ASSERT_TRUE(Link().IsReaderRunning());
    ASSERT_TRUE(window->Viewers().IsRunning());
    ASSERT_TRUE(window->TimingPage()->RMonitorFeed().IsListening());

    ViewerClient viewer;
    ASSERT_TRUE(viewer.Connect(window->Viewers().GetPort(), 4096));
    RMonitorClient rmonitor;
    ASSERT_TRUE(rmonitor.Connect(rmonitorPort, 4096));
    // A client counts as joined once the server has taken it in, which may be after Connect()
    // returned, so both counts are awaited before the session starts.
    const auto joining = std::chrono::steady_clock::now() + kPatience;
    while ((window->Viewers().GetUserCount() == 0 || window->TimingPage()->RMonitorFeed().ClientCount() == 0) &&
           std::chrono::steady_clock::now() < joining) {
        std::this_thread::sleep_for(10ms);
        Pump();
    }
    ASSERT_EQ(window->Viewers().GetUserCount(), 1);
    ASSERT_EQ(window->TimingPage()->RMonitorFeed().ClientCount(), 1);

    // Every crossing of the pre-start goes to the window, which is not handling its events:
    // the reader waits in its send of the first one.
    CRaceData &race = Race();
    race.SetFlagState(FlagState::PreStart);
    // This loop leaves out Pump() on purpose: handling events here would release the reader that
    // the test wants to keep waiting.
    const auto waitStart = std::chrono::steady_clock::now();
    for (;;) {
        {
            // The lock is held for the look at the list and released before the sleep, as the
            // reader needs it to add its crossing.
            std::lock_guard lock(race.Mutex());
            if (!race.m_crossings.empty())
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now() - waitStart, kPatience);
        std::this_thread::sleep_for(10ms);
    }
    // The crossing is in the list slightly before the reader reaches its send, so it gets a moment
    // to arrive there.
    std::this_thread::sleep_for(100ms);

    // Neither the reader waiting in its send nor the clients that stopped reading hold the close.
    const auto closing = std::chrono::steady_clock::now();
    window->close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, kPatience);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(Link().IsReaderRunning());
    EXPECT_FALSE(window->Viewers().IsRunning());
    // A pre-start already counts as race mode, so the close asks its question and then goes on by
    // the recorder's own answer.
    EXPECT_EQ(m_boxes.Texts().back(), "Currently in race mode.  Are you sure you want to exit?");
    EXPECT_EQ(race.m_bTiming.load(), 0);
    // Bytes sent before the close may still be waiting, and TCP reports the end after them, so
    // they are read away first.
    viewer.ReadUntilClosed(kPatience);
    EXPECT_TRUE(viewer.IsClosedByServer());
    EXPECT_TRUE(rmonitor.WaitClosed(kPatience));
}
