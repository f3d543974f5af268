// The Timing page's clocks, lap countdown and timers offscreen, with no decoder connected (so
// that only the crossings of the test come in) and a type-3 scoreboard on a pseudo-terminal:
// the time-remaining display and the finish by time, the laps display with the two-to-go and
// last-lap windows and the finish by laps, the scoreboard clock of the session timer, and the
// recovery file of the one-second timer.

#include "tests/ui/livepagefixture.h"

#include "links/rmonitorserial.h"
#include "platform/files.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/patience.h"
#include "ui/assign/dlgassign.h"
#include "ui/timing/dialogs/dlglastlap.h"
#include "ui/timing/dialogs/dlgtwotogo.h"
#include "widgets/styledlabel.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

using TimingClock = LivePageFixture;

} // namespace

TEST_F(TimingClock, TimeRemainingCountsDownAndTheRaceFinishesWhenTheTimeIsUp)
{
    CRaceData &race = Race();
    Status();
    EXPECT_EQ(page->Clocks().TimeRemaining()->GetText(), "") << "no time limit";

    race.m_raceDuration = 10.0f;
    race.m_startTime = 100.0;
    race.m_elapsed = 161.0;
    Status();
    EXPECT_EQ(page->Clocks().TimeRemaining()->GetText(), "00:08:59");
    EXPECT_EQ(Face(page->Clocks().TimeRemaining()), qRgb(0, 255, 0));
    EXPECT_EQ(race.m_bFinish, 0);

    race.m_elapsed = 700.5;
    Status();
    EXPECT_EQ(page->Clocks().TimeRemaining()->GetText(), "00:00:00");
    EXPECT_EQ(Face(page->Clocks().TimeRemaining()), qRgb(255, 0, 0));
    EXPECT_EQ(race.m_bFinish, 1) << "finished at the status report after the time was up";
    EXPECT_EQ(FinishMarkers(), 1u);

    // Once the finish time is known the display stays at zero on red, and nothing finishes twice.
    race.m_finishTime = 701.0;
    race.m_elapsed = 900.0;
    Status();
    EXPECT_EQ(page->Clocks().TimeRemaining()->GetText(), "00:00:00");
    EXPECT_EQ(Face(page->Clocks().TimeRemaining()), qRgb(255, 0, 0));
    EXPECT_EQ(FinishMarkers(), 1u);
}

TEST_F(TimingClock, PreStartTimeNeverFinishesTheRace)
{
    CRaceData &race = Race();
    race.SetFlagState(FlagState::PreStart);
    race.m_raceDuration = 1.0f;
    race.m_startTime = 0.0;
    race.m_elapsed = 600.0;
    Status();
    EXPECT_EQ(page->Clocks().TimeRemaining()->GetText(), "00:00:00");
    EXPECT_EQ(race.m_bFinish, 0);
}

TEST_F(TimingClock, ATenLapRaceShowsTwoToGoAndLastLapAndFinishesAtTheDistance)
{
    CRaceData &race = Race();
    race.m_raceLaps = 10;
    SignRecords();
    // The leader laps in 30 s, the other racer in 31 s; the first crossing counts no lap.
    for (int crossing = 0; crossing <= 8; ++crossing) {
        Cross(101, 10.0 + 30.0 * crossing);
        Cross(102, 10.5 + 31.0 * crossing);
    }
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "8");
    EXPECT_TRUE(page->TwoToGoWindow()->isVisible());
    EXPECT_FALSE(page->LastLapWindow()->isVisible());
    EXPECT_EQ(race.m_b2ToGoShown, 1);

    Cross(101, 10.0 + 30.0 * 9);
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "9");
    EXPECT_TRUE(page->LastLapWindow()->isVisible());
    EXPECT_FALSE(page->TwoToGoWindow()->isVisible());
    EXPECT_EQ(race.m_bWhiteShown, 1);
    EXPECT_TRUE(Has(SignRecords(), "#S,WHITE\r"));

    Cross(102, 10.5 + 31.0 * 9);
    Cross(101, 10.0 + 30.0 * 10);
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "10");
    EXPECT_FALSE(page->LastLapWindow()->isVisible());
    EXPECT_FALSE(page->TwoToGoWindow()->isVisible());
    EXPECT_TRUE(Has(SignRecords(), "#S,FINISH\r"));
    EXPECT_EQ(race.m_bFinish, 1);
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(race.m_racers[0].m_txId, 101);
    EXPECT_EQ(race.m_racers[0].m_bFinished, 1);
    // The flag came before the leader's finishing crossing.
    ASSERT_GE(race.m_crossings.size(), 2u);
    EXPECT_EQ(race.m_crossings[race.m_crossings.size() - 2].m_txId, kFinishMarkerTx);
    EXPECT_EQ(race.m_crossings.back().m_txId, 101);
}

