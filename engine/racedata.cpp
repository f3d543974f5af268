#include "engine/racedata.h"

CRaceData &TheRaceData()
{
    static CRaceData raceData;
    return raceData;
}
