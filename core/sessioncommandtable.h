#pragma once

#include "core/commandstates.h"
#include "core/sessioncommands.h"

#include <cstddef>
#include <iterator>
#include <string_view>

// Each of the session's commands described once, without a window: which command it is, the
// control id of its button, its one name in tavrick-sh (its word after "flag" and its field of
// "STATES"), the session's handler that runs it, and whether it is a flag command. The Timing
// page adds the caption, key and icon of each button and makes its buttons and keys from these
// rows, its flag band among them; the shell makes "flag" and "states" from them.
struct SessionCommandRow
{
    SessionCommand command;
    int id;
    const char *shellName;
    void (SessionCommands::*run)();
    // A flag command: it changes the flag state, the shell's "flag" runs it, and its function
    // key runs it whatever the state of its button (each flag command tests the state it runs
    // in itself, and the race director's flag must reach the session even while a decoder that
    // has not yet reported itself leaves the buttons disabled).
    bool flag;
};

// In the order of SessionCommand. The shell names are those the shell has always taken after
// "flag": a flag command is named by the flag it gives where it has one.
inline constexpr SessionCommandRow kSessionCommandRows[] = {
    {SessionCommand::PreStart, 1175, "prestart", &SessionCommands::PreStart, true},
    {SessionCommand::Start, 1021, "green", &SessionCommands::Start, true},
    {SessionCommand::Caution, 1022, "caution", &SessionCommands::Caution, true},
    {SessionCommand::CautionScore, 1176, "cautionscore", &SessionCommands::CautionScore, true},
    {SessionCommand::RedFlag, 1028, "red", &SessionCommands::RedFlag, true},
    {SessionCommand::Finish, 1179, "finish", &SessionCommands::Finish, true},
    {SessionCommand::Stop, 1023, "stopped", &SessionCommands::Stop, true},
    {SessionCommand::Continue, 1320, "continue", &SessionCommands::Continue, true},
    {SessionCommand::Lineup, 1070, "lineup", &SessionCommands::Lineup, false},
    {SessionCommand::RefreshNetwork, 1184, "refreshnetwork", &SessionCommands::RefreshNetwork, false},
};

namespace session_command_table {

// One row per command, in the order of the commands, and no id or shell name given twice.
// (That each row has a handler is tested where the rows are run: under its null-pointer
// sanitizer, GCC 12 takes no comparison of a pointer to a member as a constant expression.)
constexpr bool IsOneDescription()
{
    const std::size_t count = std::size(kSessionCommandRows);
    if (static_cast<std::size_t>(SessionCommand::RefreshNetwork) + 1 != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const SessionCommandRow &row = kSessionCommandRows[i];
        if (static_cast<std::size_t>(row.command) != i || row.shellName[0] == '\0')
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kSessionCommandRows[j].id == row.id ||
                std::string_view(kSessionCommandRows[j].shellName) == row.shellName)
                return false;
        }
    }
    return true;
}

} // namespace session_command_table

static_assert(session_command_table::IsOneDescription(),
              "every session command has one row, in the order of the commands, with its own id and shell name");

constexpr const SessionCommandRow &SessionCommandRowOf(SessionCommand command)
{
    return kSessionCommandRows[static_cast<std::size_t>(command)];
}

constexpr int SessionCommandId(SessionCommand command)
{
    return SessionCommandRowOf(command).id;
}

// The row of a shell name; null when no command has it.
constexpr const SessionCommandRow *FindSessionCommand(std::string_view shellName)
{
    for (const SessionCommandRow &row : kSessionCommandRows) {
        if (shellName == row.shellName)
            return &row;
    }
    return nullptr;
}
