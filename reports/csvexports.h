#pragma once

#include "engine/racedata.h"

#include <cstdint>
#include <string>

// The CSV exports written to a file already chosen. Each reads the race data under the
// race-data mutex, writes after releasing it, and shows the file error text of a failure once;
// true when every file was written.

bool WriteCsvPlace(const std::string &path, CRaceData &race);
bool WriteCsvFinalResults(const std::string &path, CRaceData &race);
// The lap times of the racer of the standings with the transponder; "No driver selected.
// Please select a driver first" when there is none.
bool WriteCsvCrossingsSingle(const std::string &path, std::int32_t txId,
                             CRaceData &race);
// One lap-times file per racer of the official results with a valid crossing, beside the
// path's file (which the final results are written to first): "<base>-<car>.csv" for a racer
// with an assignment, "<base>-ID-<tx>.csv" without; a second racer of the same car number gets
// "<base>-<car>-<tx>.csv". The first failure ends the export. filesWritten counts every file
// written, the final results included.
bool WriteCsvFullSession(const std::string &path, CRaceData &race,
                         int *filesWritten = nullptr);
// The lap-times files alone, as the full session writes them after the final results.
bool WriteCsvSessionLapTimes(const std::string &path, CRaceData &race, int *filesWritten);
