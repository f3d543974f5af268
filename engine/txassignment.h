#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who carries which transponder: one row of an assignment list.
struct TxAssignment
{
    std::string m_carNo;
    std::string m_lastName;
    std::string m_firstName;
    // Two texts of the assignment files that the race engine neither reads nor writes.
    std::string m_extra1;
    std::string m_extra2;
    std::string m_misc;
    std::int32_t m_txId = 0;
    std::int32_t m_backupTxId = 0; // second transponder of the same racer, 0 = none
    std::int64_t m_qualifyTime = 0;
};

using AssignmentList = std::vector<TxAssignment>;
