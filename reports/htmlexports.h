#pragma once

#include "engine/racedata.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The HTML exports written to a file already chosen. Each reads the race data under the
// race-data mutex, writes after releasing it, and shows the file error text of a failure once;
// true when every file was written.

// The standings page (the qualifying order in qualifying).
bool WriteHtmlPlace(const std::string &path, CRaceData &race);
// The official results page.
bool WriteHtmlFinalResults(const std::string &path, CRaceData &race);
// The lap-times page of the racer of the standings with the transponder; "No driver
// selected.  Please select a driver first" when there is none.
bool WriteHtmlCrossingsSingle(const std::string &path, std::int32_t txId,
                              CRaceData &race);
// The official results page linking one lap-times page per listed racer, which are written
// beside it. The first failure ends the export. pagesWritten counts every file written.
bool WriteHtmlFullSession(const std::string &path, CRaceData &race,
                          int *pagesWritten = nullptr);

// The message of a single-racer export with no racer shown.
void ShowNoDriverSelected();

// The text built, under the race-data mutex, for the racer of the standings with the
// transponder; nothing, after the message, when there is none.
std::optional<std::string> BuildForRacer(CRaceData &race, std::int32_t txId,
                                         const std::function<std::string(const RacerRecord &)> &build);
