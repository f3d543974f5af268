#pragma once

#include "engine/racedata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileReplacement;

// What the recovery file needs besides the race data: the decoder kind and counters it carries.
struct RecoveryStamp
{
    int decoderType = 0;
    std::uint32_t sequence = 0;
    std::uint32_t firstSequence = 0;
};

// Keeps the recovery file of the session current at the cost of what changed since it was last
// written, not of the whole log: the lines before the crossing rows and those after them are
// made again (their size follows the field, not the log), and of the crossing rows only those
// from the first entry of the log that changed since (and the entries added). Where the lines
// before the rows keep their length, the file is patched in place through a journal; where
// they do not, it is replaced whole, its unchanged rows copied from the old file by the system.
// At any moment a kill, a power cut or a full disk leaves the old file or the new one, as
// ReadPatchedFile reads it (see patchedfile.h).
//
// It remembers where each block of rows begins in the file it wrote; a file that is no longer
// the one it wrote, or a change it cannot tell the start of, is written whole again.
class RecoveryFileWriter
{
public:
    // Where each block of this many rows begins is kept; a change rewrites its block from the
    // start.
    explicit RecoveryFileWriter(std::size_t blockRows = 256) : m_blockRows(blockRows) {}

    // Brings the file at the path to the race data's recovery text. Takes the race-data mutex.
    // 0, or the errno value of the failure; after a failure the next write is a whole one.
    int Write(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp);
    // The next write makes the file whole.
    void Forget() { m_written = false; }

    // The bytes the last write put into the file, and those it wrote (the rest were left or
    // copied): for the benchmarks.
    std::uint64_t FileBytes() const { return m_fileBytes; }
    std::uint64_t BytesWritten() const { return m_bytesWritten; }
    // The journal's name is taken by something the writer cannot remove (a folder): the file
    // is written whole every time, until a patch goes through again.
    bool JournalInTheWay() const { return m_journalInTheWay; }

private:
    int WriteWhole(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp);
    int Commit(FileReplacement &file, const std::string &path);

    const std::size_t m_blockRows;
    bool m_written = false;
    bool m_journalInTheWay = false;
    std::string m_path;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_bytesWritten = 0;
    std::uint64_t m_headBytes = 0;
    std::size_t m_rows = 0;
    std::uint64_t m_rowsBytes = 0;
    bool m_countFirstCross = false;
    std::uint64_t m_logChanges = 0;
    // Where the rows of block b begin, counted from the first row.
    std::vector<std::uint64_t> m_blockStarts;
};

// Writes the recovery text of the race data to the path at once, replacing the file there
// whole. Takes the race-data mutex; the text is made and written in pieces while it is held.
int WriteWholeRecoveryFile(const CRaceData &race, const std::string &path, const RecoveryStamp &stamp);
