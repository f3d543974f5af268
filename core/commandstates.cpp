/*
 * Maps the race's flag state to the set of session commands the operator can use, each timed state
 * adding its own flags before a shared last step.
 */
#include "core/commandstates.h"

#include "engine/racedata.h"

#include <initializer_list>

CommandStates SessionCommandStates(const CRaceData &race, bool sessionCanStart)
{
    CommandStates states;
    const auto enable = [&states](std::initializer_list<SessionCommand> commands) {
        for (SessionCommand command : commands)
            states.Enable(command);
    };
    using enum SessionCommand;
    switch (race.GetFlagState()) {
    case FlagState::Stopped:
        if (sessionCanStart)
            enable({PreStart, Start, Continue});
        // Returning here skips the shared step below, so Stop and RefreshNetwork stay off while
        // nothing is timed; when no session can start the set is empty.
        return states;
    case FlagState::PreStart:
    case FlagState::Finish:
        enable({Start});
        break;
    case FlagState::Caution:
        enable({Start, CautionScore, RedFlag, Finish, Lineup});
        break;
    case FlagState::CautionScore:
        enable({Start, Caution, RedFlag, Finish, Lineup});
        break;
    case FlagState::RedFlag:
        enable({Start, Finish, Lineup});
        break;
    case FlagState::Green:
        enable({Caution, CautionScore, RedFlag, Finish});
        break;
    }
    enable({Stop, RefreshNetwork});
    return states;
}
