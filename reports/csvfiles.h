#pragma once

#include "engine/racedata.h"
#include "reports/listedlaps.h"

#include <string>
#include <vector>

// The comma-separated files a session is exported to for spreadsheets: the standings, the
// official results and a racer's lap times. Lines end in "\n" (written in text mode), but for
// the lap-times files, which are made as their bytes, their lines ending in CR LF; a text
// holding a comma or a quote is quoted so that it stays in its column. All times have three
// decimals. The caller holds the race-data mutex where a function reads the race.

// The standings ("Place,No.,Name,Tx ID,Laps,Lag,...") as far as the official list is long.
std::string BuildCsvPlaceFile(const CRaceData &race);

// The official results ("Place,No.,Name,Tx ID,Laps,Adjust,...,Misc").
std::string BuildCsvFinalResultsFile(const CRaceData &race);

enum class CsvLapTimesKind
{
    SingleRacer, // numbered by the lines written; manual laps shown as "Manual"
    FullSession, // numbered by the place in the log; the racer named from his assignment
};

// The racer's lap-times file, its bytes.
std::string BuildCsvLapTimesFile(const CRaceData &race, const RacerRecord &racer,
                                 CsvLapTimesKind kind);

// The lap-times files of several racers, in their order: what they show of the race taken while
// the race data is held, and each file's text made after it is let go.
class CsvLapTimesFiles
{
public:
    // The caller holds the race-data mutex.
    CsvLapTimesFiles(const CRaceData &race, const std::vector<const RacerRecord *> &racers, CsvLapTimesKind kind);

    std::size_t Count() const { return m_heads.size(); }
    std::size_t LapCount() const { return m_laps.Count(); }
    // The racer's file, its bytes, in place of what the text held, in its room: one text made
    // again for each file of a set keeps the room of the largest.
    void Build(std::size_t racer, std::string &bytes) const;

private:
    std::vector<std::string> m_heads;
    ListedLaps m_laps;
    bool m_single;
    bool m_countFirstCross;
    float m_trackLength;
    // The largest number a line starts with, for the room of a file's lines.
    std::size_t m_largestIndex;
};