TEST_F(TimingClock, ALapInsertedPastTheDistanceStillFinishesTheRace)
{
    CRaceData &race = Race();
    race.m_raceLaps = 10;
    for (int crossing = 0; crossing <= 8; ++crossing)
        Cross(101, 10.0 + 30.0 * crossing);
    {
        // Three laps inserted at once take the leader from 8 past the 10.
        std::lock_guard lock(race.Mutex());
        race.m_racers[0].m_adjust = 3;
        race.m_racers[0].m_laps += 3;
    }
    page->UpdateLapsToGo();
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "11");
    EXPECT_EQ(race.m_bFinish, 1);
    EXPECT_EQ(FinishMarkers(), 1u);
}

TEST_F(TimingClock, TheCountdownShowsLapsToGoAndLapsTakenAwayAnnounceAgain)
{
    CRaceData &race = Race();
    race.m_raceLaps = 10;
    g_LapCountdown = 1;
    for (int crossing = 0; crossing <= 9; ++crossing)
        Cross(101, 10.0 + 30.0 * crossing);
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "1");
    EXPECT_TRUE(page->LastLapWindow()->isVisible());
    page->LastLapWindow()->m_btnOK->click();

    // An edit takes two laps away, below both announcement points, then they come again.
    {
        std::lock_guard lock(race.Mutex());
        race.m_racers[0].m_adjust = -3;
        race.m_racers[0].m_laps -= 3;
    }
    page->UpdateLapsToGo();
    EXPECT_EQ(page->Clocks().Laps()->GetText(), "4");
    Cross(101, 10.0 + 30.0 * 10);
    Cross(101, 10.0 + 30.0 * 11);
    EXPECT_TRUE(page->TwoToGoWindow()->isVisible());
    Cross(101, 10.0 + 30.0 * 12);
    EXPECT_TRUE(page->LastLapWindow()->isVisible());
}

TEST_F(TimingClock, ARaceWithoutALapCountShowsNoWindowAndHeartbeats9999LapsToGo)
{
    for (int crossing = 0; crossing <= 12; ++crossing)
        Cross(101, 10.0 + 30.0 * crossing);
    EXPECT_FALSE(page->TwoToGoWindow()->isVisible());
    EXPECT_FALSE(page->LastLapWindow()->isVisible());
    EXPECT_EQ(Race().m_bFinish, 0);

    CRMonitorSerialSender &serial = TestSession().RMonitorSerial();
    serial.ClearQueues();
    g_RMonitorSerialOn = 1;
    Status();
    g_RMonitorSerialOn = 0;
    std::vector<RMonitorRecord> heartbeats;
    for (const std::string &line : serial.FlagQueue()) {
        const RMonitorRecord record = RMonitorClient::Parse(line.substr(0, line.size() - 2));
        if (record.tag == "$F")
            heartbeats.push_back(record);
    }
    serial.ClearQueues();
    ASSERT_EQ(heartbeats.size(), 1u);
    EXPECT_EQ(heartbeats[0].Field(0), "9999");
}

