#pragma once

#include "engine/racedata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Values that every export shows the same way. The caller holds the race-data mutex where a
// function reads the store.

double TicksToSeconds(std::int64_t ticks);
// The lap a crossing ends: its time less the time of the racer's crossing before it.
double LapSeconds(const CrossingRecord &crossing);

// The track length per hour of the lap, "%.3f"; "---" for a lap of no time, which has no speed.
std::string SpeedText(double trackLength, double lapSeconds);
void AppendSpeedText(std::string &text, double trackLength, double lapSeconds);
// The same computed in single precision, as the CSV files give it, written at out, which has
// kNumberTextRoom bytes; the end of the text.
char *WriteSingleSpeedText(char *out, float trackLength, float lapSeconds);

// The laps a racer is shown with: his laps when the first crossing counts, else one less
// (0 for none).
std::uint32_t ShownLaps(std::uint32_t laps, bool countFirstCross);

// The racer of a list (the official results, the standings, the qualifying order) as the
// session names him: his record in the standings, whose car number and names are those his
// assignment gave him or those corrected for the session (the Assign dialog, a list taken over),
// as the grids show them; the record itself when he is not in the standings.
const RacerRecord &NamedRacer(const CRaceData &race, const RacerRecord &racer);
// Whether that record names the racer at all: a car number or a name. The exports fall back on
// his transponder only for a racer nobody has named.
bool IsNamed(const RacerRecord &racer);

// The class name, "XXXX" when the session has none.
std::string ClassOrPlaceholder(const std::string &className);

// The session's date in local time in the strftime format; nothing while it has no date.
std::optional<std::string> RaceDateText(const CRaceData &race, const char *format);

// The racer's newest entry of the crossing log; counted entries only when asked. Null when
// there is none.
const CrossingRecord *LastCrossingOf(const CRaceData &race, std::int32_t txId, bool countedOnly);

// Whether the lap-times files and pages list the crossing: counted, from the second lap on, not
// made under pre-start, caution or the red flag, and not deleted.
bool IsListedLap(const CrossingRecord &crossing);
