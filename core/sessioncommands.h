#pragma once

#include "core/commandstates.h"
#include "core/lapcountdown.h"
#include "engine/backgroundtask.h"
#include "links/zarnreadback.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class CrossingTag;
enum class RowsEdit;
class CDecoderLink;
class CRaceData;
class CRaceEngine;
class CResultsFileCommands;
class CResultsFiles;
class CSignWriter;
class MessageLoop;
class SessionOutputs;
class SessionView;
struct RaceDateTime;

// The operator's session without a window: the eight flag commands with their re-tagging of
// partial laps, the finish marker and STOP's bookkeeping, the clocks and the lap countdown
// with the finish by laps and by time, the scoreboard refresh and the Timing page's timers,
// and the change between race and qualifying. The Timing page forwards its handlers here and
// shows what the view is told; tavrick-sh runs the same commands with no view at all.
//
// The flag commands set the flag-state bytes of the race data, under which the decoder's
// crossings are scored, start and stop timing on the decoder link and send the flag to the
// scoreboard, the viewers and the RMonitor clients, in that order. Every edit of racers or
// crossings is made under the race-data mutex; a rescore runs after it is released.
//
// A race that is not being timed (none has started yet, or it was stopped) is never changed
// by a flag command, whose key runs it whatever the buttons show: CAUTION, CAUTION - SCORE and
// RED FLAG only set their flag byte, which the next new session clears, and FINISH does
// nothing. STOP on a stopped session saves it again (a second autosave copy, the save chooser
// once more); before any session it does nothing. Its log and its standings stay as they are;
// nor does it finish by itself.
//
// What the session sends and writes goes to its live outputs (SessionOutputs: the viewers,
// the RMonitor feed, the FTP feed and the live race-data file), which its owner hands in; the
// view is told only what it shows.
class SessionCommands
{
public:
    SessionCommands(CRaceData &race, CRaceEngine &engine, CDecoderLink &link, CSignWriter &sign,
                    SessionOutputs &outputs, SessionView &view);

    // The view told what the session shows, in place of the one it was made with.
    void SetView(SessionView &view);
    // The files the session reaches, when there are any.
    void SetResultsFiles(CResultsFiles *files, CResultsFileCommands *commands);
    // The date and time a new session is stamped with; the clock's by default. A scripted race
    // fixes it, so that what it writes can be compared.
    using DateClock = std::function<RaceDateTime()>;
    void SetDateClock(DateClock clock);
    // Chooses the assignment list of the name on the Assign page, as the operator's choice
    // does, when there is one (false when none is so named): the session's owner gives it, so
    // that a session brought back after a restart has the list it was timed with.
    using ListChooser = std::function<bool(const std::string &name)>;
    void SetListChooser(ListChooser chooser) { m_listChooser = std::move(chooser); }
    // The loop the session runs on, for what waits on it (a box that must not hold the tick).
    void SetLoop(MessageLoop *loop) { m_loop = loop; }

    // The flag commands.
    void PreStart();
    void Start();
    void Caution();
    void CautionScore();
    void RedFlag();
    void Finish();
    void Stop();
    void Continue();
    // LINEUP: the line-up window shown as it stands.
    void Lineup();
    // "Refresh Network": everything the network clients show sent again: the running order to
    // the viewers, the RMonitor session and racers, and the live race data with one more
    // upload of the FTP feed.
    void RefreshNetwork();
    // The crossings since the leader last led a lap re-tagged as caution, or as red-flag,
    // crossings when the option is on, and the session rescored; during a read-back once the
    // stored crossings are in (TagLapsOfKeysDuringReadBack).
    void AutoDeleteCautionLaps() { AutoTagLaps(false); }
    void AutoDeleteRedFlagLaps() { AutoTagLaps(true); }

    // Which commands can be used now; also put on the view's buttons by UpdateFlagButtons.
    CommandStates States() const;
    bool CanRun(SessionCommand command) const { return States().IsEnabled(command); }
    // The states put on the view; while timing the clocks follow the session too. Run after
    // every command and whenever the decoder reports its status.
    void UpdateFlagButtons();

