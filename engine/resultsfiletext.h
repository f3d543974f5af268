#pragma once

#include "engine/racedata.h"

#include <cstdint>
#include <string>

// The text of the results file and of the recovery file; the caller holds the race-data mutex.
// The results text builds the official list when it is empty.
std::string BuildResultsText(CRaceData &race, int decoderType);
// The recovery text carries the sequence counter and the sequence of the session's first
// crossing.
std::string BuildRecoveryText(const CRaceData &race, int decoderType, std::uint32_t sequence,
                              std::uint32_t firstSequence);
