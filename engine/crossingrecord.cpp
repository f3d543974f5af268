/*
 * Fills in and reads single crossing records: marker entries, flag letters and deletions by the
 * finish, with no state kept between calls.
 */
#include "engine/crossingrecord.h"

CrossingRecord MakeMarker(std::int32_t markerTx, std::int64_t time)
{
    CrossingRecord marker;
    marker.m_txId = markerTx;
    marker.m_time = time;
    marker.m_hits = 255;
    marker.m_bMinTimeOk = 1;
    marker.m_bMinPowerOk = 1;
    marker.m_bManual = 1;
    return marker;
}

std::string DescribeCrossingFlags(const CrossingRecord &crossing)
{
    // The t and p rows test for a cleared bit, so a default record reads "tp", while one from
    // MakeMarker reads "M".
    const struct
    {
        bool set;
        char letter;
    } flags[] = {
        {crossing.m_bPreStart != 0, 'P'},   {crossing.m_bCaution != 0, 'C'},
        {crossing.m_bCautionScore != 0, 'S'}, {crossing.m_bRestart != 0, 'R'},
        {crossing.m_bDeleted != 0, 'D'},    {crossing.m_bManual != 0, 'M'},
        {crossing.m_bForceCount != 0, 'F'}, {crossing.m_bMinTimeOk == 0, 't'},
        {crossing.m_bMinPowerOk == 0, 'p'}, {crossing.m_bBattery != 0, 'B'},
    };
    std::string letters;
    for (const auto &flag : flags)
        if (flag.set)
            letters += flag.letter;
    return letters.empty() ? "-" : letters;
}

void DeleteAfterFinish(CrossingRecord &crossing)
{
    // Tested before m_bDeleted is set, or no deletion would be marked; a second call changes
    // nothing.
    if (!crossing.m_bDeleted)
        crossing.m_bFinishDeleted = 1;
    crossing.m_bDeleted = 1;
}
