#include "links/recoveryrequest.h"

#include "engine/raceengine.h"
#include "links/decoderlink.h"

#include <algorithm>

int RecoverStoredCrossings(CRaceEngine &engine, const StoredCrossingRange &range,
                           std::uint32_t count, bool clearRaceData)
{
    if (count == 0)
        return 0;
    CRaceData &race = engine.RaceData();
    if (clearRaceData)
        race.Reset();
    std::int64_t next = range.firstStored;
    if (count < range.storedCount) {
        // A range heard of earlier than its count (the decoder did not answer this time) must
        // not lead before the first crossing held, nor wrap round.
        next = std::max<std::int64_t>(static_cast<std::int64_t>(range.lastStored) - count + 1,
                                      range.firstStored);
    }
    race.m_nextSeq = static_cast<std::uint32_t>(next);
    engine.m_bRecoveryPromptPending = 1;
    return 1;
}

int RecoverStoredCrossings(CDecoderLink &link, std::uint32_t count, bool clearRaceData)
{
    CRaceEngine &engine = link.Engine();
    const StoredCrossingRange range{engine.RaceData().m_recoverToSeq.load(),
                                    link.m_zarnFirstStored.load(), link.m_zarnStoredCount.load()};
    return RecoverStoredCrossings(engine, range, count, clearRaceData);
}
