#pragma once

#include <array>
#include <cstddef>

class CRaceData;

// The commands of the Timing page's bottom band whose use depends on the session.
enum class SessionCommand
{
    PreStart,
    Start,
    Caution,
    CautionScore,
    RedFlag,
    Finish,
    Stop,
    Continue,
    Lineup,
    RefreshNetwork,
};
inline constexpr std::size_t kSessionCommandCount = 10;

using CommandStates = std::array<bool, kSessionCommandCount>;

inline bool IsEnabled(const CommandStates &states, SessionCommand command)
{
    return states[static_cast<std::size_t>(command)];
}

// Which commands the operator can use in the session's flag state. While a session is timed
// STOP and "Refresh Network" are always there, PRE-START and CONTINUE never, and the flags are
// those that lead somewhere from the state; LINEUP belongs to the caution and red-flag periods.
// While stopped only a new session or a continued one can begin, once a session can start at
// all (a decoder has answered, the demo decoder runs, or a session has already been stopped).
CommandStates SessionCommandStates(const CRaceData &race, bool sessionCanStart);
