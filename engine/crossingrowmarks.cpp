/*
 * Carries three marks between a crossing and its row, in both directions.
 */
#include "engine/crossingrowmarks.h"

CrossingRowMarks CrossingRowMarks::Of(const CrossingRecord &crossing)
{
    return {crossing.ReadFromBackup() ? crossing.m_readTxId : 0, crossing.m_bYellowFrozen != 0,
            crossing.m_bFinishDeleted != 0};
}

void CrossingRowMarks::ApplyTo(CrossingRecord &crossing) const
{
    // Needs m_txId set beforehand: a read id equal to it becomes 0.
    crossing.m_readTxId = readTxId != crossing.m_txId ? readTxId : 0;
    crossing.m_bYellowFrozen = yellowFrozen;
    crossing.m_bFinishDeleted = finishDeleted;
}
