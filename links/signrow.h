#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one position of the scoreboard shows, as it was last sent.
struct SignRow
{
    std::int32_t m_txId = 0;
    std::string m_carNo;
    std::uint32_t m_laps = 0;
};

// The board as last sent, indexed by position minus one. There is one board per process.
using SignRowTable = std::vector<SignRow>;
extern SignRowTable g_SignRows;

// When a stored row counts as changed: the type-0 board redraws a row whose laps moved, the
// other boards only a row that another racer took over (their lap counts are kept quietly).
enum class SignRowRule { TransponderOrLaps, TransponderOnly };

// Stores the row at the 1-based position, growing the table with empty rows to reach it.
// True when the row counts as changed and must be sent.
bool UpdateSignRow(SignRowTable &table, std::uint32_t position, const SignRow &row,
                   SignRowRule rule);
