/*
 * Remembers the rows last sent to the board and tells the caller whether a new row has to go out.
 */
#include "links/signrow.h"

SignRowTable g_SignRows;

bool UpdateSignRow(SignRowTable &table, std::uint32_t position, const SignRow &row,
                   SignRowRule rule)
{
    if (position == 0)
        return false;
    if (table.size() < position) {
        table.resize(position);
        table[position - 1] = row;
        return true;
    }
    SignRow &stored = table[position - 1];
    const bool otherRacer = stored.m_txId != row.m_txId;
    const bool otherLaps = stored.m_laps != row.m_laps;
    if (otherRacer || (rule == SignRowRule::TransponderOrLaps && otherLaps)) {
        stored = row;
        return true;
    }
    // Only TransponderOnly gets here with a new lap count; it is stored without asking for a send.
    stored.m_laps = row.m_laps;
    return false;
}
