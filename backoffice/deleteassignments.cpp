/*
 * Asks once for all the chosen lists, then deletes them one by one, passing over the one being
 * timed, and tells the caller which list name stays current.
 */
#include "backoffice/deleteassignments.h"

#include "backoffice/assignfolder.h"
#include "platform/messagebox.h"

#include <algorithm>

bool ConfirmListsDeletion(const std::vector<std::string> &names)
{
    std::string named;
    // The comma goes before every name but the first: A and B give "A", "B" with their quotes.
    for (const std::string &name : names)
        named += (named.empty() ? "\"" : ", \"") + name + "\"";
    const std::string text = (names.size() == 1 ? "Deleting the assignment list " : "Deleting the assignment lists ") +
                             named + ".\nDelete Cannot Be Undone! Continue?";
    return ShowMessageBox(text, "Tavrick", MB_YESNO, MB_ICONQUESTION) == IDYES;
}

std::string DeleteChosenAssignments(const std::vector<std::string> &chosen, const std::string &timed)
{
    if (!ConfirmListsDeletion(chosen))
        return timed;
    // With nothing timed no name matches, not even an empty one.
    const auto isTimed = [&timed](const std::string &name) { return !timed.empty() && EqualNoCase(name, timed); };
    const bool timedChosen = std::any_of(chosen.begin(), chosen.end(), isTimed);
    if (timedChosen)
        ShowMessageBox(timed + " currently being timed and will not be deleted");
    for (const std::string &name : chosen)
        if (!name.empty() && !isTimed(name))
            DeleteAssignmentFiles(name);
    return timedChosen ? timed : std::string();
}
