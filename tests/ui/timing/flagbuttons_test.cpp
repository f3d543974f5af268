// The flag buttons and their keys on the Timing page with the demo decoder: what each command
// leaves enabled, the flag-state bytes after key sequences, and the one key handler, which the
// page's floating windows share.

#include "tests/ui/timingfixture.h"

#include "ui/dialogs/dlgquickadd.h"
#include "grid/gridctrl.h"
#include "reports/ftp/ftpfeed.h"
#include "widgets/commandtable.h"
#include "ui/timing/dialogs/dlgsign.h"
#include "ui/timing/dialogs/dlgstatistics.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "tests/peers/signlinepeer.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlglineup.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/sessionbuttons.h"
#include "tests/support/modaldriver.h"
#include "widgets/colortabctrl.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <regex>
#include <vector>

namespace {

class FlagButtons : public TimingPageFixture
{
protected:
    FlagButtons() { Open(); }

    void Status()
    {
        PostAppMessage(window->SessionNotices(), WM_DECODER_STATUS, 0, 0);
        Pump();
    }

    std::size_t FinishMarkers()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        std::size_t count = 0;
        for (const CrossingRecord &crossing : race.m_crossings)
            count += crossing.m_txId == kFinishMarkerTx;
        return count;
    }
};

} // namespace

TEST_F(FlagButtons, EachCommandLeavesTheStatesPatternWhichTheStatusReportKeeps)
{
    // PRE-START START CAUTION CAUTION-SCORE RED-FLAG FINISH STOP CONTINUE LINEUP Refresh-Network
    struct Step
    {
        const char *command;
        Qt::Key key; // Qt::Key_unknown: the CONTINUE button, which has no key
        const char *buttons;
    };
    const Step steps[] = {
        {"PRE-START", Qt::Key_F1, "0100001001"},
        {"START after pre-start", Qt::Key_F2, "0011111001"},
        {"CAUTION", Qt::Key_F3, "0101111011"},
        {"CAUTION - SCORE", Qt::Key_F4, "0110111011"},
        {"RED FLAG", Qt::Key_F5, "0100011011"},
        {"START after the red flag", Qt::Key_F2, "0011111001"},
        {"FINISH", Qt::Key_F6, "0100001001"},
        {"START after the finish", Qt::Key_F2, "0011111001"},
        {"FINISH again", Qt::Key_F6, "0100001001"},
        {"STOP", Qt::Key_F7, "1100000100"},
        {"CONTINUE", Qt::Key_unknown, "0011111001"},
        {"STOP after continuing", Qt::Key_F7, "1100000100"},
        {"START of a new session", Qt::Key_F2, "0011111001"},
    };
    // In demo mode a session can be started at once, and nothing that needs a session is
    // enabled before one runs.
    EXPECT_EQ(Buttons(), "1100000100");
    Status();
    EXPECT_EQ(Buttons(), "1100000100");
    for (const Step &step : steps) {
        if (step.key == Qt::Key_unknown)
            QTest::mouseClick(page->Button(SessionCommand::Continue), Qt::LeftButton);
        else
            Key(step.key);
        EXPECT_EQ(Buttons(), step.buttons) << step.command;
        Status();
        EXPECT_EQ(Buttons(), step.buttons) << step.command << ", after a status report";
    }
}

