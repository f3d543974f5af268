// A session brought back after the program stopped while it was timed: from the recovery file
// when it is the session the decoder holds, with the flag that was out, and the decoder's
// stored crossings after it fetched again; or, when the operator says no, kept for later.

#include "core/sessioncommands.h"

#include "core/resultsfilecommands.h"
#include "core/sessionview.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "links/decoderlink.h"
#include "outputs/sessionoutputs.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "platform/messageloop.h"

namespace {

const char *const kProgramTitle = "Tavrick";

// Whether the recovery file is of the session whose first crossing the decoder link knows
// (from "CurSeqNum.DAT"). A file that names its first crossing must name that one, or none
// yet (it was renewed at the session's start, or at CONTINUE); an older file that names none
// must have been written after the session's first crossing.
bool FileBelongsToSession(const RecoveryFileHead &head, std::uint32_t sessionFirst)
{
    if (sessionFirst == 0)
        return true;
    if (head.marks)
        return head.marks->firstSequence == 0 || head.marks->firstSequence == sessionFirst;
    return !head.sequence || *head.sequence >= sessionFirst;
}

// The laps, track length, time limit and breakout the session was timed with.
void TakeRaceParameters(CRaceData &race, const RaceParameters &parameters)
{
    race.m_raceLaps = parameters.laps;
    race.m_trackLength = parameters.trackLength;
    race.m_raceDuration = parameters.duration;
    race.m_breakoutSec = parameters.breakout;
}

// Sequences as the operator reads them: "120 to 340, 400".
std::string SequenceRanges(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &ranges)
{
    constexpr std::size_t kNamed = 10;
    std::string text;
    for (std::size_t i = 0; i < ranges.size() && i < kNamed; ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(ranges[i].first);
        if (ranges[i].second != ranges[i].first)
            text += " to " + std::to_string(ranges[i].second);
    }
    if (ranges.size() > kNamed)
        text += FormatC(" and %zu more stretches", ranges.size() - kNamed);
    return text;
}

// What the operator is told at the end of a read-back; nothing when it brought everything.
std::string ReadBackOutcomeText(const ZarnReadBack::Outcome &outcome)
{
    std::string text;
    const auto add = [&text](const std::string &paragraph) {
        if (!text.empty())
            text += "\n\n";
        text += paragraph;
    };
    if (outcome.newNumbering)
        add(FormatC("The decoder's numbering began again while the program was not running: "
                    "it holds crossings %u to %u, and the session's next was %u.  Its "
                    "crossings after the session's last one were read back by the decoder's "
                    "time.",
                    outcome.newNumbering->first, outcome.newNumbering->second, outcome.sessionNext));
    if (outcome.rangeUnknown) {
        add("The decoder did not say which crossings it holds, and none came live: crossings "
            "it stored while the program was not running may be missing from the session.");
    }
    if (!outcome.gone.empty()) {
        add(FormatC("The decoder no longer holds %u crossings of this session (numbers %s): "
                    "they are lost, and no later start can fetch them.",
                    outcome.counts.gone, SequenceRanges(outcome.gone).c_str()));
    }
    if (!outcome.missing.empty()) {
        add(FormatC("%u of the crossings the decoder holds of this session could not be had "
                    "from it (numbers %s).",
                    outcome.counts.missing, SequenceRanges(outcome.missing).c_str()));
    }
    if (outcome.rangeUnknown || !outcome.missing.empty())
        text += "  \"CurSeqNum.DAT\" keeps naming the session after STOP, so that a recovery at "
                "the next start can fetch them.";
    return text;
}

} // namespace

SessionCommands::RecoveryAnswer SessionCommands::AskRecoveryQuestion()
{
    if (m_race.m_bTiming)
        return RecoveryAnswer::NotAsked;
    const int answer = ShowMessageBox("VKT Currently Contains Data.  Attempt to Recover Data?",
                                      kProgramTitle, MB_YESNO);
    // Only the first answer after start-up (or after "Recover") may recover; a Yes to a later
    // question would fetch the same crossings into the session a second time.
    const bool recover = answer == IDYES && m_engine.m_bRecoveryPromptPending == 1;
    m_engine.m_bRecoveryPromptPending = 0;
    if (recover)
        return RecoveryAnswer::Recover;
    if (answer != IDYES)
        KeepUnrecoveredSession();
    return RecoveryAnswer::Keep;
}

