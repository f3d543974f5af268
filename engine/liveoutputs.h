#pragma once

class CRaceData;

// Whether the flag state lets a counted crossing reach the live outputs (viewers, RMonitor,
// lap receiver): never under caution or the red flag, and under scored caution only when
// "UpdateScoreboardScoredCaution" is on. The flag bytes are read without the race-data mutex.
bool FlagStateAllowsLiveOutputs(const CRaceData &race);

// Whether any output that works per crossing is switched on.
bool AnyLiveOutputOn();
