#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CRaceData;
class CRaceEngine;

// The operator's edits of the crossing log and of a racer's laps. Each makes its change under
// the race-data mutex and releases it; those that change the log leave the rescore to the
// caller, who must not hold the mutex then.

// A lap for the racer by hand: a counted manual crossing 1/16 s after the newest passing of
// the log (a finish marker at the end has no time of its own), under that passing's flags,
// with the racer's next lap number. False when the racer has no place in the standings or the
// log holds no passing.
bool AddManualLap(CRaceData &race, std::int32_t txId);

// Insert Lap: a counter marker at the time, in time order, with the state bytes of the entry
// it goes before (of the last entry when it goes at the end); every later crossing is
// credited a lap. The marker's index; none when the log is empty.
std::optional<std::size_t> InsertCounterMarker(CRaceData &race, std::int64_t ticks);

// Delete Crossing: a manual crossing leaves the log; any other keeps its place, deleted and
// with its state bytes cleared. Markers are not crossings and stay.
enum class DeleteResult
{
    Removed,
    MarkedDeleted,
    NoSuchEntry,
    IsMarker,
};
DeleteResult DeleteCrossing(CRaceData &race, std::size_t index);

// Adjust Laps: the racer's lap adjustment, then his place among the others. False when the
// racer has no place in the standings.
bool AdjustRacerLaps(CRaceData &race, CRaceEngine &engine, std::int32_t txId, std::int32_t adjust);
