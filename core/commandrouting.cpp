#include "core/commandrouting.h"

#include "core/pagehost.h"
#include "core/resultsfilecommands.h"

#include <algorithm>
#include <iterator>

namespace {

// The Assign page's grid menu: "&Delete Row", "&Copy", "&Paste".
constexpr int kAssignCommands[] = {32799, 32836, 32837};
// The Timing page's: the crossing grid's menu, the place grid's and the qualifying grid's.
constexpr int kTimingCommands[] = {32788, 32791, 32796, 32801, 32803, 32804, 32805, 32806, 32821,
                                   32822, 32823, 32825, 32832, 32833, 32835, 32843};

template<std::size_t N>
bool Holds(const int (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

} // namespace

CommandRoute RouteCommand(int shownPage, int commandId)
{
    if (commandId == ID_FILE_OPEN_RESULTS || commandId == ID_FILE_MERGE_RESULTS)
        return {CommandRoute::kNoPage, shownPage != PageHost::kTimingPage};
    if (commandId == ID_FILE_CLOSE_RESULTS && shownPage != PageHost::kTimingPage)
        return {CommandRoute::kNoPage, false, true};
    if (shownPage == PageHost::kAssignPage && Holds(kAssignCommands, commandId))
        return {PageHost::kAssignPage, false};
    if (shownPage == PageHost::kTimingPage && Holds(kTimingCommands, commandId))
        return {PageHost::kTimingPage, false};
    return {};
}
