#pragma once

#include "engine/racedata.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// What the results and recovery files need of the Timing page that owns them: the decoder kind
// and sequence counter of the decoder link, and the grids that a read clears and grows.
class CResultsFilePage
{
public:
    virtual ~CResultsFilePage() = default;

    // 0 for the HXA bus, else one of the 65536-tick decoder types.
    virtual int DecoderType() const = 0;
    // The decoder link's sequence counter.
    virtual std::uint32_t DecoderSequence() const = 0;
    // Called while the race-data mutex is held, before a read fills the store.
    virtual void ClearPlaceGrid() = 0;
    virtual void ClearCrossingGrids() = 0;
    // Called while the race-data mutex is held, with the count of crossing rows read (plus the
    // crossings logged before a merge): the all-crossings grid makes room for them.
    virtual void GrowAllCrossingsGrid(std::size_t crossingsRead) = 0;
    // Called without the mutex after the read has been rescored.
    virtual void RebuildQualifyingOrder() = 0;
};

// The session's results file and its recovery file "recovery.csv" in the data root: one text
// layout (CR LF lines, Latin-1 bytes, numbers in the C locale) written whole and replaced
// atomically, so that a crash never leaves a truncated file, and one reader for both. The
// Timing page owns the object and forwards its file commands to it.
class CResultsFiles
{
public:
    explicit CResultsFiles(CResultsFilePage &page, CRaceData &race = TheRaceData());

    // The results file in hand: ReadResultsFile reads it.
    std::string m_strResultsPath;
    // The file in hand holds a qualifying session.
    std::uint8_t m_bResultsQualify = 0;

    // Writes the session to the path, replacing the file there. A failure shows the message box
    // of its cause and leaves a file already there as it was. Takes the race-data mutex.
    bool WriteResultsFile(const std::string &path);
    // The timer's rewrite of the recovery file while a session is timed: only after new
    // crossings arrived. A failure is reported once (in a box it does not wait for) until a
    // rewrite succeeds again or timing stops, and the next tick tries again. Takes the
    // race-data mutex; may run on a thread of its own, one rewrite at a time.
    void WriteRecoveryFile();
    // Writes the recovery layout of the session to the path at once, with the sequence counter
    // given; 0, or the errno value of the failure (nothing is shown). Takes the race-data mutex.
    int WriteRecoveryFileTo(const std::string &path, std::uint32_t sequence);
    // Reads m_strResultsPath: merge false replaces the session, true adds the file's crossings,
    // racers and official rows to it; the store is then rescored. A file that cannot be read
    // shows the message box of its cause and changes nothing. Takes the race-data mutex.
    bool ReadResultsFile(bool merge);

private:
    CResultsFilePage &m_page;
    CRaceData &m_race;
    std::mutex m_recoveryWrite;
    std::atomic<bool> m_recoveryErrorShown{false};
};

// "recovery.csv" in the data root, under the name it has on disk when it is there.
std::string RecoveryFilePath();
