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

RecoveryStamp CResultsFiles::Stamp(std::uint32_t sequence) const
{
    // The decoder type as the option table sets it, under the race-data mutex: the timer's
    // rewrite runs on a thread of its own.
    std::lock_guard lock(m_race.Mutex());
    const std::uint32_t lacksFrom = m_race.m_lacksFromSeq;
    if (lacksFrom != 0)
        sequence = std::min(sequence, lacksFrom - 1);
    return {m_page.DecoderType(), sequence, m_page.SessionFirstSequence()};
}

int CResultsFiles::WriteRecoveryFileTo(const std::string &path, std::uint32_t sequence)
{
    return WriteWholeRecoveryFile(m_race, path, Stamp(sequence));
}

void CResultsFiles::WriteRecoveryFile()
{
    std::lock_guard writing(m_recoveryWrite);
    if (!m_race.m_bTiming) {
        // A new session reports a failing recovery file afresh.
        m_recoveryNotice.Succeeded();
        return;
    }
    // Rewritten only when crossings arrived since the last rewrite.
    const std::uint32_t sequence = m_page.DecoderSequence();
    const std::uint32_t lastWritten = m_race.m_recoverToSeq;
    if (sequence <= lastWritten)
        return;
    m_race.m_recoverToSeq = sequence;

    std::size_t logged = 0;
    {
        std::lock_guard lock(m_race.Mutex());
        if (m_race.m_crossings.empty())
            return;
        logged = m_race.m_crossings.size();
    }
    WriteNow(sequence, lastWritten);
    // The save at STOP copies the log: its room is made here, on this thread of the timer's.
    KeepRoomForResultsCopy(logged);
}

void CResultsFiles::RewriteRecoveryFile()
{
    // Waits for a rewrite of the timer's that is under way, so that the older file cannot
    // replace this one.
    std::lock_guard writing(m_recoveryWrite);
    if (!m_race.m_bTiming)
        return;
    const std::uint32_t lastWritten = m_race.m_recoverToSeq;
    const std::uint32_t sequence = m_page.DecoderSequence();
    // The counter of this rewrite, so that the timer writes again only after a new crossing.
    m_race.m_recoverToSeq = sequence;
    WriteNow(sequence, lastWritten);
}

void CResultsFiles::WriteNow(std::uint32_t sequence, std::uint32_t lastWritten)
{
    // Only what changed since the last rewrite is written again.
    const std::string path = RecoveryFilePath();
    const int error = m_recoveryWriter.Write(m_race, path, Stamp(sequence));
    if (m_recoveryWriter.JournalInTheWay())
        m_journalNotice.Failed("Recovery File - \"" + PatchJournalPath(path) +
                               "\" is in the way of the file's journal and cannot be removed: the "
                               "recovery file is written whole every time instead.");
    else
        m_journalNotice.Succeeded();
    if (error == 0) {
        m_recoveryNotice.Succeeded();
        return;
    }
    // The next tick tries again, whether or not more crossings arrive.
    m_race.m_recoverToSeq = lastWritten;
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
