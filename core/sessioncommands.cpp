// The eight flag commands: each sets the flag-state bytes that the decoder's crossings are
// scored under, and sends the flag to the scoreboard, the viewers and the RMonitor clients, in
// that order.

#include "core/sessioncommands.h"

#include "core/flaglogedits.h"
#include "core/resultsfilecommands.h"
#include "core/sessionview.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "links/viewermessages.h"
#include "outputs/sessionoutputs.h"

#include <utility>

namespace {

const char *const kProgramTitle = "Tavrick";

using SignFlag = void (CSignWriter::*)();

// A blank board, then the flag.
void ShowSignFlag(CSignWriter &sign, CRaceData &race, SignFlag flag)
{
    std::lock_guard lock(race.Mutex());
    sign.ClearBoard();
    (sign.*flag)();
}

bool AnyCautionFlag(const CRaceData &race)
{
    return race.m_bCaution || race.m_bCautionScore || race.m_bRedFlag;
}

// Under the race data's hold: the crossings a decoder reader takes in one pass all meet the
// flag state that stood when the pass began scoring, and a flag key applies from the next.
void SetCautionFlags(CRaceData &race, int caution, int cautionScore, int redFlag)
{
    std::lock_guard lock(race.Mutex());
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

void StampRaceDate(CRaceData &race, const RaceDateTime &now)
{
    std::lock_guard lock(race.Mutex());
    race.m_raceDate = now;
}

// The boards that show the finish and flag-reset states as flags of their own.
bool SignShowsFlagStates(const CSignWriter &sign)
{
    return sign.m_signType == 3 || sign.m_signType == 4;
}

} // namespace

SessionCommands::SessionCommands(CRaceData &race, CRaceEngine &engine, CDecoderLink &link,
                                 CSignWriter &sign, SessionOutputs &outputs, SessionView &view)
    : m_race(race), m_engine(engine), m_link(link), m_sign(sign), m_outputs(outputs), m_view(&view),
      m_clock(&RaceDateTime::Now),
      m_recoveryWrites([this] { m_files->WriteRecoveryFile(); }),
      m_recoveryRewrites([this] { m_files->RewriteRecoveryFile(); })
{
}

void SessionCommands::SetView(SessionView &view)
{
    m_view = &view;
}

void SessionCommands::SetDateClock(DateClock clock)
{
    m_clock = clock ? std::move(clock) : DateClock(&RaceDateTime::Now);
}

void SessionCommands::SetResultsFiles(CResultsFiles *files, CResultsFileCommands *commands)
{
    m_files = files;
    m_fileCommands = commands;
}

CommandStates SessionCommands::States() const
{
    const bool decoderFound = m_engine.m_interfaceSerial > 0 && m_engine.m_decoderSerial > 0;
    return SessionCommandStates(m_race, decoderFound || g_DemoMode != 0 || m_sessionStopped);
}

void SessionCommands::PreStart()
{
    if (m_race.m_bTiming) {
        // Back to the pre-start after a flag shown during it.
        if (!AnyCautionFlag(m_race) || !m_race.m_bPreStart)
            return;
        ClearCautionFlags(m_race);
        KeepRecoveryFileCurrent();
        AnnounceGreen();
        m_view->ApplyCommandStates();
        return;
    }
    if (!MayBeginNewSession())
        return;

    KeepUnsavedSession();
    m_view->EnableResultsTab(false);
    m_race.m_bFinish = 0;
    ClearResultsNames();
    m_view->ForgetSingleRacer();
    m_race.m_bPreStart = 1;
    ClearCautionFlags(m_race);
    StartNewSession();
    ShowSignFlag(m_sign, m_race, &CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    AnnounceNewSession();
    m_view->ApplyCommandStates();
}

void SessionCommands::Start()
{
    if (!m_race.m_bTiming && !MayBeginNewSession())
        return;
    m_engine.m_bRecoveryPromptPending = 0;
    m_view->EnableResultsTab(false);
    m_view->HideLineupWindow();

    if (!m_race.m_bTiming) {
        KeepUnsavedSession();
        m_race.m_bFinish = 0;
        m_race.m_raceDuration = g_SessionDuration.load();
        m_view->ForgetSingleRacer();
        StampRaceDate(m_race, m_clock());
        m_race.m_bPreStart = 0;
        ClearCautionFlags(m_race);
        ClearResultsNames();
        StartNewSession();
        ShowSignFlag(m_sign, m_race, &CSignWriter::SendGreenFlag);
        {
            std::lock_guard lock(m_race.Mutex());
            m_sign.SendCounters();
        }
        SendSignDisplayMode();
        AnnounceNewSession();
        m_view->ApplyCommandStates();
        return;
    }

    if (m_race.m_bFinish) {
        // A restart after the finish: the finish marker goes, and with it what it deleted.
        m_race.m_raceDuration = 0.0f;
        m_race.m_finishTime = 0.0;
        RemoveNewestFinishMarker(m_race);
        Rescore();
        m_race.m_bFinish = 0;
    }
    ResetRacersForGreen(m_race);
    if (m_race.m_bPreStart) {
        StampRaceDate(m_race, m_clock());
        {
            std::lock_guard lock(m_race.Mutex());
            m_race.m_bPreStart = 0;
            ClearCautionFlags(m_race);
        }
        // The green start, from which the green clock and the time limit run.
        m_race.m_startTime = m_race.m_elapsed.load();
        AnnounceGreen();
    } else if (AnyCautionFlag(m_race)) {
        ClearCautionFlags(m_race);
        AnnounceGreen();
    }
    KeepRecoveryFileCurrent();
    OnPassingsChanged();
    m_view->ApplyCommandStates();
}

void SessionCommands::Caution()
{
    if (m_race.m_bCaution)
        return;
    SetCautionFlags(m_race, 1, 0, 0);
    m_view->ApplyCommandStates();
    if (!m_race.m_bTiming)
        return;
    MarkRacersReachedYellow(m_race);
    AutoDeleteCautionLaps();
    KeepRecoveryFileCurrent();
    ShowSignFlag(m_sign, m_race, &CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    m_sign.PauseForFlag();
    AnnounceCautionPeriod(ViewerRaceCaution);
}

void SessionCommands::CautionScore()
{
    if (m_race.m_bCautionScore)
        return;
    SetCautionFlags(m_race, 0, 1, 0);
    m_view->ApplyCommandStates();
    if (!m_race.m_bTiming)
        return;
    MarkRacersCrossedSinceLeaderLap(m_race);
    KeepRecoveryFileCurrent();
    ShowSignFlag(m_sign, m_race, &CSignWriter::SendYellowFlag);
    SendSignDisplayMode();
    m_sign.PauseForFlag();
    AnnounceCautionPeriod(ViewerRaceCaution);
}

void SessionCommands::RedFlag()
{
    if (m_race.m_bRedFlag)
        return;
    SetCautionFlags(m_race, 0, 0, 1);
    m_view->ApplyCommandStates();
    if (!m_race.m_bTiming)
        return;
    AutoDeleteRedFlagLaps();
    KeepRecoveryFileCurrent();
    ShowSignFlag(m_sign, m_race, &CSignWriter::SendRedFlag);
    SendSignDisplayMode();
    if (SignShowsFlagStates(m_sign))
        m_sign.SendFinishFlag();
    m_sign.PauseForFlag();
    AnnounceCautionPeriod(ViewerRaceRedFlag);
}

void SessionCommands::AnnounceCautionPeriod(int viewerState)
{
    SendViewerRaceState(viewerState);
    SendRunningOrder();
    UpdateClockDisplay();
    SendRMonitorPlaces();
    m_race.m_bSignRefreshed = 0;
    UpdateScoreboardOnce();
    UpdateLapsToGo();
    m_race.BuildDisplayList(m_race.m_bQualify ? 1 : 0);
    m_outputs.WriteLiveRaceData();
    m_view->ShowLineupWindow(true);
    m_view->Redraw();
}

void SessionCommands::Finish()
{
    if (m_race.m_bFinish || !m_race.m_bTiming)
        return;
    m_view->EnableResultsTab(true);
    // Once the flag is out no lap is to go: neither flag window stays up over the finish.
    m_view->HideFlagWindows();
    PutFinishMarker(m_race);
    m_race.m_bFinish = 1;
    m_race.m_bWhiteShown = 0;
    m_race.m_b2ToGoShown = 0;
    KeepRecoveryFileCurrent();
    m_view->ApplyCommandStates();
    m_race.BuildDisplayList(m_race.m_bQualify ? 1 : 0);
    m_outputs.WriteLiveRaceData();
    m_view->RefillCrossings();
}

void SessionCommands::Stop()
{
    if (!m_race.m_bTiming) {
        // STOP on a session stopped already saves it again, as it stands: a second autosave
        // copy and the save chooser once more. Before any session there is nothing to save.
        if (m_sessionStopped)
            SaveStoppedSession();
        return;
    }
    m_view->EnableResultsTab(true);
    // The crossings the decoder stored before the key come in first; the operator is told
    // what it does not send.
    m_link.CloseReadBack();
    FinishReadBack();
    // The rewrites the last tick and the last key asked for are made before the timing stops,
    // so that the file holds the session's last second and its last flag too.
    m_recoveryRewrites.WaitUntilDone(kRecoveryWriteWait);
    m_recoveryWrites.WaitUntilDone(kRecoveryWriteWait);
    KeepMissingCrossingsFetchable();
    // "CurSeqNum.DAT" names the session until its autosave copy is on the disk: a kill before
    // that finds the session to recover at the next start, one after it finds the copy.
    m_link.StopTiming(false);
    m_sessionStopped = true;
    m_view->ApplyCommandStates();
    m_view->StopSessionTimer();
    // A stopped race has no lap to go: the flag windows go with it.
    m_view->HideFlagWindows();
    if (m_race.m_finishTime == 0.0)
        m_race.m_finishTime = m_race.m_elapsed.load();
    m_view->ShowTimeRemainingStopped();

    {
        std::lock_guard lock(m_race.Mutex());
        if (SignShowsFlagStates(m_sign))
            m_sign.SendFlagReset();
        else
            m_sign.SendYellowFlag();
        m_sign.RefreshBoard();
    }
    SendViewerRaceState(ViewerRaceStopped);
    m_race.BuildDisplayList(m_race.m_bQualify ? 1 : 0);
    m_outputs.WriteLiveRaceData();
    m_view->UpdateFtpControls();
    // The FTP feed uploads the final race data once more.
    m_outputs.SetFtpUploadPending(true);

    // The files this STOP writes carry its own official results, made from its standings: a
    // list kept from a STOP before CONTINUE is of the race as it stood then.
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_officialList.RemoveAll();
    }
    SaveStoppedSession();
    ReleaseRoomForResultsCopy();

    // The official results of the session just stopped, taken afresh from its standings: the
    // results pane shows them, and every later save writes them (without a window too).
    m_race.BuildOfficialList(g_ShowDns != 0);
    m_view->SetupResultsPane();
    {
        std::lock_guard lock(m_race.Mutex());
        m_view->SavePlaceGridWidths();
    }
    // The recovery file is written whole at every tick of the session: nothing stays open.
}

void SessionCommands::KeepUnsavedSession()
{
    // Before anything of the new session (its date) touches the one in memory.
    if (m_fileCommands)
        m_fileCommands->KeepUnsavedSession();
}

void SessionCommands::SaveStoppedSession()
{
    // A session that lacks crossings the decoder may still hold stays named for the next start.
    const bool complete = m_firstMissingSequence == 0;
    if (m_fileCommands)
        m_fileCommands->SaveAtStop([this, complete] {
            if (complete)
                m_link.MarkSessionSaved();
        });
    else if (complete)
        m_link.MarkSessionSaved();
}

void SessionCommands::Continue()
{
    if (m_race.m_bTiming || !MayBeginNewSession())
        return;
    m_view->EnableResultsTab(false);
    m_view->HideLineupWindow();
    m_race.m_bFinish = 0;
    m_view->ForgetSingleRacer();
    StampRaceDate(m_race, m_clock());
    ClearResultsNames();
    m_race.m_bPreStart = 0;
    ClearCautionFlags(m_race);
    RestoreAssignments(m_race);
    // A continued session has no time limit.
    m_race.m_raceDuration = 0.0f;
    m_race.m_finishTime = 0.0;
    RemoveNewestFinishMarker(m_race);
    Rescore();
    OnPassingsChanged();
    m_link.StartTiming(true);
    // The file names no first crossing until the continued session's first one comes.
    KeepRecoveryFileCurrent();
    m_view->ApplyCommandStates();
}

void SessionCommands::AutoTagLaps(bool redFlag)
{
    if (!(redFlag ? m_race.m_bAutoDeleteRestart : m_race.m_bAutoCaution))
        return;
    // During a read-back the partial laps lie among stored crossings still to come.
    if (const std::optional<std::uint32_t> moment = m_link.ReadBackKeyMoment()) {
        m_keysDuringReadBack.push_back({redFlag, *moment});
        return;
    }
    TagLapsBefore(redFlag, std::nullopt);
}

void SessionCommands::TagLapsBefore(bool redFlag, std::optional<std::size_t> place)
{
    if (!(redFlag ? TagRedFlagLaps(m_race, place) : TagCautionLaps(m_race, place)))
        return;
    Rescore();
    m_view->RefillCrossings();
}

void SessionCommands::TagLapsOfKeysDuringReadBack()
{
    for (const KeyDuringReadBack &key : std::exchange(m_keysDuringReadBack, {}))
        TagLapsBefore(key.redFlag, KeyPlaceBefore(m_race, m_link.MadeAfterKeyFrom(key.moment)));
}

void SessionCommands::Rescore()
{
    m_race.Rescore(false);
}

void SessionCommands::StartNewSession()
{
    m_view->HideLineupWindow();
    // The flag windows of the session before go, and its countdown with them.
    m_view->HideFlagWindows();
    m_lapCountdown = LapCountdown();
    RestoreAssignments(m_race);
    m_firstMissingSequence = 0;
    m_keysDuringReadBack.clear();
    m_link.StartTiming(false);
    // A recovery after this start must not take the session before for this one's.
    KeepRecoveryFileCurrent();
    m_outputs.RMonitorFeed().SendRMonitorSessionStart();
    UpdateClockDisplay();
    m_view->SetUpGridsForNewSession();
    const std::uint32_t laps = m_race.m_raceLaps;
    m_view->ShowLaps(g_LapCountdown == 1 && laps > 0 ? std::to_string(laps) : "0");
    m_view->ShowLapOffset("0");
}

void SessionCommands::AnnounceNewSession()
{
    m_view->SetMainWindowTitle(kProgramTitle);
    SendViewerNewSession();
    m_view->StartSessionTimer();
    m_view->UpdateFtpControls();
    m_outputs.SetFtpUploadPending(false);
    m_view->ShowTransponderCheck(true);
}

void SessionCommands::AnnounceFlagState()
{
    switch (m_race.GetFlagState()) {
    case FlagState::Caution:
    case FlagState::CautionScore:
        ShowSignFlag(m_sign, m_race, &CSignWriter::SendYellowFlag);
        SendSignDisplayModeBySession();
        SendViewerRaceState(ViewerRaceCaution);
        break;
    case FlagState::RedFlag:
        ShowSignFlag(m_sign, m_race, &CSignWriter::SendRedFlag);
        SendSignDisplayModeBySession();
        if (SignShowsFlagStates(m_sign))
            m_sign.SendFinishFlag();
        SendViewerRaceState(ViewerRaceRedFlag);
        break;
    case FlagState::PreStart:
        ShowSignFlag(m_sign, m_race, &CSignWriter::SendYellowFlag);
        SendSignDisplayModeBySession();
        SendViewerRaceState(ViewerRaceNewSession);
        break;
    case FlagState::Green:
        AnnounceGreen();
        break;
    default:
        break;
    }
}

void SessionCommands::AnnounceGreen()
{
    ShowSignFlag(m_sign, m_race, &CSignWriter::SendGreenFlag);
    SendSignDisplayModeBySession();
    SendViewerRaceState(ViewerRaceGreen);
}

void SessionCommands::ClearResultsNames()
{
    if (m_fileCommands)
        m_fileCommands->m_strResultsFile.clear();
    if (m_files)
        m_files->m_strResultsPath.clear();
    std::string savedClass;
    {
        std::lock_guard lock(m_race.Mutex());
        savedClass = m_race.m_strSavedClass;
    }
    m_view->ShowNewSessionName(savedClass);
}

void SessionCommands::SendSignDisplayMode()
{
    switch (m_sign.m_displayMode) {
    case 0: m_sign.SendDisplayModeLaps(); break;
    case 1: m_sign.SendDisplayModeTime(); break;
    case 3: m_sign.SendDisplayModeBoth(); break;
    default: break;
    }
}

void SessionCommands::SendSignDisplayModeBySession()
{
    if (m_race.m_bQualify)
        m_sign.SendDisplayModeTime();
    else
        m_sign.SendDisplayModeLaps();
}


void SessionCommands::SendViewerNewSession()
{
    m_outputs.Viewers().BroadcastViewerMessage(BuildViewerModeMessage(false));
    SendViewerRaceState(ViewerRaceNewSession);
}

void SessionCommands::SendViewerRaceState(int state)
{
    std::string className;
    {
        std::lock_guard lock(m_race.Mutex());
        className = m_race.m_strClass;
    }
    m_outputs.Viewers().BroadcastViewerMessage(
        BuildRaceStateMessage(className, m_race.m_bQualify != 0, state));
}

void SessionCommands::SendRunningOrder()
{
    m_outputs.Viewers().SendRunningOrder(true, 0);
}

void SessionCommands::Lineup()
{
    m_view->ShowLineupWindow(false);
}

void SessionCommands::RefreshNetwork()
{
    SendRunningOrder();
    m_outputs.RMonitorFeed().SendRMonitorRefresh();
    m_race.BuildDisplayList(m_race.m_bQualify ? 1 : 0);
    m_outputs.SetFtpUploadPending(true);
    m_outputs.WriteLiveRaceData();
}

void SessionCommands::SendRMonitorPlaces()
{
    m_outputs.RMonitorFeed().SendRMonitorQualInfoAll(0);
    m_outputs.RMonitorFeed().SendRMonitorRaceInfoAll(0);
}
