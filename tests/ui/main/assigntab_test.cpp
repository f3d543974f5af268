// The Assign page in the main window: its tab lists the lists when shown and saves the current
// list when left, and a list taken over while a session is timed reaches the Timing page's
// outputs through the window.

#include "ui/main/dlgmain.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/files.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/ui/uifixture.h"
#include "ui/assign/dlgassign.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class AssignTab : public UiFixture
{
protected:
    AssignTab()
    {
        DriveTheSessionOf(window);
        NoSerialPorts();
        MakeFolder(g_WorkingDir + "/Assign");
        WriteFileBytes(g_WorkingDir + "/Assign/HEAT.CSV", "11,7,Lee,Ann,,,\r\n12,8,Roe,Bo,,,\r\n");
        WriteFileBytes(g_WorkingDir + "/Assign/HEAT.DAT", "Laps,10\r\nLength,402.500\r\nDuration,15\r\nBreakout,0.500\r\n");
    }
    ~AssignTab() override
    {
        if (window && window->isVisible())
            window->close();
        window.reset();
        g_SessionDuration = 0.0f;
    }

    void Open()
    {
        window = std::make_unique<CDlgMain>();
        window->OnInitDialog();
        Pump();
    }
    static void Pump() { QCoreApplication::processEvents(); }
    // The operator's click on a tab, which tells the pages.
    void SelectTab(int tab)
    {
        window->Tabs()->TabBar()->setCurrentIndex(tab);
        Pump();
    }
    void Choose(const char *name)
    {
        QListWidget &list = *window->AssignPage()->AssignList();
        const QList<QListWidgetItem *> found = list.findItems(QString::fromLatin1(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list.setCurrentItem(found.first());
        Pump();
    }

    std::unique_ptr<CDlgMain> window;
};

} // namespace

TEST_F(AssignTab, ListsTheListsWhenShownAndSavesTheCurrentOneWhenLeft)
{
    Open();
    CDlgAssign &page = *window->AssignPage();
    EXPECT_EQ(page.AssignList()->count(), 0) << "nothing is listed before the tab is shown";
    SelectTab(1);
    ASSERT_EQ(page.AssignList()->count(), 1);
    Choose("HEAT");
    EXPECT_EQ(page.Model().Name(), "HEAT");

    // A number of laps typed, then another tab clicked: the edit loses the focus with its page.
    QLineEdit &laps = *page.ParamEdit(CAssignModel::kLaps);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    laps.setFocus();
    Pump();
    ASSERT_TRUE(laps.hasFocus());
    laps.selectAll();
    QTest::keyClicks(&laps, "25");
    SelectTab(2);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(ReadFileBytes(g_WorkingDir + "/Assign/HEAT.DAT"),
              "Laps,25\r\nLength,402.500\r\nDuration,15\r\nBreakout,0.500\r\n");
    EXPECT_EQ(Race().m_raceLaps.load(), 25u);
}

TEST_F(AssignTab, AListTakenOverWhileTimedIsAnnouncedToRMonitorClients)
{
    const int port = FreeTcpPort();
    WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
    WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(port));
    Open();
    // The Setup page's RMonitor box turns the feed's output on.
    g_RMonitorTcpOn = 1;
    ASSERT_TRUE(window->TimingPage()->RMonitorFeed().IsListening());
    RMonitorClient client;
    ASSERT_TRUE(client.Connect(port));
    const auto joining = std::chrono::steady_clock::now() + kPatience;
    while (window->TimingPage()->RMonitorFeed().ClientCount() == 0 && std::chrono::steady_clock::now() < joining) {
        std::this_thread::sleep_for(10ms);
        Pump();
    }
    ASSERT_EQ(window->TimingPage()->RMonitorFeed().ClientCount(), 1);
    client.ReadFor(200ms); // the opening burst

    Race().SetFlagState(FlagState::Green);
    SelectTab(1);
    Choose("HEAT");
    const std::vector<RMonitorRecord> records = client.ReadUntil(
        [](const RMonitorRecord &record) { return record.tag == "$C" && record.Field(1) == "HEAT"; }, kPatience);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Field(1), "HEAT") << Tags(records);
    Race().SetFlagState(FlagState::Stopped);
}
