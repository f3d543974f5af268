#pragma once

#include <cstdint>

class CRaceData;

// The commands of the Timing page's bottom band whose use depends on the session. Each is
// described once, with its button's id, its shell name and its handler, in
// core/sessioncommandtable.h.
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

// Which of the session's commands can be used.
class CommandStates
{
public:
    void Enable(SessionCommand command) { m_enabled |= Bit(command); }
    bool IsEnabled(SessionCommand command) const { return (m_enabled & Bit(command)) != 0; }
    bool operator==(const CommandStates &) const = default;

private:
    static constexpr std::uint32_t Bit(SessionCommand command)
    {
        return std::uint32_t{1} << static_cast<unsigned>(command);
    }

    std::uint32_t m_enabled = 0;
};

// Which commands the operator can use in the session's flag state. While a session is timed
// STOP and "Refresh Network" are always there, PRE-START and CONTINUE never, and the flags are
// those that lead somewhere from the state; LINEUP belongs to the caution and red-flag periods.
// While stopped only a new session or a continued one can begin, once a session can start at
// all (a decoder has answered, the demo decoder runs, or a session has already been stopped).
CommandStates SessionCommandStates(const CRaceData &race, bool sessionCanStart);
