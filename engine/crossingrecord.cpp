#include "engine/crossingrecord.h"

std::string DescribeCrossingFlags(const CrossingRecord &crossing)
{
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
