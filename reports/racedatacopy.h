#pragma once

#include "engine/racedata.h"
#include "reports/crossingtexts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a race-data document needs of the race data, copied while the race-data mutex is held,
// so that the document is built and written after it has been released: the reader thread
// waits only for the copy, never for the texts of a long race's crossings, nor for the disk.

struct LeaderLap
{
    long long lap = 0;
    long long lapsToGo = 0;
};

struct RaceDataCopy
{
    // Holds the race-data mutex while it runs. With crossing times, the crossings listed are
    // copied, in log order, for GiveListedCrossings, into the room given, which the caller can
    // make before the mutex is held; of each racer, only those from the first one that the
    // room's cache does not hold as it is on (the cache GiveListedCrossings is given).
    RaceDataCopy(const CRaceData &race, bool live, bool crossingTimes, ListingRoom room = {});
    // After the mutex is released: the listed crossings of each racer shown go into the text
    // cache, in log order.
    void GiveListedCrossings(CrossingTextCache &texts);

    bool withTimes = false;
    bool countFirst = false;
    std::string info;
    bool qualify = false;
    std::string flag;
    std::optional<CrossingRecord> lastEntry;
    LeaderLap leader;
    std::uint32_t raceLaps = 0;
    std::string startTime;
    std::vector<RacerRecord> shown;
    RacerRecord reference;
    std::vector<std::optional<CrossingRecord>> lastCrossing; // of each racer shown

private:
    std::vector<std::uint32_t> m_slotOfShown;
    std::uint32_t m_slots = 0;
    ListingRoom m_room;
    CrossingListing m_listing;

    void FindLastCrossings(const CRaceData &race, bool live);
    void ListCrossings(const CRaceData &race, bool live);
};
