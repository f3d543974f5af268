#pragma once

#include "core/listmoves.h"

#include <string>

class CRaceData;
struct RacerRecord;

// The official results as the results pane shows and rearranges them: the list the results
// file, the overall printouts and the viewers read, grouped by the racers' misc texts or
// reordered by hand after a protest.

// The columns of the two views.
inline constexpr int kRaceResultsColumnCount = 5;
inline constexpr int kQualifyResultsColumnCount = 6;

// A cell of the results grid for the view (qualifying or race); row 0 holds the headings, row r
// the official entry r - 1. A racer without a valid crossing shows nothing in qualifying, and
// in a race only with "ShowDNS" on. The caller holds the race-data mutex.
std::string OfficialResultsCell(const CRaceData &race, int row, int col, bool qualify);

// The misc group of a racer: his misc text up to its first "|".
std::string MiscGroupKey(const std::string &misc);

// The orders of "Sort by Misc", negative when a goes first. Racers with a misc text come
// before those without; within a group, a race orders by laps (more first), then by the time
// of the last counted lap; qualifying by best lap, racers without one last.
int CompareRaceByMisc(const RacerRecord &a, const RacerRecord &b);
int CompareQualifyByMisc(const RacerRecord &a, const RacerRecord &b);

// "Sort by Misc": the official list grouped by misc text in the order of the view. The
// qualifying order keeps only the racers with a valid crossing. Takes the mutex.
void GroupOfficialListByMisc(CRaceData &race, bool qualify);

// "Reset": the official list in the order computed from the standings (in qualifying by best
// lap), grouped by misc text when "Sort by Misc" is on; manual moves are lost. Takes the mutex.
void RestoreComputedOrder(CRaceData &race, bool sortByMisc);
// Whether the official list stands in another order than the one computed: racers moved by
// hand, or a penalty given since the list was made that moved a racer in the standings. The
// results files and the upload take the official order, so the operator is shown this before
// a save. Takes the mutex.
bool OfficialOrderDiffersFromComputed(CRaceData &race, bool sortByMisc);

// A move of the official entry shown in the row: the row it reached, 0 when nothing moved.
// Takes the mutex.
int MoveOfficialEntry(CRaceData &race, ListMove move, int row);