    // The clocks, the laps display and the scoreboard.
    void UpdateClockDisplay();
    void UpdateRaceClock();
    void UpdateLapsToGo();
    void UpdateScoreboardOnce();
    // New crossings have come in.
    void OnPassingsChanged();
    // The Timing page's one-second and 100 ms timers.
    void OnOneSecond();
    // The flag keys, a new session and the end of a read-back rewrite the recovery file on a
    // thread of their own, so that no key waits for the disk: until the rewrites asked for so
    // far are written, at most the time given; true when they are.
    bool WaitForRecoveryFile(std::chrono::milliseconds timeout);
    // Before the session goes (the program's end): the rewrites asked for are written and,
    // while a session is timed, the crossings since the last one too.
    void FinishRecoveryWrites();
    void OnSessionTick();
    // What the time-remaining display shows; the RMonitor heartbeat and the feed carry it.
    std::string TimeRemainingText() const;

    // Race or qualifying: the scoreboard is asked first when it is there (false when the
    // operator says no); whatever the answer, every output is given the view that holds.
    bool ShowQualifying(bool qualify);
    // A lap for the racer by hand, 1/16 s after the newest crossing; false when the racer has
    // none or the log holds no crossing.
    bool AddManualLap(std::int32_t txId);

    // The crossing edits of the all-crossings pane (crossingedits.h), on rows of its grid: each
    // edit is rescored and its new standings published to the page, the scoreboard, the
    // viewers and the RMonitor clients. An edit that changes nothing publishes all the same,
    // without a word, except the re-tags and Force Count, which say "No Crossings Selected!"
    // when no selected row lies in the log; an empty log publishes nothing.
    void TagCrossings(CrossingTag tag, int first, int last);
    void ForceCount(int first, int last);
    // False when nothing was inserted (no racer, an empty log, a row away from the log). A
    // crossing that the rules do not count where it was put is inserted all the same.
    bool InsertManualCrossing(int row, std::int32_t txId);
    void DeleteCrossings(int first, int last);
    void InsertLap(int row);
    void DeleteLaps(int first, int last);
    void InsertFinishFlag(int row);
    // The finish flag dragged from one row to another.
    void MoveFinishFlag(int fromRow, int toRow);
    void DeleteFinishFlag(int first, int last);
    // The Notes dialog's result: the racer's lap adjustment and note, his place taken again
    // (no rescore) and the place grid fitted. False when the racer has gone.
    bool StoreRacerNotes(std::int32_t txId, std::int32_t adjust, const std::string &note);
    // The running order to every viewer.
    void SendRunningOrder();

