#pragma once

#include <cstdint>

class CDecoderLink;
class CRaceEngine;

// The crossings the decoder holds, as its range reply gave them: the last stored sequence
// number, the first, and how many.
struct StoredCrossingRange
{
    std::uint32_t lastStored = 0;
    std::uint32_t firstStored = 0;
    std::uint32_t storedCount = 0;
};

// What the Recovery dialog's RECOVER does with the number of crossings the operator asks for.
// 0 changes nothing and gives 0: the Timing page then reads the recovery file back. Any other
// number resets the race data first when asked to, makes the next sequence to fetch the
// first of the last `count` crossings held (the first one held when `count` is not below
// what the decoder holds), marks the recovery question as pending and gives 1.
int RecoverStoredCrossings(CRaceEngine &engine, const StoredCrossingRange &range,
                           std::uint32_t count, bool clearRaceData);

// The same with the range the link last heard of: the last stored sequence is the race data's
// recover-to sequence, the first and the count are the link's.
int RecoverStoredCrossings(CDecoderLink &link, std::uint32_t count, bool clearRaceData);