TEST_F(TimingClock, TheSessionTimerShowsTheTimeLeftOnTheBoard)
{
    CRaceData &race = Race();
    g_TimeCountdown = 1;
    race.m_raceDuration = 2.0f;
    race.m_startTime = 10.0;
    race.m_elapsed = 40.0;
    page->SetTimer(kTimerSession, 100);
    SignRecords();
    // Until a tick of the timer has come and sent the countdown.
    bool countdown = false;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!countdown && std::chrono::steady_clock::now() < end) {
        PumpFor(20ms);
        for (const std::string &record : SignRecords())
            countdown = countdown || record.rfind("#C,", 0) == 0;
    }
    EXPECT_TRUE(countdown);
    page->KillTimer(kTimerSession);
}

TEST_F(TimingClock, TheRecoveryFileIsRewrittenEverySecondDuringARecoveryToo)
{
    Cross(101, 10.0);
    const std::string path = g_WorkingDir + "/recovery.csv";
    auto waitFor = [&](bool present, std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (FileExists(path) != present && std::chrono::steady_clock::now() < end)
            PumpFor(20ms);
        return FileExists(path) == present;
    };
    ASSERT_TRUE(waitFor(true, kPatience));
    std::filesystem::remove(path);
    Cross(101, 40.0);
    EXPECT_TRUE(waitFor(true, kPatience)) << "written again at a later tick";

    Engine().m_bRecovering = 1;
    std::filesystem::remove(path);
    Cross(101, 70.0);
    EXPECT_TRUE(waitFor(true, kPatience)) << "while the decoder's crossings are read back too";
}

// The flag windows belong to the session being timed: a stopped race is announced nothing when
// the next race's laps are set against its leader, and a window still up when the race stopped
// goes when the next session begins.
TEST_F(TimingClock, TheFlagWindowsComeOnlyWhileTimedAndGoAtANewSession)
{
    CRaceData &race = Race();
    for (int crossing = 0; crossing <= 8; ++crossing)
        Cross(101, 10.0 + 30.0 * crossing);
    page->ShownSession().Commands().Stop();
    Pump();
    ASSERT_EQ(race.m_bTiming, 0);

    // The next race's laps typed on the Assign page: the stopped leader's 8 laps are two short
    // of 10, then one short of 9; the decoder reports a crossing while the page is shown.
    window->Tabs()->SelectTab(1);
    Pump();
    for (const char *laps : {"10", "9"}) {
        window->AssignPage()->ParamEdit(CAssignModel::kLaps)->setText(laps);
        window->AssignPage()->OnKillFocusLaps();
        PostAppMessage(window->SessionNotices(), WM_DECODER_PASSINGS, 0, 0);
        PumpUntilPassingsShown();
        EXPECT_FALSE(page->TwoToGoWindow()->isVisible()) << laps << " laps";
        EXPECT_FALSE(page->LastLapWindow()->isVisible()) << laps << " laps";
    }
    EXPECT_EQ(race.m_b2ToGoShown, 0);
    EXPECT_EQ(race.m_bWhiteShown, 0);

    // That race of 9 laps, timed: two to go comes at 7 laps; the next session's START takes
    // it away.
    window->Tabs()->SelectTab(2);
    Pump();
    Key(Qt::Key_F2);
    ASSERT_EQ(race.m_bTiming, 1);
    for (int crossing = 0; crossing <= 7; ++crossing)
        Cross(101, 500.0 + 30.0 * crossing);
    ASSERT_TRUE(page->TwoToGoWindow()->isVisible());
    Key(Qt::Key_F2);
    Key(Qt::Key_F7);
    Key(Qt::Key_F2);
    Pump();
    EXPECT_FALSE(page->TwoToGoWindow()->isVisible());
    EXPECT_FALSE(page->LastLapWindow()->isVisible());
}

