#pragma once

#include "engine/crossingrecord.h"

#include <cstdint>

class CRaceData;

// Whether the flag state lets a counted crossing reach the live outputs (viewers, RMonitor,
// lap receiver): never under caution or the red flag, and under scored caution only when
// "UpdateScoreboardScoredCaution" is on. The flag bytes are read without the race-data mutex.
bool FlagStateAllowsLiveOutputs(const CRaceData &race);

// Whether any output that works per crossing is switched on.
bool AnyLiveOutputOn();

// The lap a crossing completes, in ticks, as every live output sends it: 0 for a racer's start,
// which scoring times from itself, and for a crossing with no time to be timed from (a marker),
// rather than its whole decoder time.
std::int64_t LiveLapTicks(const CrossingRecord &crossing);
