#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class CRaceData;

// The edits of the racers' flag bytes and of the crossing log that the flag buttons make. Each
// takes the race-data mutex itself and leaves the rescoring to the caller, which must not hold
// the mutex then. Crossings whose transponder has no racer (the markers among them) are passed
// over by every scan.

// Removes the newest finish marker: the crossings that the finish deleted after it count again
// at the next rescore, wherever the racer no longer finishes before them (START after FINISH,
// and CONTINUE, whose race goes on). Crossings the operator deleted stay deleted. False when
// the log holds none.
bool RemoveNewestFinishMarker(CRaceData &race);

// Re-tags the crossings since the leader last led a lap, his crossing included, as made under
// caution (scored caution cleared), or under the red flag. Nothing is tagged when the newest
// crossing is under caution or the red flag already (or, for the red flag, in pre-start), and
// the scan stops at a crossing of the pre-start or the red flag; the caution scan also ends at a
// crossing already under caution. True when the session is to be rescored: always, unless
// nothing was tagged because of the newest crossing or a start or restart before it. `before`:
// the key came before the log's entry at that index (the newest crossing is the one before it),
// for a key whose moment lies among crossings that came in later; none for the log's end.
bool TagCautionLaps(CRaceData &race, std::optional<std::size_t> before = std::nullopt);
// Where a key stands in the log whose decoder crossings from the sequence on were made after
// it, and every other one before (those fetched back from the decoder's store too): the index
// of the entry after the newest decoder crossing made before it. Takes the race-data mutex.
std::size_t KeyPlaceBefore(CRaceData &race, std::uint32_t madeAfterFrom);
bool TagRedFlagLaps(CRaceData &race, std::optional<std::size_t> before = std::nullopt);
