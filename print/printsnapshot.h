#pragma once

#include "engine/crossingrecord.h"
#include "engine/racedata.h"
#include "engine/racerarray.h"
#include "engine/racerlist.h"

#include <cstdint>
#include <string>
#include <vector>

// What a printout prints: the race data's lists and values as one consistent state, copied under
// the race-data mutex, so that a long printout never holds the lock the decoder's reader needs.
struct PrintSnapshot
{
    RacerList racers;
    RacerArray sortedRacers;
    RacerList officialList;
    std::vector<CrossingRecord> crossings;
    // Entry i: 1 when crossing i is the leading crossing of its lap.
    std::vector<std::uint8_t> leadsLap;
    RaceDateTime raceDate;
    double elapsed = 0.0;
    double startTime = 0.0;
    double finishTime = 0.0;
    std::string notes;
    bool printImage = false;
    bool countFirstCross = false;
    bool qualify = false;
    bool sortByMisc = false;
    float trackLength = 0.0f;
    // The options the page frame prints, read on the user-interface thread.
    std::string orgName;
    std::string imagePath;
    std::string makerWebAddress;
    unsigned precision = 3;
    double ticksPerSecond = 1.0;

    // The first racer with the transponder, or null.
    const RacerRecord *FindRacer(std::int32_t txId) const;
};

// Copies what the printout of the kind needs.
PrintSnapshot TakePrintSnapshot(const CRaceData &race, int kind);
