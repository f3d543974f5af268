#pragma once

#include "engine/racedata.h"
#include "engine/recoverywriter.h"
#include "engine/savedcrossings.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The race parameters a session is timed with: the laps, the track length, the time limit in
// minutes (0: none) and the breakout margin in seconds.
struct RaceParameters
{
    std::uint32_t laps = 0;
    float trackLength = 0.0f;
    float duration = 0.0f;
    float breakout = 0.0f;
};

// What a recovery file says of its session besides the results layout, on its "SEQ_NUM" line
// after the sequence counter: the decoder sequence of the session's first crossing (0 before
// it came) and the flag bytes in force when the file was written, then the race parameters.
// The flag changes before that are in the crossing rows' flags: the file is rewritten at
// every change of flag. Recovery files written before these were kept say none of them, or
// only the first two.
struct RecoveryMarks
{
    std::uint32_t firstSequence = 0;
    std::uint8_t preStart = 0;
    std::uint8_t caution = 0;
    std::uint8_t cautionScore = 0;
    std::uint8_t redFlag = 0;
    std::optional<RaceParameters> parameters;
};

// The header of a recovery file, read without touching the session.
struct RecoveryFileHead
{
    std::optional<std::uint32_t> sequence;
    std::string className;
    std::optional<RecoveryMarks> marks;
};

// What a read of a results file tells whoever shows the race data (the Timing page), each
// while the race-data mutex is held; what its grids do then is the view's own affair.
class CResultsReadView
{
public:
    virtual ~CResultsReadView() = default;

    // The session in memory gives way to the one the read gives (after a merge, the session
    // with the file's added): nothing shown of the one before holds. Before the store is filled.
    virtual void SessionReplaced() {}
    // The crossing log holds this many entries now: the rows read (after a merge, with the
    // entries logged before).
    virtual void CrossingsLogged(std::size_t crossings) {}
};

// What the results and recovery files need of the session that owns them: the decoder kind and
// the sequence counters of its decoder link, whoever shows what a read fills, and the
// qualifying order after a read.
class CResultsFilePage
{
public:
    virtual ~CResultsFilePage() = default;

    // 0 for the HXA bus, else one of the 65536-tick decoder types.
    virtual int DecoderType() const = 0;
    // The recovery file's counter: every crossing of the decoder's numbering up to it is in the
    // log. Asked for under the race-data mutex.
    virtual std::uint32_t DecoderSequence() const = 0;
    // The decoder sequence of the timed session's first crossing, as "CurSeqNum.DAT" keeps it;
    // 0 before the first crossing and for the decoders that number none.
    virtual std::uint32_t SessionFirstSequence() const { return 0; }
    // What shows the race data a read fills.
    virtual CResultsReadView &ReadView() = 0;
    // Called without the mutex after the read has been rescored.
    virtual void RebuildQualifyingOrder() = 0;
};

// The session as a results file took it, enough to tell later, without the file, whether the
// session has changed since: its crossing log by the log's count of changes (which every edit
// of a logged entry raises) and its length, the rest as the file's text has it (the heading,
// the racers' and the official rows and the lines after the log: a few lines a racer,
// whatever the log's length) with what the crossing rows take of the options.
struct ResultsFileStamp
{
    std::uint64_t logChanges = 0;
    std::size_t logEntries = 0;
    std::string rest;
};

// A results file whose contents have been taken from the race data, still on its way to the
// disk on threads of their own: its text, its flush and the replacement of the file.
class PendingResultsFile
{
public:
    // What becomes of the file, told on its writing thread as soon as it is known: 0 once it
    // has replaced the file at its path, else the errno value of the failure.
    using Outcome = std::function<void(int error)>;

    // Finishes first.
    ~PendingResultsFile();
    PendingResultsFile(const PendingResultsFile &) = delete;
    PendingResultsFile &operator=(const PendingResultsFile &) = delete;

    // Waits until the file is written: true when it was. A failure shows the message box of
    // its cause, unless the outcome went to a function of the caller's.
    bool Finish();
    // The session as the file took it.
    const ResultsFileStamp &Stamp() const { return m_stamp; }
    // The file as it was on the disk once written; after Finish.
    const FileStamp &Written() const { return m_fileWritten; }

private:
    friend class CResultsFiles;
    struct Writing;
    PendingResultsFile(std::unique_ptr<Writing> writing, ResultsFileStamp stamp, Outcome outcome);

    std::unique_ptr<Writing> m_writing;
    const ResultsFileStamp m_stamp;
    bool m_outcomeTold;
    bool m_written = false;
    FileStamp m_fileWritten;
};

