#include "engine/racerrecord.h"

#include "engine/txassignment.h"

void RacerRecord::TakeAssignment(const TxAssignment &assignment)
{
    m_txId = assignment.m_txId;
    m_carNo = assignment.m_carNo;
    m_firstName = assignment.m_firstName;
    m_lastName = assignment.m_lastName;
    m_misc = assignment.m_misc;
    m_qualifyTime = assignment.m_qualifyTime;
    if (!m_firstName.empty() && !m_lastName.empty())
        m_fullName = m_firstName + " " + m_lastName;
}

int CompareBestLap(const RacerRecord &a, const RacerRecord &b)
{
    const bool aTimed = a.m_bestLap > 0;
    const bool bTimed = b.m_bestLap > 0;
    if (aTimed != bTimed)
        return aTimed ? -1 : 1;
    if (!aTimed || a.m_bestLap == b.m_bestLap)
        return 0;
    return a.m_bestLap < b.m_bestLap ? -1 : 1;
}
