#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRaceData;
class CRaceEngine;

// The operator's edits of the crossing log and of a racer's laps. Each makes its change under
// the race-data mutex and releases it; those that change the log leave the rescore to the
// caller, who must not hold the mutex then (the finish-flag move rescores itself).
//
// The edits of the all-crossings pane's menu act on rows of that pane's grid: row r >= 1 shows
// entry r - 1 of the log, so with n entries a row lies in the log when 1 <= r <= n, and row
// n + 1 is the empty row after the last entry. `first` and `last` are the selection's rows.
// Markers are not crossings: the edits of state bytes pass over them.

// A lap for the racer by hand: a counted manual crossing 1/16 s after the newest passing of
// the log (a finish marker at the end has no time of its own), under that passing's flags,
// with the racer's next lap number. False when the racer has no place in the standings or the
// log holds no passing.
bool AddManualLap(CRaceData &race, std::int32_t txId);

// What an edit of selected rows found.
enum class RowsEdit
{
    EmptyLog,   // nothing was done
    NoRowInLog, // the log is unchanged: no selected row lies in it
    NoneFound,  // the log is unchanged: no selected row holds what the edit acts on
    Done,
};

// The flag states a crossing can be re-tagged with. Re-tagging clears the deleted byte, so a
// deleted crossing comes back this way; Green also clears the forced count.
enum class CrossingTag
{
    PreStart,
    Green,
    Caution,
    CautionScore,
    RedFlag,
};
RowsEdit TagCrossings(CRaceData &race, int first, int last, CrossingTag tag);

// Force Count: every selected crossing that did not count, is under no flag and not deleted
// is to count.
RowsEdit ForceCount(CRaceData &race, int first, int last);

// Insert Manual Crossing: a counted crossing by hand for the racer, before the crossing of the
// row (halfway between it and the entry before, or a second before the first), or a second
// after the last entry for the row after the log, with the state bytes of that crossing. It
// passes the minimum time and power as a decoder crossing that met them would. The index it
// went to; none when the log is empty, there is no racer (0) or the row is neither in the log
// nor right after it.
std::optional<std::size_t> InsertManualCrossing(CRaceData &race, int row, std::int32_t txId);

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
// Delete Crossing on selected rows, from the last up so that a removal does not move the rows
// still to come: the rows whose crossing was deleted or removed, in that order.
std::vector<int> DeleteCrossings(CRaceData &race, int first, int last);

// Insert Lap: a counter marker, with the state bytes of the entry it goes before (of the last
// entry when it goes at the end); every later crossing is credited a lap. At a decoder time:
// in time order. At a row: halfway between the row's entry and the one before, a second before
// the first entry, or a second after the last for the row after the log. The marker's index;
// none when the log is empty or the row is neither in the log nor right after it.
std::optional<std::size_t> InsertCounterMarker(CRaceData &race, std::int64_t ticks);
std::optional<std::size_t> InsertLap(CRaceData &race, int row);
// Delete Lap: the counter markers made by hand among the selected rows leave the log. Their
// count.
std::size_t DeleteLaps(CRaceData &race, int first, int last);

// The finish flag moved from its row to another: put just before the crossing of `toRow`
// (after the last entry for the row after the log), the racers' finish taken again from the
// crossings after it and the session rescored. What the finish had deleted before is derived
// anew; crossings the operator deleted stay deleted. The flag's new row; none when `fromRow`
// does not hold the finish flag, a row lies outside the log (`toRow` may be the row after it)
// or the rows are the same.
std::optional<int> MoveFinishMarker(CRaceData &race, int fromRow, int toRow);

// Insert Finish Flag: the finish flag already in the log moves to the row; otherwise a new one
// goes before the row's crossing (after the last entry for the last row or the row after the
// log).
enum class FinishFlagEdit
{
    TooFewEntries, // fewer than two entries: nothing was done
    NoRow,         // no row, or a row beyond the row after the log: nothing was done
    Unchanged,     // the flag already in place
    Inserted,
    Moved,
};
struct FinishFlagResult
{
    FinishFlagEdit edit = FinishFlagEdit::TooFewEntries;
    int fromRow = 0; // where the flag moved from and to
    int flagRow = 0;
};
FinishFlagResult InsertFinishFlag(CRaceData &race, int row);
// Delete Finish Flag: the lowest finish flag among the selected rows leaves the log; while
// timing runs the session is out of its finish. The crossings the finish had deleted count
// again at the rescore. EmptyLog, NoRowInLog, NoneFound when no flag was selected, or Done.
RowsEdit DeleteFinishFlag(CRaceData &race, int first, int last);

// Adjust Laps: the racer's lap adjustment (and his note, when one is given), then his place
// among the others. False when the racer has no place in the standings.
bool AdjustRacerLaps(CRaceData &race, CRaceEngine &engine, std::int32_t txId, std::int32_t adjust,
                     const std::optional<std::string> &note = std::nullopt);

// What the Notes command shows of the racer of a place-grid row (the standings' entry
// row - 1): his identification ("Car No: " and the car number of his assignment, else "ID="
// and the transponder), laps, lap adjustment and note. None for a row without a racer.
struct RacerNotes
{
    std::int32_t txId = 0;
    std::string carText;
    std::int32_t laps = 0;
    std::int32_t adjust = 0;
    std::string note;
};
std::optional<RacerNotes> RacerNotesAt(const CRaceData &race, int row);
// The same for the racer with the transponder, wherever the standings put him; none when he
// is not (or no longer) among them.
std::optional<RacerNotes> RacerNotesOf(const CRaceData &race, std::int32_t txId);

// The lap adjustment the operator may give: from the one that leaves the racer 0 shown laps to
// his laps + 100, within the spin control's 16 bits; and the laps as the grids show them.
struct LapAdjustRange
{
    int low = 0;
    int high = 0;
    int shownLaps = 0;
};
LapAdjustRange AdjustRangeOf(std::int32_t laps, std::int32_t adjust, bool countFirstCross);

// The place-grid row of the racer (his place in the qualifying order in qualifying, else in
// the standings); 0 when he has none. The caller holds the race-data mutex.
int PlaceGridRowOf(const CRaceData &race, std::int32_t txId);
