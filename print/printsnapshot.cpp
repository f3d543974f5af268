/*
 * Copies options, race values and the lists a printout of the given kind needs into one object, so
 * that printing can go on without the race mutex. Lists the kind does not need stay empty.
 */
#include "print/printsnapshot.h"

#include "engine/options.h"

#include <mutex>

// The pointer leads into this snapshot's racers and lasts as long as that list is left alone. For
// kinds 3 and 6 to 8 the list is empty, so the result is null.
const RacerRecord *PrintSnapshot::FindRacer(std::int32_t txId) const
{
    for (const RacerRecord &racer : racers)
        if (racer.m_txId == txId)
            return &racer;
    return nullptr;
}

PrintSnapshot TakePrintSnapshot(const CRaceData &race, int kind)
{
    PrintSnapshot data;
    data.orgName = g_OrgName;
    data.imagePath = g_PrintImagePath;
    data.makerWebAddress = g_MakerWebAddress;
    data.precision = g_Precision;
    data.ticksPerSecond = g_TicksPerSecond != 0 ? g_TicksPerSecond.load() : 1.0;
    data.printImage = race.m_bPrintImage == 1;
    data.countFirstCross = race.m_bCountFirstCross != 0;
    data.qualify = race.m_bQualify != 0;
    data.sortByMisc = race.m_bSortByMisc != 0;
    data.trackLength = race.m_trackLength;
    data.elapsed = race.m_elapsed;
    data.startTime = race.m_startTime;
    data.finishTime = race.m_finishTime;

    const bool crossings = kind == 4 || kind == 5 || kind == 9 || kind == 10;
    // Held until the return, so the lists and the log are copied under one lock.
    std::lock_guard lock(race.Mutex());
    data.raceDate = race.m_raceDate;
    data.notes = race.m_strPrintNotes;
    if (kind == 1 || kind == 2 || crossings)
        data.racers = race.m_racers;
    if (kind == 3)
        data.sortedRacers = race.m_sortedRacers;
    if (kind >= 6 && kind <= 8)
        data.officialList = race.m_officialList;
    if (crossings) {
        // Only the all-crossings printout and the lap chart ask who led each lap.
        CRaceData::LogCopy log = race.CopyLog(kind == 4 || kind == 9);
        data.crossings = std::move(log.crossings);
        data.leadsLap = std::move(log.leadsLap);
    }
    return data;
}
