#include "engine/recoverywriter.h"

#include "engine/resultsfiletext.h"

#include "platform/files.h"
#include "platform/patchedfile.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// The text written to the disk in pieces of about this size while a whole file is made.
constexpr std::size_t kPiece = 1 << 20;

} // namespace

int RecoveryFileWriter::WriteWhole(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp)
{
    m_written = false;
    m_blockStarts.clear();
    FileReplacement file(path, 0644, true);
    // Only the copy is made while the race data is held: the million rows of a long log are
    // made after it is let go, so that neither the decoder reader nor a save waits for them.
    std::string text;
    std::string tail;
    RecoveryRows rows;
    {
        std::lock_guard lock(race.Mutex());
        AppendRecoveryHead(text, race, stamp.decoderType, stamp.sequence, stamp.firstSequence);
        rows.Take(race);
        AppendRecoveryTail(tail, race);
        m_countFirstCross = race.m_bCountFirstCross != 0;
        m_logChanges = race.LogChanges();
    }
    m_headBytes = text.size();
    m_fileBytes = 0;
    m_rows = rows.Count();
    std::uint64_t rowsBytes = 0;
    for (std::size_t block = 0; block * m_blockRows < m_rows; ++block) {
        m_blockStarts.push_back(rowsBytes);
        const std::size_t before = text.size();
        rows.Append(text, block * m_blockRows, std::min(m_rows, (block + 1) * m_blockRows));
        rowsBytes += text.size() - before;
        if (text.size() >= kPiece) {
            file.Write(text);
            m_fileBytes += text.size();
            text.clear();
        }
    }
    text += tail;
    file.Write(text);
    m_fileBytes += text.size();
    m_bytesWritten = m_fileBytes;
    m_rowsBytes = rowsBytes;
    const int error = Commit(file, path);
    if (error != 0)
        return error;
    FileStamp written;
    if (!GetFileStamp(path, written))
        return errno != 0 ? errno : ENOENT;
    m_device = written.device;
    m_inode = written.inode;
    m_path = path;
    m_written = true;
    return 0;
}

int RecoveryFileWriter::Write(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp)
{
    if (!m_written || path != m_path)
        return WriteWhole(race, path, stamp);

    std::string head;
    std::string rest;
    std::size_t first = 0;
    std::uint64_t firstOffset = 0;
    {
        std::lock_guard lock(race.Mutex());
        if ((race.m_bCountFirstCross != 0) != m_countFirstCross) {
            // Every lap text may read otherwise.
            m_written = false;
        } else {
            const std::size_t rows = race.m_crossings.size();
            std::size_t from = std::min({m_rows, rows, race.FirstChangeSince(m_logChanges)});
            // Rows are written again from the start of their block, whose place is known.
            const std::size_t block = from / m_blockRows;
            first = block * m_blockRows;
            firstOffset = block < m_blockStarts.size() ? m_blockStarts[block] : m_rowsBytes;
            m_blockStarts.resize(block);
            AppendRecoveryHead(head, race, stamp.decoderType, stamp.sequence, stamp.firstSequence);
            std::uint64_t rowsBytes = firstOffset;
            for (std::size_t at = first; at < rows; at += m_blockRows) {
                m_blockStarts.push_back(rowsBytes);
                const std::size_t before = rest.size();
                AppendRecoveryRows(rest, race, at, std::min(rows, at + m_blockRows));
                rowsBytes += rest.size() - before;
            }
            AppendRecoveryTail(rest, race);
            m_rows = rows;
            m_rowsBytes = rowsBytes;
            m_logChanges = race.LogChanges();
        }
    }
    if (!m_written)
        return WriteWhole(race, path, stamp);

    const std::uint64_t size = head.size() + firstOffset + rest.size();
    int error = 0;
    if (head.size() == m_headBytes) {
        error = PatchFileSafely(path, {{0, head}, {m_headBytes + firstOffset, rest}}, size, m_device,
                                m_inode, m_fileBytes);
        if (error == EAGAIN)
            return WriteWhole(race, path, stamp);
        // Something the writer cannot remove stands at the journal's name: the file is kept
        // current by whole writes, until it is gone.
        m_journalInTheWay = error == kJournalInTheWay;
        if (m_journalInTheWay)
            return WriteWhole(race, path, stamp);
        m_bytesWritten = head.size() + rest.size();
    } else {
        // The rows move with the lines before them: the file is made anew, its unchanged rows
        // copied from the one it replaces, which must be the one written last.
        FileStamp current;
        if (!GetFileStamp(path, current) || current.device != m_device || current.inode != m_inode ||
            static_cast<std::uint64_t>(current.size) != m_fileBytes)
            return WriteWhole(race, path, stamp);
        FileReplacement file(path, 0644, true);
        file.Write(head);
        file.CopyFrom(path, m_headBytes, firstOffset);
        file.Write(rest);
        error = Commit(file, path);
        FileStamp written;
        if (error == 0 && !GetFileStamp(path, written))
            error = ENOENT;
        m_device = written.device;
        m_inode = written.inode;
        m_bytesWritten = head.size() + rest.size();
    }
    if (error != 0) {
        m_written = false;
        return error;
    }
    m_headBytes = head.size();
    m_fileBytes = size;
    return 0;
}

int RecoveryFileWriter::Commit(FileReplacement &file, const std::string &path)
{
    // The journal of the file replaced goes only once the new file is whole on the disk: a
    // replacement that fails (a full disk) leaves the old file with the journal that completes
    // it.
    int forgotten = 0;
    const int error = file.Commit([&] { forgotten = ForgetPatchJournal(path); });
    if (error == 0 && forgotten == kJournalInTheWay)
        m_journalInTheWay = true;
    return error;
}

int WriteWholeRecoveryFile(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp)
{
    RecoveryFileWriter writer;
    return writer.Write(race, path, stamp);
}
