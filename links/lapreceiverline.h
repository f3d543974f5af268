#pragma once

#include "engine/racedata.h"
#include "engine/scoredcrossing.h"

#include <cstdint>
#include <optional>
#include <string>

// The lap-receiver line of one lap: STX, the transponder zero-filled to seven digits, the lap
// as the seven-character lap-time text, ETX. 16 bytes for transponder ids of up to seven digits.
std::string FormatLapReceiverLine(std::int32_t txId, double lapSeconds);

// The line the main window queues for a crossing it was handed, or nothing when none is due:
// the output is off, a caution, scored caution or red flag holds, or the crossing did not
// count. The lap is the one the crossing completed, rounded to the lap-time precision, 0 while
// the racer showed no lap with it.
std::optional<std::string> LapReceiverLineFor(const CRaceData &race, const ScoredCrossing &crossing);
