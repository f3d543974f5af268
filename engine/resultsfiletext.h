#pragma once

#include "engine/racedata.h"

#include <cstdint>
#include <string>

#include <vector>

// The text of the results file and of the recovery file; the caller holds the race-data mutex.
// The results text builds the official list when it is empty.
std::string BuildResultsText(CRaceData &race, int decoderType);
// The recovery text carries the sequence counter and the sequence of the session's first
// crossing.
std::string BuildRecoveryText(const CRaceData &race, int decoderType, std::uint32_t sequence,
                              std::uint32_t firstSequence);

// What the recovery file holds of the race data, copied while the caller holds the race-data
// mutex, so that the text of a long log is made after the mutex has been released: the
// decoder reader thread then waits only for the copy. The members are those of the store.
struct RecoveryCopy
{
    // The log goes into the room given, which the caller can make before the mutex is held.
    explicit RecoveryCopy(const CRaceData &race, std::vector<CrossingRecord> room = {});

    std::string m_strClass;
    std::uint8_t m_bQualify;
    RaceDateTime m_raceDate;
    double m_elapsed;
    double m_startTime;
    double m_startTimeDec;
    double m_finishTime;
    std::uint8_t m_bCountFirstCross;
    std::uint8_t m_bPreStart;
    std::uint8_t m_bCaution;
    std::uint8_t m_bCautionScore;
    std::uint8_t m_bRedFlag;
    RacerList m_racers;
    RacerList m_officialList;
    std::vector<CrossingRecord> m_crossings;
};
// The same text of the recovery file, made from the copy.
std::string BuildRecoveryText(const RecoveryCopy &race, int decoderType, std::uint32_t sequence,
                              std::uint32_t firstSequence);