void SessionCommands::RecoverSession()
{
    const std::uint32_t sessionFirst = m_link.SessionFirstSequence();
    const std::optional<RecoveryFileHead> head = ReadRecoveryFileHead(RecoveryFilePath());
    std::string told;
    if (head && !FileBelongsToSession(*head, sessionFirst)) {
        const std::string copy = m_fileCommands ? m_fileCommands->KeepRecoveryCopy(head->className)
                                                : std::string();
        if (m_fileCommands)
            m_fileCommands->ClearSession();
        m_race.m_nextSeq = sessionFirst;
        m_race.m_bPreStart = m_race.m_bCaution = m_race.m_bCautionScore = m_race.m_bRedFlag = 0;
        told = "The recovery file holds another session" +
               (copy.empty() ? std::string() : " (kept as \"" + copy + "\")") +
               " and was not used.  The session is rebuilt from the decoder's crossings from "
               "number " + std::to_string(sessionFirst) +
               " on, under the green flag: set the flag if another is out.";
    } else {
        // The list the session was timed with, named by its class, is in hand before its file
        // is read: its backup transponders score the crossings still to come.
        if (head && m_listChooser)
            m_listChooser(head->className);
        if (m_fileCommands)
            m_fileCommands->ReloadRecoveryFile();
        // The list's own parameters may have been edited since; the file's are the session's.
        if (head && head->marks && head->marks->parameters) {
            TakeRaceParameters(m_race, *head->marks->parameters);
            UpdateLapsToGo();
        }
        // The session's crossings begin with its first one, whatever the file said.
        if (sessionFirst > m_race.m_nextSeq)
            m_race.m_nextSeq = sessionFirst;
        if (head && head->marks) {
            const RecoveryMarks &marks = *head->marks;
            m_race.m_bPreStart = marks.preStart;
            m_race.m_bCaution = marks.caution;
            m_race.m_bCautionScore = marks.cautionScore;
            m_race.m_bRedFlag = marks.redFlag;
        } else {
            m_race.m_bPreStart = m_race.m_bCaution = m_race.m_bCautionScore = m_race.m_bRedFlag = 0;
            if (head)
                told = "The recovery file does not say which flag was out when the program "
                       "stopped.  The session goes on under the green flag: set the flag if "
                       "another is out.";
        }
    }
    m_unrecoveredSession = false;
    m_unrecoveredCopy.clear();
    // The crossings fetched back are scored under the flag that was out when they were taken:
    // the one in force when the program stopped.
    m_firstMissingSequence = 0;
    // The transponder check shows the racers the session came back with, not the lists of none.
    m_view->ShowTransponderCheck(true);
    m_link.StartRecovery();
    // The RMonitor clients are told the session brought back, and follow its live crossings
    // while the stored ones come back.
    m_outputs.RMonitorFeed().SendRMonitorRefresh();
    AnnounceFlagState();
    m_view->StartSessionTimer();
    m_view->ApplyCommandStates();
    if (!told.empty())
        ShowMessageBox(told, kProgramTitle, MB_OK, MB_ICONWARNING);
}

void SessionCommands::FileRecover()
{
    if (!m_fileCommands)
        return;
    switch (m_fileCommands->OnFileRecover(m_link)) {
    case CResultsFileCommands::RecoverChoice::FromFile:
        RecoverSession();
        m_view->UpdateFtpControls();
        break;
    case CResultsFileCommands::RecoverChoice::FromDecoder:
    case CResultsFileCommands::RecoverChoice::None:
        break;
    }
}

void SessionCommands::KeepUnrecoveredSession()
{
    if (m_unrecoveredSession)
        return;
    m_unrecoveredSession = true;
    // The recovery file and "CurSeqNum.DAT" stay as they are, so that Recover still brings the
    // session back; the copy outlives the next session's renewal of the recovery file.
    const std::optional<RecoveryFileHead> head = ReadRecoveryFileHead(RecoveryFilePath());
    if (!m_fileCommands)
        return;
    if (head) {
        m_unrecoveredCopy = m_fileCommands->KeepRecoveryCopy(head->className);
        return;
    }
    // A file its journal does not fit is read by nothing; it is kept all the same, as it
    // stands, since the next session replaces it.
    const std::optional<std::string> refused = m_fileCommands->KeepRefusedRecoveryFile();
    if (!refused)
        return;
    m_unrecoveredCopy = *refused;
    ShowMessageBox("The recovery file was not read: the journal beside it holds a rewrite of it "
                   "that was cut short and does not fit the file (it was changed since, or the "
                   "journal is damaged), so the file may be a mix of two states.  " +
                       (refused->empty() ? std::string("It could not be copied into \"AutoSave\": it "
                                                       "stays where it is, with its journal.")
                                         : "It is kept as it stands, with its journal, as \"" +
                                               *refused + "\"."),
                   kProgramTitle, MB_OK, MB_ICONWARNING);
}