// Once the race is stopped or the flag is out no lap is to go: STOP and FINISH pressed while
// either window is up take it away, in the race view and in Qualify View, and it stays away
// through a resize of the page and the crossings after the flag.
TEST_F(TimingClock, StopAndFinishTakeTheFlagWindowsAway)
{
    CRaceData &race = Race();
    race.m_bAutoFinish = 0;
    const struct
    {
        const char *what;
        int laps; // the leader's, in a race of 10
        Qt::Key key;
        bool qualify;
    } cases[] = {
        {"two to go, STOP", 8, Qt::Key_F7, false}, {"last lap, STOP", 9, Qt::Key_F7, false},
        {"two to go, FINISH", 8, Qt::Key_F6, false}, {"last lap, FINISH", 9, Qt::Key_F6, false},
        {"last lap, STOP in Qualify View", 9, Qt::Key_F7, true},
    };
    double time = 10.0;
    for (const auto &step : cases) {
        if (race.m_bQualify != (step.qualify ? 1 : 0))
            QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
        Key(Qt::Key_F2);
        ASSERT_EQ(race.m_bTiming, 1) << step.what;
        race.m_raceLaps = 10;
        for (int crossing = 0; crossing <= step.laps; ++crossing, time += 30.0)
            Cross(101, time);
        QWidget *shown = step.laps == 8 ? static_cast<QWidget *>(page->TwoToGoWindow())
                                        : static_cast<QWidget *>(page->LastLapWindow());
        ASSERT_TRUE(shown->isVisible()) << step.what;
        Key(step.key);
        Cross(101, time += 30.0);
        page->resize(page->width() - 40, page->height());
        Pump();
        EXPECT_FALSE(page->TwoToGoWindow()->isVisible()) << step.what;
        EXPECT_FALSE(page->LastLapWindow()->isVisible()) << step.what;
        Key(Qt::Key_F7);
    }
}

// A practice in Qualify View without a lap count, then a list of 30 laps chosen on the Assign
// page while it is timed, the scoreboard's two-to-go window on: the windows follow the leader's
// laps, with the last-lap window and the automatic finish off as on. Two to go comes at 28 and
// goes at 29, the last lap (when its window is on) comes at 29 and goes at 30, and from there
// to 49 laps none is up.
TEST_F(TimingClock, TheFlagWindowsGoOnceTheLeaderIsPastTheirLaps)
{
    CRaceData &race = Race();
    race.m_bAutoFinish = 0;
    QTest::mouseClick(page->Clocks().QualifyView(), Qt::LeftButton);
    ASSERT_EQ(race.m_bQualify, 1);
    MakeFolder(g_WorkingDir + "/Assign");
    WriteFileAtomically(g_WorkingDir + "/Assign/HEAT.CSV", "101,1,Lee,Ann,,,\r\n102,2,Roe,Bo,,,\r\n");
    WriteFileAtomically(g_WorkingDir + "/Assign/HEAT.DAT", "Laps,30\r\nLength,1.000\r\n");
    // The windows up, at the leader's laps (the first crossing counts no lap).
    const auto shown = [this](int laps) {
        return std::string(page->TwoToGoWindow()->isVisible() ? "two to go" : "") +
               (page->LastLapWindow()->isVisible() ? "last lap" : "") + " at " + std::to_string(laps);
    };
    double time = 10.0;
    int crossing = 0;
    for (const bool lastLapWindow : {false, true}) {
        race.m_bLastLap = lastLapWindow ? 1 : 0;
        for (; crossing <= 27; ++crossing, time += 30.0)
            Cross(101, time);
        window->Tabs()->SelectTab(1);
        Pump();
        ASSERT_TRUE(window->AssignPage()->ChooseList("HEAT"));
        PumpUntilPassingsShown();
        window->Tabs()->SelectTab(2);
        Pump();
        ASSERT_EQ(race.m_raceLaps, 30u);
        for (; crossing <= 50; ++crossing, time += 30.0) {
            Cross(101, time);
            const int laps = crossing;
            const std::string expected = laps == 28 ? "two to go" : laps == 29 && lastLapWindow ? "last lap" : "";
            EXPECT_EQ(shown(laps), expected + " at " + std::to_string(laps)) << "last-lap window " << lastLapWindow;
        }
        // The next session, in which the list's laps are counted from the start.
        Key(Qt::Key_F7);
        Key(Qt::Key_F2);
        Pump();
        {
            std::lock_guard lock(race.Mutex());
            race.m_raceLaps = 0;
        }
        crossing = 0;
    }
}