// The session's results file and its recovery file "recovery.csv" in the data root: one text
// layout (CR LF lines, Latin-1 bytes, numbers in the C locale) and one reader for both. The
// results file is written whole and replaced atomically; the recovery file is kept current by
// writing what changed (RecoveryFileWriter). A crash never leaves a truncated file. The
// session owns the object; the Timing page forwards its file commands to it.
class CResultsFiles
{
public:
    explicit CResultsFiles(CResultsFilePage &page, CRaceData &race);

    // The results file in hand: ReadResultsFile reads it.
    std::string m_strResultsPath;
    // The file in hand holds a qualifying session.
    std::uint8_t m_bResultsQualify = 0;

    // Writes the session to the path, replacing the file there. A failure shows the message box
    // of its cause and leaves a file already there as it was. Takes the race-data mutex.
    bool WriteResultsFile(const std::string &path);
    // The same, returning once what the file takes of the race data is copied while it is held;
    // the text is made and written on threads of their own, and Finish tells the outcome, or the
    // function given does as soon as it is known (Finish then shows no box). `alongside` runs
    // on this thread under the same hold, once the log is copied: what else the caller takes of
    // the same moment of the race, which may keep the copy of the log for what it makes of it
    // (it must not change the crossing log).
    using SavedAlongside = std::function<void(const std::shared_ptr<const SavedCrossings> &)>;
    std::unique_ptr<PendingResultsFile> StartResultsFile(const std::string &path,
                                                         PendingResultsFile::Outcome outcome = {},
                                                         const SavedAlongside &alongside = {});
    // The session as a file would take it now, as a file read is. Takes the race-data mutex.
    ResultsFileStamp StampSession();
    // Whether a save would write now what the file of the stamp took (the official list built
    // when it is empty, as a save builds it): false when anything of the session changed since,
    // or may have. Takes the race-data mutex for the racers' rows, whatever the log's length.
    bool SessionIsAsStamped(const ResultsFileStamp &stamp);
    // The timer's rewrite of the recovery file while a session is timed: only after new
    // crossings arrived, or the log or the counter changed. A failure is reported once (in a
    // box it does not wait for) until a rewrite succeeds again or timing stops, and the next
    // tick tries again. Takes the race-data mutex; may run on a thread of its own, one rewrite
    // at a time.
    void WriteRecoveryFile();
    // The same at once, also with no crossing logged: after a change that no crossing brings
    // (a new session, a flag, the end of a read-back from the decoder). Nothing while not
    // timing. A failure leaves the next tick to try again.
    void RewriteRecoveryFile();
    // STOP's last rewrite, once the session's timing stopped and no crossing comes in any more
    // (the timer's rewrites end with it): the file then holds every crossing the session took.
    // Nothing when nothing changed since the last rewrite. Takes the race-data mutex.
    void RewriteStoppedRecoveryFile();
    // Writes the recovery layout of the session to the path at once; 0, or the errno value of
    // the failure (nothing is shown). Takes the race-data mutex.
    int WriteRecoveryFileTo(const std::string &path);
    // Reads m_strResultsPath: merge false replaces the session, true adds the file's crossings,
    // racers and official rows to it; the store is then rescored. A file that cannot be read
    // shows the message box of its cause and changes nothing. Takes the race-data mutex.
    bool ReadResultsFile(bool merge);

private:
    // What a rewrite of the recovery file was made of: the counter, and the log's length and
    // count of changes.
    struct WrittenState
    {
        std::uint32_t counter = 0;
        std::size_t rows = 0;
        std::uint64_t changes = 0;
        bool operator==(const WrittenState &) const = default;
    };
    WrittenState StateNow() const;
    // Writes the recovery file, made of what `now` was taken from or later; a failure is told
    // once, and the next tick writes again.
    void WriteNow(const WrittenState &now);
    // The stamp of a write: the counter is taken in it, before the rows.
    RecoveryStamp Stamp() const;
    // The caller holds the race-data mutex.
    ResultsFileStamp TakeStamp() const;

    CResultsFilePage &m_page;
    CRaceData &m_race;
    std::mutex m_recoveryWrite;
    RecoveryFileWriter m_recoveryWriter; // used under m_recoveryWrite
    FailureNotice m_recoveryNotice;
    FailureNotice m_journalNotice;
    std::optional<WrittenState> m_written; // under m_recoveryWrite
};

// "recovery.csv" in the data root, under the name it has on disk when it is there. Like every
// file of the results layout it is read through ReadPatchedFile (platform/patchedfile.h), which
// completes a rewrite that a stop cut short.
std::string RecoveryFilePath();

// The header lines of the recovery file (or of any file of the results layout) at the path;
// nothing when it cannot be read or is of another layout.
std::optional<RecoveryFileHead> ReadRecoveryFileHead(const std::string &path);
