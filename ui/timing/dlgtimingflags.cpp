// The eight flag buttons: each sets the flag-state bytes that the decoder's crossings are scored
// under, and sends the flag to the scoreboard, the viewers and the RMonitor clients, in that
// order.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "grid/gridtypes.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "links/viewermessages.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/assign/dlgassign.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/core/flaglogedits.h"
#include "widgets/styledlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Time the scoreboard is given to show a new flag before anything else is sent to it.
constexpr auto kSignFlagPause = std::chrono::milliseconds(250);

using SignFlag = void (CSignWriter::*)();

// Sign: a blank board, then the flag.
void ShowSignFlag(SignFlag flag)
{
    // The race-data mutex is held over both sends, so a sender that also takes it cannot get in
    // between the blank board and the flag.
    CSignWriter &sign = TheSignWriter();
    std::lock_guard lock(TheRaceData().Mutex());
    sign.ClearBoard();
    (sign.*flag)();
}

bool AnyCautionFlag(const CRaceData &race)
{
    return race.m_bCaution || race.m_bCautionScore || race.m_bRedFlag;
}

// All three bytes are written at each change, so a caller passing a single 1 replaces the flag
// shown before: going from (1, 0, 0) to (0, 0, 1) needs no clearing in between.
void SetCautionFlags(CRaceData &race, int caution, int cautionScore, int redFlag)
{
    race.m_bCaution = caution;
    race.m_bCautionScore = cautionScore;
    race.m_bRedFlag = redFlag;
}

void ClearCautionFlags(CRaceData &race)
{
    SetCautionFlags(race, 0, 0, 0);
}

// The working assignments and the class name from the Assign page's list, and the racers'
// names from them.
void RestoreAssignments(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    race.RestoreAssignments();
    race.RefreshRacerNames();
}

void StampRaceDate(CRaceData &race)
{
    // ReadSessionNames copies the date under this same mutex when a printout is made.
    std::lock_guard lock(race.Mutex());
    race.m_raceDate = RaceDateTime::Now();
}

} // namespace

