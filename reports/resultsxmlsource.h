#pragma once

#include "engine/racedata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the results XML needs of the race data, copied while the race-data mutex is held, so that
// the document (a long race's is larger than its results file) is made and written after the
// mutex is released, on any thread: the session and the cars as the text they make (a few
// hundred racers at most), and the laps that TIMING lists as numbers, taken in one walk of the
// crossing log.
class ResultsXmlSource
{
public:
    // The caller holds the race-data mutex. officialList: the official results are the racers,
    // else the standings; qualify: the mode written. The organisation name and the precision
    // are read here, on the thread that may read the options.
    ResultsXmlSource(const CRaceData &race, bool officialList, bool qualify);

    // The document in pieces, in their order: the head (the declaration up to TIMING's start
    // tag), the CROSS elements of each racer that TIMING lists, and the end.
    std::size_t PieceCount() const { return m_timed.size() + 2; }
    void AppendPiece(std::size_t piece, std::string &text) const;
    // About the bytes of the whole document.
    std::size_t SizeHint() const;

private:
    // A lap TIMING lists: its time in ticks, its lap number as shown, entered by hand or not.
    struct Lap
    {
        std::int64_t ticks;
        std::uint32_t shownLap;
        bool manual;
    };
    struct TimedRacer
    {
        std::int32_t txId;
        std::uint32_t slot; // of his laps
    };

    void AppendLaps(const TimedRacer &racer, std::string &text) const;

    std::string m_head;
    std::vector<TimedRacer> m_timed;
    std::vector<std::vector<Lap>> m_laps; // by the slot of the racer's transponder
    std::size_t m_lapCount = 0;
    float m_trackLength = 0.0f;
    std::uint32_t m_ticksPerSecond = 1;
};
