#pragma once

#include "engine/racedata.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The laps the lap-times files and pages of several racers list (IsListedLap), each racer's in
// log order, copied out of the log while the race data is held: a set's files are made from the
// copy once the race data is let go, one file at a time, so that the set takes no room the size
// of its texts and the log is held only for two walks through it. Racers of one transponder
// each have all its laps.
class ListedLaps
{
public:
    struct Lap
    {
        double seconds;        // the lap's time (LapSeconds)
        std::size_t position;  // the entry's 1-based position in the log
        std::uint32_t lap;     // its lap number as the log holds it
        bool cautionScore;
        bool manual;
    };

    // What a lap's line shows of the entry at that position of the log.
    static Lap LapOf(const CrossingRecord &crossing, std::size_t position);

    // The caller holds the race-data mutex.
    ListedLaps(const CRaceData &race, const std::vector<const RacerRecord *> &racers);

    std::span<const Lap> Of(std::size_t racer) const;
    // The laps of every transponder, once each.
    std::size_t Count() const { return m_begins.back(); }

private:
    struct Free
    {
        std::size_t count;
        void operator()(Lap *laps) const;
    };

    // Every transponder's laps after the one before's, in the room of a large copy that lives a
    // short while (a long race's set lists a million laps).
    std::unique_ptr<Lap[], Free> m_laps;
    // Where each transponder's laps begin, and after the last the end of them.
    std::vector<std::size_t> m_begins;
    std::vector<std::uint32_t> m_transponderOf;
};
