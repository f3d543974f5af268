// Writing the results file: the pending file, its threads and the disk.

#include "engine/resultsfiles.h"
#include "engine/resultsfileparts.h"
#include "engine/resultsfiletext.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/piecewriter.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>

CResultsFiles::CResultsFiles(CResultsFilePage &page, CRaceData &race) : m_page(page), m_race(race) {}

// The writing of a results file from what it took of the race data: the crossing rows made on
// a few threads at once and put into the temporary file in their order, as far as the system's
// cache, then its flush to the disk and the replacement, all on threads of their own.
struct PendingResultsFile::Writing
{
    // The file it replaces (tens of megabytes at a long race's end) is removed after, on a
    // thread of its own: freeing its blocks would take as long as a good part of the save.
    explicit Writing(const std::string &path) : path(path), file(path, 0644, true), writer(file)
    {
        file.RemoveOldFileLater();
    }

    // The caller holds the race-data mutex; the log's fields are taken apart (rows).
    void TakeTexts(const CRaceData &race, int decoderType)
    {
        AppendResultsHead(head, race, decoderType);
        rows.TakeRacers(race);
        AppendResultsTail(tail, race);
    }

    // 0, or the errno value of the failure.
    int Write()
    {
        // Small enough that the pieces on their way to the file are a megabyte at most
        // beside the copy of the log, large enough that a piece's hand-over costs nothing.
        constexpr std::size_t kPieceRows = 1024;
        constexpr std::size_t kRowMakers = 3;
        try {
            writer.Write(0, head);
            rows.MakeReady();
            const std::size_t count = rows.Count();
            const std::size_t pieces = (count + kPieceRows - 1) / kPieceRows;
            MakePieces(writer, 1, pieces, kRowMakers, [&](std::size_t at, std::string &piece) {
                rows.Append(piece, at * kPieceRows, std::min(count, (at + 1) * kPieceRows));
            });
            rows.Release();
            writer.Write(pieces + 1, tail);
        } catch (const std::bad_alloc &) {
            // The pieces made are dropped and the temporary file with them.
            writer.Finish();
            return ENOMEM;
        }
        writer.Finish();
        const int error = file.Commit();
        if (error == 0)
            GetFileStamp(path, written);
        return error;
    }

    const std::string path;
    // The file replaced, as the replacement left it.
    FileStamp written;
    FileReplacement file;
    PieceWriter writer;
    std::string head;
    ResultsRows rows;
    std::string tail;
    int error = 0;
    std::thread thread;
};

PendingResultsFile::PendingResultsFile(std::unique_ptr<Writing> writing, ResultsFileStamp stamp, Outcome outcome)
    : m_writing(std::move(writing)), m_stamp(std::move(stamp)), m_outcomeTold(static_cast<bool>(outcome))
{
    Writing &w = *m_writing;
    w.thread = std::thread([&w, outcome = std::move(outcome)] {
        w.error = w.Write();
        // Told while the caller is still busy (the operator in the save chooser after STOP).
        if (outcome)
            outcome(w.error);
    });
}

PendingResultsFile::~PendingResultsFile()
{
    Finish();
}

bool PendingResultsFile::Finish()
{
    if (!m_writing)
        return m_written;
    m_writing->thread.join();
    const int error = m_writing->error;
    m_fileWritten = m_writing->written;
    m_writing.reset();
    if (error != 0 && !m_outcomeTold)
        ShowMessageBox(FileErrorText(error));
    m_written = error == 0;
    return m_written;
}

bool CResultsFiles::WriteResultsFile(const std::string &path)
{
    return StartResultsFile(path)->Finish();
}

std::unique_ptr<PendingResultsFile> CResultsFiles::StartResultsFile(const std::string &path,
                                                                    PendingResultsFile::Outcome outcome,
                                                                    const SavedAlongside &alongside)
{
    // While the race data is held, only what the file takes of it is copied: the texts of the
    // racers and of the session, and the crossings' fields. The million rows of a long log are
    // made and written after it is let go, on threads of their own (the flush to the disk and
    // the replacement too): neither the decoder reader thread nor the caller waits for the
    // text or the disk, and the caller only once it asks for the outcome.
    auto writing = std::make_unique<PendingResultsFile::Writing>(ResolvePathNoCase(path));
    ResultsFileStamp stamp;
    {
        std::lock_guard lock(m_race.Mutex());
        // The log's fields, the most of it, into the room kept for it: what else the save
        // writes (the copy for the upload's laps) is made of the same copy after the hold.
        auto crossings = std::make_shared<SavedCrossings>();
        crossings->Take(m_race.m_crossings);
        if (alongside)
            alongside(crossings);
        if (m_race.m_officialList.IsEmpty())
            m_race.BuildOfficialList(false);
        writing->TakeTexts(m_race, m_page.DecoderType());
        stamp = TakeStamp();
        writing->rows.TakeCrossings(std::move(crossings));
    }
    return std::unique_ptr<PendingResultsFile>(
        new PendingResultsFile(std::move(writing), std::move(stamp), std::move(outcome)));
}

ResultsFileStamp CResultsFiles::TakeStamp() const
{
    return {m_race.LogChanges(), m_race.m_crossings.size(), ResultsTextBesideRows(m_race, m_page.DecoderType())};
}

ResultsFileStamp CResultsFiles::StampSession()
{
    std::lock_guard lock(m_race.Mutex());
    return TakeStamp();
}

// The log is as it was when no entry before its end has changed since (a rescore that changed
// nothing tells its end) and none came or went; the rest is as it was when its text is.
bool CResultsFiles::SessionIsAsStamped(const ResultsFileStamp &stamp)
{
    std::lock_guard lock(m_race.Mutex());
    if (m_race.m_crossings.size() != stamp.logEntries || m_race.FirstChangeSince(stamp.logChanges) < stamp.logEntries)
        return false;
    if (m_race.m_officialList.IsEmpty())
        m_race.BuildOfficialList(false);
    return ResultsTextBesideRows(m_race, m_page.DecoderType()) == stamp.rest;
}
