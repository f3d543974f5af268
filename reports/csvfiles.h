#pragma once

#include "engine/racedata.h"

#include <string>
#include <vector>

// The comma-separated files a session is exported to for spreadsheets: the standings, the
// official results and a racer's lap times. Lines end in "\n" (written in text mode); a text
// holding a comma or a quote is quoted so that it stays in its column. All times have three
// decimals. The caller holds the race-data mutex.

// The standings ("Place,No.,Name,Tx ID,Laps,Lag,...") as far as the official list is long.
std::string BuildCsvPlaceFile(const CRaceData &race);

// The official results ("Place,No.,Name,Tx ID,Laps,Adjust,...,Misc").
std::string BuildCsvFinalResultsFile(const CRaceData &race);

enum class CsvLapTimesKind
{
    SingleRacer, // numbered by the lines written; manual laps shown as "Manual"
    FullSession, // numbered by the place in the log; the racer named from his assignment
};

std::string BuildCsvLapTimesFile(const CRaceData &race, const RacerRecord &racer,
                                 CsvLapTimesKind kind);
// The files of several racers, in their order, from one walk through the log.
std::vector<std::string> BuildCsvLapTimesFiles(const CRaceData &race,
                                               const std::vector<const RacerRecord *> &racers,
                                               CsvLapTimesKind kind);
