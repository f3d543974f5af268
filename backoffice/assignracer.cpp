/*
 * Copies one racer's texts out of the race data and writes edited ones back, finding him by
 * transponder number. Lists are touched only under the race-data mutex. A write changes the
 * standings first, then copies the finished record over his entries in the other two lists, so
 * that they agree.
 */
#include "backoffice/assignracer.h"

#include "engine/racedata.h"

#include <mutex>

bool ReadRacerNames(CRaceData &race, std::int32_t txId, RacerNames &names)
{
    // A local copy, so that the lock covers just the search and the texts are handed over after it
    // is released.
    RacerRecord racer;
    {
        std::lock_guard lock(race.Mutex());
        if (!race.m_racers.FindRacer(racer, txId)) {
            names = {};
            return false;
        }
    }
    names = {racer.m_carNo, racer.m_firstName, racer.m_lastName, racer.m_misc};
    return true;
}

bool WriteRacerNames(CRaceData &race, std::int32_t txId, const RacerNames &names)
{
    std::lock_guard lock(race.Mutex());
    const POSITION position = race.m_racers.FindPosition(txId);
    if (!position)
        return false;
    // The whole record is copied, changed and put back, so members other than the texts keep their
    // values.
    RacerRecord racer = race.m_racers.GetAt(position);
    racer.m_carNo = names.carNo;
    racer.m_firstName = names.firstName;
    racer.m_lastName = names.lastName;
    racer.m_misc = names.misc;
    racer.m_fullName = names.firstName.empty() ? std::string() : names.firstName + " ";
    racer.m_fullName += names.lastName;
    race.m_racers.SetAt(position, racer);
    for (RacerRecord &sorted : race.m_sortedRacers)
        if (sorted.m_txId == txId) {
            sorted = racer;
            break;
        }
    if (const POSITION official = race.FindOfficialPosition(txId))
        race.m_officialList.SetAt(official, racer);
    return true;
}
