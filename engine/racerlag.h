#pragma once

#include "engine/racerrecord.h"

#include <string>

// The gap of a racer to the reference racer (the leader, or the first racer a list shows), as
// the place grid, the line-up, the printouts and every export show it. On the reference
// racer's lap count it is the difference of their total times (race start to the last counted
// crossing): zero for the reference racer himself and negative for a racer behind him, in
// every flag state, since a crossing that does not count (under caution, under the red flag)
// moves no total time. Written by FormatElapsed with the decimals given. Otherwise the laps
// between them (negative behind) in the format given, which takes a long long ("%lli Laps").
// Ticks convert at the rate given, 0 for the process-wide ticks per second.
std::string LagText(const RacerRecord &reference, const RacerRecord &racer, unsigned precision,
                    const char *lapsFormat, double ticksPerSecond = 0.0);

// A racer's laps as the grids and the printouts show them: "0" without laps, else his laps when
// the first crossing counts and one less when it does not, with a "*" when his count was
// adjusted.
std::string ShownLapsText(const RacerRecord &racer, bool countFirstCross);