bool SessionCommands::MayBeginNewSession()
{
    if (!m_unrecoveredSession)
        return true;
    // "CurSeqNum.DAT" names the session the decoder holds until a start of timing renews it.
    if (m_link.ReadCurrentSequence() == 0) {
        m_unrecoveredSession = false;
        return true;
    }
    std::string text = "The decoder holds the crossings of the session that was not recovered.";
    if (!m_unrecoveredCopy.empty())
        text += FormatC("  Its recovery file is kept as \"%s\".", m_unrecoveredCopy.c_str());
    text += "\n\nA new session renews the recovery file, and Recover can then no longer bring "
            "that session back.  Start the new session?";
    if (ShowMessageBox(text, kProgramTitle, MB_YESNO, MB_ICONWARNING) != IDYES)
        return false;
    m_unrecoveredSession = false;
    return true;
}

void SessionCommands::KeepRecoveryFileCurrent()
{
    // During a read-back too: its counter is then the sequence before which the session has
    // every crossing, so that a recovery from the file fetches the rest.
    if (m_files)
        m_recoveryRewrites.Request();
}

bool SessionCommands::WaitForRecoveryFile(std::chrono::milliseconds timeout)
{
    return m_recoveryRewrites.WaitUntilDone(timeout);
}

void SessionCommands::FinishRecoveryWrites()
{
    // The crossings the decoder stored of the session come in before it goes; what it does not
    // send, and the live crossings from now on, stay for the next start ("CurSeqNum.DAT" still
    // names the session, and the file's counter stays before them), without a box that would
    // hold up the program's end.
    CloseReadBack("The program's end");
    if (TakeReadBackOutcome()) {
        TagLapsOfKeysDuringReadBack();
        KeepRecoveryFileCurrent();
    }
    m_recoveryRewrites.WaitUntilDone(kLastRecoveryWriteWait);
    m_recoveryWrites.WaitUntilDone(kLastRecoveryWriteWait);
    if (m_files && m_race.m_bTiming) {
        m_recoveryWrites.Request();
        m_recoveryWrites.WaitUntilDone(kLastRecoveryWriteWait);
    }
}

void SessionCommands::CloseReadBack(const char *ending)
{
    // The window waits: the operator sees what for, and how much of it is still to come.
    bool shown = false;
    m_link.CloseReadBack([&](std::uint32_t toCome) {
        shown = true;
        // None known to come: the decoder has not said what it holds, or the last are going in.
        m_view->ShowEndWaiting(
            toCome == 0
                ? FormatC("%s waits for the decoder's stored crossings of the session.", ending)
                : FormatC("%s waits for the decoder: %u stored crossings of the session are still to come.", ending,
                          toCome));
    });
    if (shown)
        m_view->ShowEndWaiting({});
}

std::optional<ZarnReadBack::Outcome> SessionCommands::TakeReadBackOutcome()
{
    std::optional<ZarnReadBack::Outcome> outcome = m_link.TakeReadBackOutcome();
    const std::optional<std::uint32_t> first = outcome ? outcome->FirstMissing() : std::nullopt;
    if (first && (m_firstMissingSequence == 0 || *first < m_firstMissingSequence))
        m_firstMissingSequence = *first;
    return outcome;
}

void SessionCommands::FinishReadBack(bool boxLater)
{
    const std::optional<ZarnReadBack::Outcome> outcome = TakeReadBackOutcome();
    if (!outcome)
        return;
    TagLapsOfKeysDuringReadBack();
    // The file holds what the read-back brought before the operator is told: whatever ends the
    // program while the box waits, the next start asks for all the file lacks.
    KeepRecoveryFileCurrent();
    m_recoveryRewrites.WaitUntilDone(kRecoveryWriteWait);
    const std::string told = ReadBackOutcomeText(*outcome);
    if (!told.empty()) {
        // From the one-second tick the box waits on the loop, not in the tick, so that the
        // ticks go on writing the recovery file meanwhile.
        if (boxLater && m_loop)
            m_loop->Queue([told] { ShowMessageBox(told, kProgramTitle, MB_OK, MB_ICONWARNING); });
        else
            ShowMessageBox(told, kProgramTitle, MB_OK, MB_ICONWARNING);
    }
    m_view->RefreshTransponderCheck();
    // While the crossings came back RMonitor sent nothing, and a client that joined before
    // (the program's start, the recovery question) was told of no session: now it is told the
    // one that came back, its class, track length and racers, as at a new session's start.
    m_outputs.RMonitorFeed().SendRMonitorRefresh();
}