// Starts a new session in its pre-start. While timing runs it only takes back a caution or red
// flag shown during the pre-start, and otherwise does nothing.
void CDlgTiming::OnPreStart()
{
    CRaceData &race = TheRaceData();
    if (race.m_bTiming) {
        // Back to the pre-start after a flag shown during it.
        if (!AnyCautionFlag(race) || !race.m_bPreStart)
            return;
        // m_bPreStart stays 1, so the next Start still takes the pre-start branch of OnStart and
        // stamps the date and the start time.
        ClearCautionFlags(race);
        AnnounceGreen();
        return;
    }

    EnableFlagButtons({.preStart = 0, .start = 1, .caution = 0, .cautionScore = 0, .redFlag = 0,
                       .finish = 1, .stop = 1, .lineup = 0, .refreshNetwork = 1});
    EnableResultsTab(false);
    race.m_bFinish = 0;
    ClearResultsNames();
    ForgetSingleRacer();
    // The flag bytes must be complete before StartNewSession, which starts the decoder's timing:
    // the first crossing may be scored under them at once.
    race.m_bPreStart = 1;
    ClearCautionFlags(race);
    StartNewSession();
    ShowSignFlag(&CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    AnnounceNewSession();
}

// Without timing, Start opens a new session directly under green. With timing running it restarts
// a finished session, ends the pre-start, or ends a caution or red flag; these cases share the
// code at the end.
void CDlgTiming::OnStart()
{
    CRaceData &race = TheRaceData();
    EnableFlagButtons({.preStart = 0, .start = 0, .caution = 1, .cautionScore = 1, .redFlag = 1,
                       .finish = 1, .stop = 1, .lineup = 0, .refreshNetwork = 1});
    TheRaceEngine().m_bRecoveryPromptPending = 0;
    EnableResultsTab(false);

    if (!race.m_bTiming) {
        race.m_bFinish = 0;
        // Only a session begun here takes the time limit from the option; a restart after the
        // finish and a continued session set it to 0.
        race.m_raceDuration = g_SessionDuration.load();
        ForgetSingleRacer();
        StampRaceDate(race);
        race.m_bPreStart = 0;
        ClearCautionFlags(race);
        ClearResultsNames();
        StartNewSession();
        ShowSignFlag(&CSignWriter::SendGreenFlag);
        {
            std::lock_guard lock(race.Mutex());
            TheSignWriter().SendCounters();
        }
        SendSignDisplayMode();
        AnnounceNewSession();
        return;
    }

    // This branch does not return: a restarted session goes on to the steps below, which also
    // clear a flag still shown.
    if (race.m_bFinish) {
        // A restart after the finish: the finish marker goes, and with it what it deleted.
        race.m_raceDuration = 0.0f;
        // OnStop keeps a finish time that is not 0, so the old one has to go for the next stop to
        // record its own.
        race.m_finishTime = 0.0;
        RemoveNewestFinishMarker(race, true);
        race.Rescore(false);
        race.m_bFinish = 0;
    }
    ResetRacersForGreen(race);
    // The pre-start is tested before the flags, so a Start pressed under a yellow shown during the
    // pre-start still counts as the green start and sets m_startTime. With 95 elapsed then and 695
    // at the stop, the printed duration is 600.
    if (race.m_bPreStart) {
        StampRaceDate(race);
        race.m_bPreStart = 0;
        ClearCautionFlags(race);
        // The green start, from which the green clock and the time limit run.
        race.m_startTime = race.m_elapsed.load();
        AnnounceGreen();
    } else if (AnyCautionFlag(race)) {
        ClearCautionFlags(race);
        AnnounceGreen();
    }
    OnPassingsChanged();
}

// Flags the caution whose laps may be deleted automatically. A second press returns early, so the
// racers are not marked again and no lap is tagged twice by it.
void CDlgTiming::OnCaution()
{
    CRaceData &race = TheRaceData();
    if (race.m_bCaution)
        return;
    SetCautionFlags(race, 1, 0, 0);
    EnableFlagButtons({.start = 1, .caution = 0, .cautionScore = 1});
    MarkRacersReachedYellow(race);
    AutoDeleteCautionLaps();
    ShowSignFlag(&CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    // The wait comes before AnnounceCautionPeriod, which updates the scoreboard again. The calling
    // thread sleeps here, and this method holds no race-data lock meanwhile.
    PauseForSign();
    AnnounceCautionPeriod(ViewerRaceCaution);
}

// Differs from OnCaution in marking the racers by the leader's lap and deleting no laps. The
// viewers are sent the same caution state for both.
void CDlgTiming::OnCautionScore()
{
    CRaceData &race = TheRaceData();
    if (race.m_bCautionScore)
        return;
    SetCautionFlags(race, 0, 1, 0);
    EnableFlagButtons({.start = 1, .caution = 1, .cautionScore = 0});
    MarkRacersCrossedSinceLeaderLap(race);
    ShowSignFlag(&CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    PauseForSign();
    AnnounceCautionPeriod(ViewerRaceCaution);
}

// Both caution buttons go off with the red flag, while Start stays on to return to green. Laps are
// deleted under an option of their own, separate from the caution's.
void CDlgTiming::OnRedFlag()
{
    CRaceData &race = TheRaceData();
    if (race.m_bRedFlag)
        return;
    SetCautionFlags(race, 0, 0, 1);
    EnableFlagButtons({.start = 1, .caution = 0, .cautionScore = 0, .redFlag = 0});
    AutoDeleteRedFlagLaps();
    ShowSignFlag(&CSignWriter::SendRedFlag);
    SendSignDisplayMode();
    CSignWriter &sign = TheSignWriter();
    // Sign types 3 and 4 are sent the finish flag on top of the red one; OnStop treats the same
    // two types apart and sends them a flag reset.
    if (sign.m_signType == 3 || sign.m_signType == 4)
        sign.SendFinishFlag();
    PauseForSign();
    AnnounceCautionPeriod(ViewerRaceRedFlag);
}

// The common end of the three caution and red flag buttons. The caller must have set the flag
// bytes, finished any rescoring and shown the flag on the sign first, since the lists and messages
// sent here describe the race as it then stands.
void CDlgTiming::AnnounceCautionPeriod(int viewerState)
{
    CRaceData &race = TheRaceData();
    SendViewerRaceState(viewerState);
    if (CDlgMain *main = MainWindow())
        main->SendRunningOrder(1, 0);
    UpdateClockDisplay();
    SendRMonitorQualInfoAll(0);
    SendRMonitorRaceInfoAll(0);
    m_btnLineup->setEnabled(true);
    race.m_bSignRefreshed = 0;
    UpdateScoreboardOnce();
    UpdateLapsToGo();
    race.BuildDisplayList(race.m_bQualify ? 1 : 0);
    WriteLiveRaceData(0);
    ShowLineupWindow(true);
    RedrawPage();
}

// Marks the finish but leaves the decoder and the session timer running; OnStop ends those. Start
// stays enabled, and pressing it takes the marker away again. A second Finish is ignored, so no
// second marker is put.
void CDlgTiming::OnFinish()
{
    CRaceData &race = TheRaceData();
    if (race.m_bFinish)
        return;
    EnableFlagButtons({.preStart = 0, .start = 1, .caution = 0, .cautionScore = 0, .redFlag = 0,
                       .finish = 0, .stop = 1, .lineup = 0});
    EnableResultsTab(true);
    PutFinishMarker(race);
    race.m_bFinish = 1;
    race.m_bWhiteShown = 0;
    race.m_b2ToGoShown = 0;
    race.BuildDisplayList(race.m_bQualify ? 1 : 0);
    WriteLiveRaceData(0);
    m_pAllPane->Refill();
}

// Ends timing first, then tells the sign and the viewers, and then saves the results, so what is
// saved is the stopped session.
void CDlgTiming::OnStop()
{
    CRaceData &race = TheRaceData();
    EnableFlagButtons({.preStart = 1, .start = 1, .caution = 0, .cautionScore = 0, .redFlag = 0,
                       .finish = 0, .stop = 0, .continueButton = 1, .lineup = 0,
                       .refreshNetwork = 0});
    EnableResultsTab(true);
    TheDecoderLink().StopTiming();
    KillTimer(kTimerSession);
    // A finish time already set is kept; only a session stopped without one takes the elapsed time
    // of the stop.
    if (race.m_finishTime == 0.0)
        race.m_finishTime = race.m_elapsed.load();
    m_lblTimeRemaining->SetBkColor(GetSystemColor(SystemColor::ButtonFace));

    CSignWriter &sign = TheSignWriter();
    {
        // One lock covers the flag and the refresh, so they reach the sign together.
        std::lock_guard lock(race.Mutex());
        if (sign.m_signType == 3 || sign.m_signType == 4)
            sign.SendFlagReset();
        else
            sign.SendYellowFlag();
        sign.RefreshBoard();
    }
    SendViewerRaceState(ViewerRaceStopped);
    race.BuildDisplayList(race.m_bQualify ? 1 : 0);
    WriteLiveRaceData(0);
    UpdateFtpControls();
    // The FTP feed uploads the final race data once more.
    m_bFtpUploadPending = 1;

    m_resultsCommands.SaveAtStop();

    {
        // The official list is emptied only after SaveAtStop has run, and the lock is let go
        // before the results pane is set up again.
        std::lock_guard lock(race.Mutex());
        race.m_officialList.RemoveAll();
    }
    m_pResultsPane->SetupGrid();
    {
        std::lock_guard lock(race.Mutex());
        if (race.m_bQualify)
            SaveQualifyGridWidths();
        else
            SavePlaceGridWidths();
    }
    // The recovery file is written whole at every tick of the session: nothing stays open.
}

// Resumes the stopped session instead of opening a new one: StartNewSession is not called, the
// crossings are rescored, and the decoder is started with true where a new session passes false.
void CDlgTiming::OnContinue()
{
    CRaceData &race = TheRaceData();
    if (race.m_bTiming)
        return;
    EnableFlagButtons({.preStart = 0, .start = 0, .caution = 1, .cautionScore = 1, .redFlag = 1,
                       .finish = 1, .stop = 1, .lineup = 0, .refreshNetwork = 1});
    EnableResultsTab(false);
    race.m_bFinish = 0;
    ForgetSingleRacer();
    StampRaceDate(race);
    ClearResultsNames();
    race.m_bPreStart = 0;
    ClearCautionFlags(race);
    RestoreAssignments(race);
    // A continued session has no time limit.
    race.m_raceDuration = 0.0f;
    // Left at its old value, this would make the next OnStop keep the earlier finish time.
    race.m_finishTime = 0.0;
    // The false differs from the true a restart passes: here the laps the marker deleted are not
    // brought back with its removal.
    RemoveNewestFinishMarker(race, false);
    race.Rescore(false);
    OnPassingsChanged();
    // Timing starts last, once the assignments, the flag bytes and the rescored standings are in
    // place for new crossings.
    TheDecoderLink().StartTiming(true);
}

// With the option off the tagging does not run at all, and when it tags nothing the rescore and
// the refill are spared.
void CDlgTiming::AutoDeleteCautionLaps()
{
    CRaceData &race = TheRaceData();
    if (!race.m_bAutoCaution || !TagCautionLaps(race))
        return;
    race.Rescore(false);
    m_pAllPane->Refill();
}

void CDlgTiming::AutoDeleteRedFlagLaps()
{
    CRaceData &race = TheRaceData();
    if (!race.m_bAutoDeleteRestart || !TagRedFlagLaps(race))
        return;
    race.Rescore(false);
    m_pAllPane->Refill();
}

// The caller sets the flag bytes and clears the finish first. The assignments are restored before
// timing starts, so that the first crossings already find their racers.
void CDlgTiming::StartNewSession()
{
    CRaceData &race = TheRaceData();
    RestoreAssignments(race);
    TheDecoderLink().StartTiming(false);
    SendRMonitorSessionStart();
    UpdateClockDisplay();
    SaveGridsAndSetUp();
    ShowLapsForNewSession();
}

void CDlgTiming::AnnounceNewSession()
{
    SetMainTitle(QStringLiteral("Tavrick"));
    SendViewerNewSession();
    // Follows StartNewSession in both callers, so the timer's first tick finds the decoder already
    // started. It asks for a tick every 100 ms.
    SetTimer(kTimerSession, 100);
    UpdateFtpControls();
    // Drops a final upload that OnStop asked for and that has not yet gone out.
    m_bFtpUploadPending = 0;
    ShowTransponderCheck(true);
}

// Sends the green flag but leaves the flag bytes alone: callers clear them first. The board's
// display mode follows the session's kind here, not the mode kept in the sign as for the other
// flags.
void CDlgTiming::AnnounceGreen()
{
    ShowSignFlag(&CSignWriter::SendGreenFlag);
    SendSignDisplayModeBySession();
    SendViewerRaceState(ViewerRaceGreen);
}

void CDlgTiming::ForgetSingleRacer()
{
    // 0 means no racer, and it must be set before the refill, which then empties the pane.
    m_pSinglePane->m_selectedTx = 0;
    m_pSinglePane->FillRacerCrossings();
}

// Forgets the last session's results file, so that the new session is not exported under its name:
// OnExportXml offers a title cut from m_strResultsFile.
void CDlgTiming::ClearResultsNames()
{
    m_resultsCommands.m_strResultsFile.clear();
    m_resultsFiles.m_strResultsPath.clear();
    m_editTitle->clear();
    std::string savedClass;
    {
        // The name is copied under the lock and shown after it, so the label's redraw does not
        // hold up the race data.
        CRaceData &race = TheRaceData();
        std::lock_guard lock(race.Mutex());
        savedClass = race.m_strSavedClass;
    }
    m_lblSessionName->SetText(QString::fromLatin1(savedClass));
}

// The widths are saved before the grids are set up again, because the setup would otherwise lose
// what the operator had dragged.
void CDlgTiming::SaveGridsAndSetUp()
{
    if (TheRaceData().m_bQualify)
        SaveQualifyGridWidths();
    else
        SavePlaceGridWidths();
    m_pAllPane->SaveColumnWidths();
    m_pSinglePane->SaveColumnWidths();
    m_pResultsPane->SaveColumnWidths();
    SetupPlaceGrid();
    m_pAllPane->SetupGrid(true);
    m_pSinglePane->SetupGrid();
}

void CDlgTiming::ShowLapsForNewSession()
{
    const std::uint32_t laps = TheRaceData().m_raceLaps;
    // With the countdown on and 25 laps set the label starts at 25; with the countdown off, or no
    // lap count, it starts at 0.
    m_lblLaps->SetText(g_LapCountdown == 1 && laps > 0 ? QString::number(laps) : QStringLiteral("0"));
    m_lblLapOffset->setText(QStringLiteral("0"));
}

void CDlgTiming::SendViewerNewSession()
{
    if (CDlgMain *main = MainWindow())
        main->BroadcastViewerMessage(BuildViewerModeMessage(false));
    SendViewerRaceState(ViewerRaceNewSession);
}

// The class name is copied under the lock and the broadcast runs without it. With no main window
// nothing is sent.
void CDlgTiming::SendViewerRaceState(int state)
{
    CDlgMain *main = MainWindow();
    if (!main)
        return;
    CRaceData &race = TheRaceData();
    std::string className;
    {
        std::lock_guard lock(race.Mutex());
        className = race.m_strClass;
    }
    main->BroadcastViewerMessage(BuildRaceStateMessage(className, race.m_bQualify != 0, state));
}

void CDlgTiming::SendSignDisplayMode()
{
    CSignWriter &sign = TheSignWriter();
    // Modes other than 0, 1 and 3 send nothing and leave the board in the mode it has.
    switch (sign.m_displayMode) {
    case 0: sign.SendDisplayModeLaps(); break;
    case 1: sign.SendDisplayModeTime(); break;
    case 3: sign.SendDisplayModeBoth(); break;
    default: break;
    }
}

void CDlgTiming::SendSignDisplayModeBySession()
{
    CSignWriter &sign = TheSignWriter();
    if (TheRaceData().m_bQualify)
        sign.SendDisplayModeTime();
    else
        sign.SendDisplayModeLaps();
}

void CDlgTiming::PauseForSign()
{
    // Only a board that is there needs the time; the page does not stop for nothing.
    if (TheSignWriter().m_bPortOpen)
        std::this_thread::sleep_for(kSignFlagPause);
}

void CDlgTiming::RedrawPage()
{
    update();
    // findChildren goes down through nested widgets too, and update only queues a repaint, so many
    // calls in a row cost little.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
}
