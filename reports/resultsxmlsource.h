#pragma once

#include "engine/racedata.h"
#include "engine/savedcrossings.h"
#include "engine/transponderslots.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the results XML needs of the race data, taken while the race-data mutex is held, so that
// the document (a long race's is larger than its results file) is made and written after the
// mutex is released, on any thread: the session and the cars as the text they make (a few
// hundred racers at most) and, for the laps that TIMING lists, the save's copy of the log
// (SavedCrossings), which TakeLaps goes through after the hold.
class ResultsXmlSource
{
public:
    // The caller holds the race-data mutex, the log copied of the same moment. officialList:
    // the official results are the racers, else the standings; qualify: the mode written. The
    // organisation name and the precision are read here, on the thread that may read the
    // options.
    ResultsXmlSource(const CRaceData &race, bool officialList, bool qualify,
                     std::shared_ptr<const SavedCrossings> crossings);

    // Finds in the copy of the log the laps that TIMING lists, on any thread, once, before the
    // pieces are made.
    void TakeLaps();
    // The document in pieces, in their order: the head (the declaration up to TIMING's start
    // tag), the CROSS elements of the racers that TIMING lists (a racer's in one piece or a few
    // in a row), and the end. Once the laps are taken, from several threads at once.
    std::size_t PieceCount() const { return m_pieces.size() + 2; }
    void AppendPiece(std::size_t piece, std::string &text) const;
    // Once every piece is made: lets go of the copy of the log (the room it lies in) and of the
    // laps found in it, while the document still goes to the disk.
    void ReleaseLaps();
    // About the bytes of the whole document, once the laps are taken.
    std::size_t SizeHint() const;

private:
    struct TimedRacer
    {
        std::int32_t txId;
        std::uint32_t slot; // of his laps
    };

    // The CROSS elements of a racer's laps at from .. end - 1 of the index.
    struct LapPiece
    {
        std::int32_t txId;
        std::size_t from;
        std::size_t end;
    };

    void AppendLaps(const LapPiece &laps, std::string &text) const;

    std::shared_ptr<const SavedCrossings> m_crossings;
    TransponderSlots m_slots; // of the racers listed
    std::string m_head;
    std::vector<TimedRacer> m_timed;
    // The entries of the copy that TIMING lists, each racer's in a row; the pieces name parts
    // of it.
    std::vector<std::uint32_t> m_lapIndex;
    std::vector<LapPiece> m_pieces;
    std::size_t m_lapCount = 0;
    bool m_countFirst = false;
    float m_trackLength = 0.0f;
    std::uint32_t m_ticksPerSecond = 1;
};
