#pragma once

#include "tests/peers/zarndecoderpeer.h"

#include <cstdint>
#include <string>

class TempDir;

// The session a program timed on a ZARN decoder until it was killed after its first
// kKilledAfter crossings: a field of kRacers crossing in turn, a crossing a second of the
// decoder's clock from kBaseSeconds on. A numbering the decoder began again meanwhile is timed
// `later` seconds on.
namespace KilledZarnSession {

constexpr std::uint32_t kRacers = 20;
constexpr std::uint32_t kKilledAfter = 100;
constexpr std::uint64_t kBaseSeconds = 780000000;

inline std::int64_t Ticks(std::uint32_t sequence, std::uint64_t later = 0)
{
    return static_cast<std::int64_t>((kBaseSeconds + later + sequence) << 16);
}
inline ZarnCrossing Crossing(std::uint32_t sequence, std::uint64_t later = 0)
{
    return FieldZarnCrossing(sequence, kRacers, static_cast<std::uint64_t>(Ticks(sequence, later)));
}

// What the killed program left in its data folder: the recovery file (written by the shell
// given, from the session's crossings) and "CurSeqNum.DAT" naming the session.
void LeaveIn(const std::string &shell, const TempDir &dir);

} // namespace KilledZarnSession
