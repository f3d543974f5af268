#pragma once

#include "engine/crossingrecord.h"

#include <cstdint>

class CRaceData;

// A counted manual crossing of the racer, under the flags (pre-start, caution, caution-score,
// restart) of the crossing it is placed by; everything else is the caller's.
CrossingRecord ManualCrossing(std::int32_t txId, const CrossingRecord &placedBy);

// A counted manual crossing for the racer put into the log at a row of the all-crossings grid
// (row r shows entry r - 1): inside the log it goes before the row's entry, at the midpoint
// between it and the entry before (one second before the first entry), with that entry's flags
// and marker offset, 255 hits and power 200; on the row after the last entry it goes one second
// after the last entry, with its flags, 200 hits and power 0. False, with nothing inserted, for
// any other row and when the log is empty. The rescore is the caller's.
bool InsertManualCrossing(CRaceData &race, std::int32_t txId, int row);