    // After the program stopped while a session was timed. The recovery question of the
    // start-up: NotAsked while timing, Recover for the first Yes since start-up or Recover,
    // else Keep (a No keeps the session for later, KeepUnrecoveredSession).
    enum class RecoveryAnswer { NotAsked, Recover, Keep };
    RecoveryAnswer AskRecoveryQuestion();
    // The session brought back: from the recovery file when it is the session the decoder
    // holds (else from the decoder alone, the file kept in "AutoSave"), with the flag that was
    // out when the program stopped, the race parameters it was timed with and the assignment
    // list named by its class; then the decoder's stored crossings after it are fetched and
    // scored under that flag. The operator is told what could not come back.
    void RecoverSession();
    // A No to the question: a copy of the recovery file in "AutoSave"; the recovery file and
    // "CurSeqNum.DAT" stay, and the next new session asks before it renews them.
    void KeepUnrecoveredSession();
    // Recover: the Recovery dialog (through the results file commands); then the session
    // rebuilt from the recovery file as RecoverSession does, or the read-back of the number of
    // stored crossings asked for followed until it ends.
    void FileRecover();

private:
    // STOP's autosave copy and save chooser; once the copy is on the disk, "CurSeqNum.DAT" lets
    // the session go.
    void SaveStoppedSession();
    // A new session from stopped keeps what the last save did not write of the one before.
    void KeepUnsavedSession();
    void StartNewSession();
    void AnnounceNewSession();
    void AnnounceGreen();
    void AnnounceCautionPeriod(int viewerState);
    void ClearResultsNames();
    void SendSignDisplayMode();
    void SendSignDisplayModeBySession();
    void SendViewerNewSession();
    void SendViewerRaceState(int state);
    // A re-tag or a forced count rescored and published; a pre-start re-tag redraws the
    // grids and the whole board, the others show the new standings as new crossings would.
    void PublishRetag(RowsEdit edit, bool preStart);
    void PublishFinishEdit();
    void SendRMonitorPlaces();
    void AnnounceLap(LapAnnouncement announcement);
    void Rescore();
    // The flag in force sent to the scoreboard and the viewers, as its command sends it.
    void AnnounceFlagState();
    // False when the operator keeps a session that was not recovered.
    bool MayBeginNewSession();
    // The recovery file rewritten at once (on its thread) after a change that no crossing brings.
    void KeepRecoveryFileCurrent();
    // At the one-second tick and at STOP, once a read-back has ended: the recovery file
    // written, the operator told what it could not bring (boxLater: in a box shown from the
    // loop, once the tick is done), and the RMonitor clients told the session.
    void FinishReadBack(bool boxLater = false);
    // The session's end (`ending`: STOP, the program's end) lets the read-back that runs bring
    // the stored crossings made before it, the view showing meanwhile what it waits for.
    void CloseReadBack(const char *ending);
    // The outcome of the read-back that ended, if one did; the first crossing it could not
    // have is kept for the session's last files.
    std::optional<ZarnReadBack::Outcome> TakeReadBackOutcome();
    // The laps of the CAUTION and RED FLAG keys that came during a read-back, tagged from each
    // key's own moment now that the stored crossings made before it are in.
    void TagLapsOfKeysDuringReadBack();
    void AutoTagLaps(bool redFlag);
    // The laps of the key tagged before the log's entry at the place (none: the log's end),
    // and the session rescored.
    void TagLapsBefore(bool redFlag, std::optional<std::size_t> place);

    CRaceData &m_race;
    CRaceEngine &m_engine;
    CDecoderLink &m_link;
    CSignWriter &m_sign;
    SessionOutputs &m_outputs;
    SessionView *m_view;
    DateClock m_clock;
    ListChooser m_listChooser;
    CResultsFiles *m_files = nullptr;
    CResultsFileCommands *m_fileCommands = nullptr;
    LapCountdown m_lapCountdown;
    // A session has been stopped since the program started: a new one can always begin.
    bool m_sessionStopped = false;
    // The operator said no to recovering the session the decoder holds, and its copy.
    bool m_unrecoveredSession = false;
    std::string m_unrecoveredCopy;
    // The first of the decoder's crossings of the session that a read-back could not have; 0
    // when it has them all. "CurSeqNum.DAT" keeps naming such a session after STOP.
    std::uint32_t m_firstMissingSequence = 0;
    MessageLoop *m_loop = nullptr;
    // CAUTION and RED FLAG keys (with their automatic tagging on) that came while stored
    // crossings made before them had still to come, with their moment among the decoder's
    // crossings (CDecoderLink::ReadBackKeyMoment).
    struct KeyDuringReadBack
    {
        bool redFlag = false;
        std::uint32_t moment = 0;
    };
    std::vector<KeyDuringReadBack> m_keysDuringReadBack;
    // The recovery file is rewritten off the window's thread, by the timer (after new
    // crossings) and at once after a change that no crossing brings; last, so that they stop
    // first. A stop waits at most this long for the rewrites under way.
    static constexpr std::chrono::milliseconds kRecoveryWriteWait{5000};
    // The program's end waits longer: what it leaves unwritten is lost.
    static constexpr std::chrono::milliseconds kLastRecoveryWriteWait{60000};
    BackgroundTask m_recoveryWrites;
    BackgroundTask m_recoveryRewrites;
};
