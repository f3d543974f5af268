#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CRaceData;

// Manual crossings for a racer named by his transponder, put into the log at a row of the
// all-crossings grid, where row r (r >= 1) shows entry r - 1 and row n + 1 is the empty row
// after the last of the n entries. Each is made under the race-data mutex and released; the
// rescore is the caller's.

// Inside the log the crossing goes before the row's entry, at the midpoint between it and the
// entry before (one second before it at row 1), with 255 hits and power 200, the entry's four
// state bytes and marker offset and the racer's next lap number; at row n + 1 it goes one
// second after the last entry, with 200 hits and power 0 and that entry's state bytes. Both
// are manual and counted. Any other row, and an empty log, insert nothing. The index of the
// new entry.
std::optional<std::size_t> InsertManualCrossingAt(CRaceData &race, std::int32_t txId, int row);

// The Timing page's Add Driver after the Quick Add dialog chose an entry of the working
// assignment list.
enum class AddDriverOutcome
{
    NoSuchEntry, // the index lies outside the working list: nothing changes
    EmptyLog,    // the transponder became the last quick-add choice; nothing was inserted
    NotInserted, // the row lies neither in the log nor just after it; nothing was inserted
    Inserted,
};
// The entry's transponder becomes the last quick-add choice (given back in txId), then its
// manual crossing goes in at the row as above. After anything but NoSuchEntry and EmptyLog the
// session is to be rescored and published.
AddDriverOutcome AddDriverCrossing(CRaceData &race, int assignmentIndex, int row, std::int32_t &txId);
