#include "backoffice/deleteassignments.h"

#include "backoffice/assignfolder.h"
#include "platform/messagebox.h"

#include <algorithm>

std::string DeleteChosenAssignments(const std::vector<std::string> &chosen, const std::string &timed)
{
    if (ShowMessageBox("Delete Cannot Be Undone! Continue?", "Tavrick", MB_YESNO, MB_ICONQUESTION) != IDYES)
        return timed;
    const auto isTimed = [&timed](const std::string &name) { return !timed.empty() && EqualNoCase(name, timed); };
    const bool timedChosen = std::any_of(chosen.begin(), chosen.end(), isTimed);
    if (timedChosen)
        ShowMessageBox(timed + " currently being timed and will not be deleted");
    for (const std::string &name : chosen)
        if (!name.empty() && !isTimed(name))
            DeleteAssignmentFiles(name);
    return timedChosen ? timed : std::string();
}