TEST_F(FlagButtons, EveryCommandOfTheSessionHasOneButtonAndTheBandShowsThemInItsOrder)
{
    // The flag band's buttons left to right: the session's commands the page puts on it, then
    // the print buttons.
    QList<QAbstractButton *> band = page->Flags().findChildren<QAbstractButton *>();
    std::sort(band.begin(), band.end(), [](const QWidget *a, const QWidget *b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    std::vector<QString> shown;
    int left = -1;
    for (const QAbstractButton *button : band) {
        shown.push_back(button->objectName());
        const int x = button->mapTo(button->window(), QPoint()).x();
        EXPECT_GT(x, left) << "side by side";
        left = x;
    }
    std::vector<QString> expected;
    for (const SessionButton &button : kSessionButtons) {
        if (button.onFlagBand)
            expected.push_back(QStringLiteral("id%1").arg(SessionCommandId(button.command)));
    }
    expected.push_back(QStringLiteral("id%1").arg(CDlgTiming::kPrintPlaceId));
    expected.push_back(QStringLiteral("id%1").arg(CDlgTiming::kPrintAllId));
    EXPECT_EQ(shown, expected);

    Key(Qt::Key_F2);
    Key(Qt::Key_F3);
    for (const SessionCommandRow &row : kSessionCommandRows) {
        SCOPED_TRACE(row.shellName);
        // One button on the whole page, enabled as the session says, its key running it always
        // for a flag command.
        EXPECT_NE(row.run, nullptr);
        const QString name = QStringLiteral("id%1").arg(row.id);
        EXPECT_EQ(page->findChildren<QAbstractButton *>(name).size(), 1);
        EXPECT_EQ(page->Button(row.command)->isEnabled(),
                  page->ShownSession().Commands().CanRun(row.command));
        const CommandRow *command = page->Commands().Row(row.id);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->keyAlwaysRuns, row.flag);
        EXPECT_EQ(!command->key.isEmpty(), row.flag && row.command != SessionCommand::Continue);
    }
}

TEST_F(FlagButtons, WithoutDemoOrDecoderTheButtonsWaitForTheDecoderButTheKeysAct)
{
    window->close();
    window.reset();
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
    Open();
    EXPECT_EQ(Buttons().substr(0, 8), "00000000");
    // A decoder that answers but has not reported itself leaves every flag button disabled; the
    // keys still give the session the race director's flags.
    const auto disableFlags = [this] {
        for (const SessionCommandRow &row : kSessionCommandRows)
            if (row.flag)
                page->Commands().Action(row.id)->setEnabled(false);
        ASSERT_EQ(Buttons().substr(0, 8), "00000000");
    };
    Key(Qt::Key_F2);
    EXPECT_EQ(FlagBytes(), "100000") << "F2 starts a session";
    EXPECT_EQ(page->TimerInterval(kTimerSession), 100);
    disableFlags();
    Key(Qt::Key_F3);
    EXPECT_EQ(FlagBytes(), "101000") << "F3 shows the caution";
    disableFlags();
    Key(Qt::Key_F6);
    EXPECT_EQ(FlagBytes(), "101001") << "F6 finishes";
    EXPECT_EQ(FinishMarkers(), 1u);
    disableFlags();
    Key(Qt::Key_F7);
    EXPECT_EQ(Race().m_bTiming.load(), 0) << "F7 stops";
    EXPECT_EQ(page->TimerInterval(kTimerSession), -1);
    std::size_t saved = 0;
    for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
        saved += entry.path().extension() == ".csv";
    EXPECT_EQ(saved, 1u) << "with its autosave";
    EXPECT_EQ(m_choosers.Requests().size(), 1u);

    // STOP again while stopped saves the stopped race again: a second autosave, the name asked.
    const std::string stopped = FlagBytes();
    Key(Qt::Key_F7);
    EXPECT_EQ(m_choosers.Requests().size(), 2u);
    EXPECT_EQ(FlagBytes(), stopped);
    saved = 0;
    for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
        saved += entry.path().extension() == ".csv";
    EXPECT_EQ(saved, 2u);

    Engine().m_interfaceSerial = 5;
    Engine().m_decoderSerial = 6;
    Status();
    EXPECT_EQ(Buttons().substr(0, 8), "11000001") << "the buttons once the decoder has answered";
    Engine().m_interfaceSerial = 0;
    Engine().m_decoderSerial = 0;
}

TEST_F(FlagButtons, FlagBytesAfterKeySequences)
{
    struct Case
    {
        std::vector<Qt::Key> keys;
        const char *bytes; // timing, pre-start, caution, caution-score, red flag, finish
    };
    const Case cases[] = {
        {{Qt::Key_F1}, "110000"},
        {{Qt::Key_F2}, "100000"},
        {{Qt::Key_F1, Qt::Key_F2}, "100000"},
        {{Qt::Key_F2, Qt::Key_F3}, "101000"},
        {{Qt::Key_F2, Qt::Key_F4}, "100100"},
        {{Qt::Key_F2, Qt::Key_F5}, "100010"},
        {{Qt::Key_F2, Qt::Key_F3, Qt::Key_F4}, "100100"},
        {{Qt::Key_F2, Qt::Key_F4, Qt::Key_F3}, "101000"},
        {{Qt::Key_F2, Qt::Key_F3, Qt::Key_F5}, "100010"},
        {{Qt::Key_F2, Qt::Key_F5, Qt::Key_F2}, "100000"},
        {{Qt::Key_F2, Qt::Key_F3, Qt::Key_F6}, "101001"},
        {{Qt::Key_F2, Qt::Key_F6, Qt::Key_F2}, "100000"},
        {{Qt::Key_F2, Qt::Key_F7}, "000000"},
        // A key whose button is disabled does what the flag does in that state: its byte is set
        // with no session running, the caution is shown during the pre-start and over the
        // finish; FINISH and STOP leave a race that is not timed as it is.
        {{Qt::Key_F3}, "001000"},
        {{Qt::Key_F4}, "000100"},
        {{Qt::Key_F5}, "000010"},
        {{Qt::Key_F6}, "000000"},
        {{Qt::Key_F7}, "000000"},
        {{Qt::Key_F1, Qt::Key_F3}, "111000"},
        {{Qt::Key_F1, Qt::Key_F5}, "110010"},
        {{Qt::Key_F1, Qt::Key_F3, Qt::Key_F1}, "110000"},
        {{Qt::Key_F2, Qt::Key_F5, Qt::Key_F3}, "101000"},
        {{Qt::Key_F2, Qt::Key_F6, Qt::Key_F3}, "101001"},
        {{Qt::Key_F2, Qt::Key_F6, Qt::Key_F6}, "100001"},
    };
    for (const Case &c : cases) {
        std::string sequence;
        for (Qt::Key key : c.keys) {
            Key(key);
            sequence += "F" + std::to_string(key - Qt::Key_F1 + 1) + " ";
        }
        EXPECT_EQ(FlagBytes(), c.bytes) << sequence;
        if (Race().m_bTiming)
            Key(Qt::Key_F7);
        // Every sequence starts from a stopped session with no flag left over.
        CRaceData &race = Race();
        race.m_bPreStart = race.m_bCaution = race.m_bCautionScore = race.m_bRedFlag = race.m_bFinish = 0;
    }
}

TEST_F(FlagButtons, OneKeyHandlerServesThePageAndItsPanesEachKeyRunsOnce)
{
    QSignalSpy starts(page->Commands().Action(SessionCommandId(SessionCommand::Start)), &QAction::triggered);
    QSignalSpy cautions(page->Commands().Action(SessionCommandId(SessionCommand::Caution)), &QAction::triggered);
    QSignalSpy finishes(page->Commands().Action(SessionCommandId(SessionCommand::Finish)), &QAction::triggered);

    // The all-crossings pane's grid, the pane tabs, and the main window's tab bar, which hands
    // its keys to the page shown.
    Key(Qt::Key_F2, page->AllPane().Grid());
    EXPECT_EQ(starts.count(), 1);
    Key(Qt::Key_F3, page->PaneTabs().TabBar());
    EXPECT_EQ(cautions.count(), 1);
    Key(Qt::Key_F6, window->Tabs()->TabBar());
    EXPECT_EQ(finishes.count(), 1);
    EXPECT_EQ(FlagBytes(), "101001");

    // Keys on another page are not the Timing page's.
    Key(Qt::Key_F7, window->SetupPage());
    EXPECT_EQ(Race().m_bTiming.load(), 1);
}

TEST_F(FlagButtons, TheResultsTabOpensAtTheFinishAndANewSessionClosesIt)
{
    EXPECT_FALSE(page->PaneTabs().IsTabEnabled(2));
    Key(Qt::Key_F2);
    Key(Qt::Key_F6);
    EXPECT_TRUE(page->PaneTabs().IsTabEnabled(2));
    ASSERT_TRUE(page->PaneTabs().SelectTab(2));
    Key(Qt::Key_F7);
    EXPECT_TRUE(page->PaneTabs().IsTabEnabled(2));
    Key(Qt::Key_F1);
    EXPECT_FALSE(page->PaneTabs().IsTabEnabled(2));
    EXPECT_EQ(page->PaneTabs().GetCurSel(), 0) << "the All tab takes over";
}

TEST_F(FlagButtons, TheSessionTimerRunsFromANewSessionUntilStop)
{
    for (Qt::Key newSession : {Qt::Key_F1, Qt::Key_F2}) {
        Key(newSession);
        EXPECT_EQ(page->TimerInterval(kTimerSession), 100);
        Key(Qt::Key_F7);
        EXPECT_EQ(page->TimerInterval(kTimerSession), -1);
    }
}

TEST_F(FlagButtons, StopOwesTheFeedOneUploadAndANewSessionClearsIt)
{
    // The feed's timer runs from the page's start with the feed's interval.
    EXPECT_EQ(page->TimerInterval(kTimerFtpFeed), static_cast<int>(CFtpFeed::FtpTimerIntervalMs()));
    for (Qt::Key newSession : {Qt::Key_F1, Qt::Key_F2}) {
        Key(newSession);
        EXPECT_FALSE(page->FtpFeed().IsFtpUploadPending());
        Key(Qt::Key_F7);
        EXPECT_TRUE(page->FtpFeed().IsFtpUploadPending());
    }
}

TEST_F(FlagButtons, CtrlDAndF10AreThePagesToo)
{
    // Ctrl+D: the Statistics window, made once with no parent and shown again on every press.
    QTest::keyClick(page->AllPane().Grid(), Qt::Key_D, Qt::ControlModifier);
    CDlgStatistics *statistics = page->StatisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(statistics->parentWidget(), nullptr);
    statistics->hide();
    QTest::keyClick(page->Places().Grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(page->StatisticsWindow(), statistics);
    EXPECT_TRUE(statistics->isVisible());

    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings.resize(4);
    }
    // F10: Add Driver on the row after the last crossing; its racer chooser is left unchosen.
    bool chooserShown = false;
    WhenModal<CDlgQuickAdd>([&chooserShown](CDlgQuickAdd &) { chooserShown = true; });
    QTest::keyClick(page->Places().Grid(), Qt::Key_F10);
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(page->AllPane().m_selection.GetMinRow(), 5);
    EXPECT_EQ(page->AllPane().m_selection.GetMaxRow(), 5);
    {
        std::lock_guard lock(race.Mutex());
        race.m_crossings.clear();
    }
}

TEST_F(FlagButtons, StopSavesOneAutoSaveCopyThatReadsBackWithTheSessionsStandings)
{
    CRaceData &race = Race();
    {
        std::lock_guard lock(race.Mutex());
        race.m_strSavedClass = "Heat 2";
    }
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(3));
    Key(Qt::Key_F7);
    std::vector<std::pair<std::int32_t, std::uint32_t>> standings;
    {
        std::lock_guard lock(race.Mutex());
        for (const RacerRecord &racer : race.m_racers)
            standings.emplace_back(racer.m_txId, racer.m_laps);
    }

    std::vector<std::string> saved;
    for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
        saved.push_back(entry.path().filename().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0], std::regex(R"(Heat 2 \d\d-\d\d-\d\d \d{6}[AP]M\.csv)")))
        << saved[0];

    // Then the operator is offered the class name to save the session under.
    const std::vector<FileChooserRequest> asked = m_choosers.Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::SaveFile);
    EXPECT_EQ(asked[0].initialPath, g_WorkingDir + "/Results/Heat 2");
    EXPECT_EQ(asked[0].filter, "Results Files (*.csv)|*.csv||");
    EXPECT_EQ(page->ResultsCommands().m_strResultsFile, "") << "cancelled: no name of the operator's";

    race.Reset();
    page->ResultsFiles().m_strResultsPath = g_WorkingDir + "/AutoSave/" + saved[0];
    ASSERT_TRUE(page->ReadResultsFile(false));
    std::vector<std::pair<std::int32_t, std::uint32_t>> readBack;
    {
        std::lock_guard lock(race.Mutex());
        for (const RacerRecord &racer : race.m_racers)
            readBack.emplace_back(racer.m_txId, racer.m_laps);
        EXPECT_EQ(race.m_strClass, "Heat 2");
    }
    EXPECT_EQ(readBack, standings);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(FlagButtons, ANameChosenAtStopBecomesTheSessionsFile)
{
    const std::string chosen = g_WorkingDir + "/final heat.csv";
    m_choosers.Choose({chosen});
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(1));
    Key(Qt::Key_F7);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_EQ(page->ResultsCommands().m_strResultsFile, "final heat.csv");
    EXPECT_EQ(page->ResultsFiles().m_strResultsPath, chosen);
    EXPECT_EQ(page->Clocks().TitleEdit()->text(), QStringLiteral("final heat"));
    EXPECT_EQ(page->ResultsCommands().m_strSessionTitle, "final heat") << "the title edit's";
    EXPECT_EQ(window->windowTitle(), QString::fromStdString("Tavrick - " + chosen));
}

