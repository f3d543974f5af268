#pragma once

#include <cstdint>

class CRaceData;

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
// manual crossing goes in at the row of the all-crossings grid as Insert Manual Crossing puts
// it. After anything but NoSuchEntry and EmptyLog the
// session is to be rescored and published.
AddDriverOutcome AddDriverCrossing(CRaceData &race, int assignmentIndex, int row, std::int32_t &txId);
