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

// A crossing the document lists, as far as its cached texts do not tell it: 12 bytes.
struct ListedCrossing
{
    enum Flag : std::uint8_t {
        kCounted = 1,
        kCaution = 2,
        kCautionScore = 4,
        kManual = 8,
        kMinTimeOk = 16,
        kMinPowerOk = 32,
    };
    std::uint32_t lap = 0;
    std::uint32_t racer = 0; // the slot of its racer
    std::uint8_t flags = 0;
};

struct RaceDataCopy
{
    // Holds the race-data mutex while it runs. With crossing times, the keys of the listed
    // crossings go into the text cache, in log order.
    RaceDataCopy(const CRaceData &race, bool live, bool crossingTimes, CrossingTextCache *texts);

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
    // With crossing times: each racer shown has a slot (racers shown twice share one); the
    // listed crossings in log order, the index of each into the text cache.
    std::vector<std::uint32_t> slotOfShown;
    std::uint32_t slots = 0;
    std::vector<ListedCrossing> listed;

private:
    void FindLastCrossings(const CRaceData &race, bool live);
    void ListCrossings(const CRaceData &race, bool live, CrossingTextCache &texts);
};