// The "Session Name" label names the session the page shows: the file in hand, else the class
// of the session in memory; a page switch keeps it, whatever list the Assign page chose since.
TEST_F(FlagButtons, TheSessionNameStaysTheSessionsThroughPageSwitchesAndARecovery)
{
    const auto shown = [this] { return page->Clocks().SessionName()->GetText().toStdString(); };
    const auto switchPages = [this] {
        for (int tab : {0, 2}) {
            QTabBar *bar = window->Tabs()->TabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            Pump();
        }
        ASSERT_EQ(window->Tabs()->GetCurSel(), 2);
    };
    const auto chooseList = [this](const char *name) {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_strSavedClass = name;
    };
    chooseList("Heat 5");
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(1));
    EXPECT_EQ(shown(), "Heat 5");
    m_choosers.Cancel();
    Key(Qt::Key_F7);
    // The stopped session brought back from its recovery file, the Assign page having the next
    // heat's list chosen meanwhile.
    chooseList("Heat 6");
    page->ResultsCommands().ReloadRecoveryFile();
    EXPECT_EQ(shown(), "Heat 5");
    switchPages();
    EXPECT_EQ(shown(), "Heat 5");

    // Saved under a name of its own, then opened again after another page was used.
    const std::string chosen = g_WorkingDir + "/race1.csv";
    m_choosers.Choose({chosen});
    page->ResultsCommands().OnSaveResultsAs();
    EXPECT_EQ(shown(), "race1");
    switchPages();
    EXPECT_EQ(shown(), "race1");
    page->ResultsCommands().OnCloseResults();
    m_choosers.Choose({chosen});
    page->ResultsCommands().OnOpenResults();
    EXPECT_EQ(shown(), "race1");
    switchPages();
    EXPECT_EQ(shown(), "race1");
}

