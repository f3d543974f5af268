// The recovery file: the session brought up to date every second while it is timed, from which
// the Recover command and the start-up recovery question rebuild it after a crash.

#include "engine/options.h"
#include "engine/resultsfileparse.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/patchedfile.h"

#include <algorithm>
#include <mutex>
#include <optional>

std::string RecoveryFilePath()
{
    return FindFileNoCase(g_WorkingDir, "recovery.csv");
}

RecoveryStamp CResultsFiles::Stamp() const
{
    // Under the race-data mutex: the decoder type as the option table sets it (the timer's
    // rewrite runs on a thread of its own), and the counter as it stands once every crossing
    // logged so far is in the log. The rows are taken after it, so they hold every crossing up
    // to it.
    std::lock_guard lock(m_race.Mutex());
    return {m_page.DecoderType(), m_page.DecoderSequence(), m_page.SessionFirstSequence()};
}

CResultsFiles::WrittenState CResultsFiles::StateNow() const
{
    std::lock_guard lock(m_race.Mutex());
    return {m_page.DecoderSequence(), m_race.m_crossings.size(), m_race.LogChanges()};
}

int CResultsFiles::WriteRecoveryFileTo(const std::string &path)
{
    return WriteWholeRecoveryFile(m_race, path, Stamp());
}

void CResultsFiles::WriteRecoveryFile()
{
    std::lock_guard writing(m_recoveryWrite);
    if (!m_race.m_bTiming) {
        // A new session reports a failing recovery file afresh, and is written at its first
        // crossing.
        m_recoveryNotice.Succeeded();
        m_written.reset();
        return;
    }
    // Rewritten only when crossings arrived, or the log or its counter changed, since the last
    // rewrite: during a read-back the counter may stand still while live crossings come.
    const WrittenState now = StateNow();
    if (now.rows == 0 || now == m_written)
        return;
    WriteNow(now);
    // The save at STOP copies the log: its room is made here, on this thread of the timer's.
    KeepRoomForResultsCopy(now.rows);
}

void CResultsFiles::RewriteRecoveryFile()
{
    // Waits for a rewrite of the timer's that is under way, so that the older file cannot
    // replace this one.
    std::lock_guard writing(m_recoveryWrite);
    if (!m_race.m_bTiming)
        return;
    WriteNow(StateNow());
}

void CResultsFiles::RewriteStoppedRecoveryFile()
{
    std::lock_guard writing(m_recoveryWrite);
    const WrittenState now = StateNow();
    if (now != m_written)
        WriteNow(now);
}

void CResultsFiles::WriteNow(const WrittenState &now)
{
    // Only what changed since the last rewrite is written again.
    const std::string path = RecoveryFilePath();
    const RecoveryStamp stamp = Stamp();
    const int error = m_recoveryWriter.Write(m_race, path, stamp);
    if (m_recoveryWriter.JournalInTheWay())
        m_journalNotice.Failed("Recovery File - \"" + PatchJournalPath(path) +
                               "\" is in the way of the file's journal and cannot be removed: the "
                               "recovery file is written whole every time instead.");
    else
        m_journalNotice.Succeeded();
    if (error == 0) {
        // The counter of the last rewrite, as the Recovery dialog shows it.
        m_race.m_recoverToSeq = stamp.sequence;
        m_written = now;
        m_recoveryNotice.Succeeded();
        return;
    }
    // The next tick tries again, whether or not more crossings arrive.
    m_written.reset();
    // Named, as every box of a file is: at STOP this one stands beside those of the saves.
    m_recoveryNotice.Failed("Recovery File - " + FileErrorText(error) + "\n\"" + PathFileName(path) +
                            "\" in the data folder was not brought up to date.");
}

std::optional<RecoveryFileHead> ReadRecoveryFileHead(const std::string &path)
{
    std::string text;
    if (ReadPatchedFile(ResolvePathNoCase(path), text) != 0)
        return std::nullopt;
    ParsedResultsFile parsed;
    if (!ParseResultsHead(text, parsed))
        return std::nullopt;
    RecoveryFileHead head;
    head.sequence = parsed.sequence;
    if (parsed.classLine)
        head.className = parsed.classLine->name;
    head.marks = parsed.marks;
    return head;
}