// The line-up is the order of a restart: it goes once the race is green again (or a new session
// begins), so that its lags stop following a race run in another order; the next caution
// computes it anew.
TEST_F(FlagButtons, TheLineUpWindowGoesWhenTheRaceIsGreenAgain)
{
    const auto lineupShown = [this] { return page->LineupWindow() && page->LineupWindow()->isVisible(); };
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(3));
    for (Qt::Key flag : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5}) {
        Key(flag);
        EXPECT_TRUE(lineupShown());
        Key(Qt::Key_F2);
        EXPECT_FALSE(lineupShown()) << "green after F" << flag - Qt::Key_F1 + 1;
    }
    Key(Qt::Key_F3);
    Key(Qt::Key_F7);
    EXPECT_TRUE(lineupShown()) << "a stopped race keeps its last line-up to look at";
    QTest::mouseClick(page->Button(SessionCommand::Continue), Qt::LeftButton);
    EXPECT_FALSE(lineupShown());
    Key(Qt::Key_F3);
    Key(Qt::Key_F7);
    Key(Qt::Key_F1);
    EXPECT_FALSE(lineupShown()) << "a new session";
}

// The race director's flags reach the session from whichever of the page's floating windows has
// the focus: the line-up window that CAUTION brings up, the sign window, the statistics and
// transponder check windows, and the last-lap and two-to-go windows.
TEST_F(FlagButtons, TheFlagKeysActFromThePagesFloatingWindows)
{
    constexpr int kSignCom = 13;
    SignLinePeer sign;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignCom), sign.PortPath());
    ASSERT_NE(Sign().OpenPort(kSignCom), 0);
    page->Clocks().Scoreboard()->click();
    ASSERT_NE(page->SignWindow(), nullptr);
    QTest::keyClick(page->Places().Grid(), Qt::Key_D, Qt::ControlModifier);
    page->OnIdCheck();
    Key(Qt::Key_F2);
    Key(Qt::Key_F3);
    ASSERT_NE(page->LineupWindow(), nullptr);
    ASSERT_TRUE(page->LineupWindow()->isVisible());

    struct Case
    {
        const char *where;
        QWidget *window;
        Qt::Key key;
        const char *bytes; // timing, pre-start, caution, caution-score, red flag, finish
    };
    const Case cases[] = {
        {"line-up", page->LineupWindow(), Qt::Key_F2, "100000"},
        {"last lap", page->LastLapWindow(), Qt::Key_F5, "100010"},
        {"two to go", page->TwoToGoWindow(), Qt::Key_F2, "100000"},
        {"sign", page->SignWindow(), Qt::Key_F4, "100100"},
        {"statistics", page->StatisticsWindow(), Qt::Key_F3, "101000"},
        {"transponder check", page->TransponderCheckWindow(), Qt::Key_F2, "100000"},
    };
    for (const Case &step : cases) {
        ASSERT_NE(step.window, nullptr) << step.where;
        step.window->show();
        step.window->activateWindow();
        Pump();
        QWidget *focus = step.window->focusWidget() ? step.window->focusWidget() : step.window;
        QTest::keyClick(focus, step.key);
        Pump();
        EXPECT_EQ(FlagBytes(), step.bytes) << "F" << step.key - Qt::Key_F1 + 1 << " in the " << step.where
                                           << " window";
    }
    // F7 from the two-to-go window stops the race.
    page->TwoToGoWindow()->show();
    QTest::keyClick(page->TwoToGoWindow()->m_btnOK, Qt::Key_F7);
    EXPECT_EQ(Race().m_bTiming.load(), 0);
    Sign().ClosePort();
}
