/*
 * Folds rows that arrive sorted by moto into one text per moto; only adjacent rows are joined.
 */
#include "backoffice/motoentries.h"

#include "platform/cformat.h"

std::vector<std::string> BuildMotoEntries(CEventClassSource &source)
{
    std::vector<std::string> entries;
    std::string classDesc, classIdText, entry;
    int moto = 0;
    int previousMoto = -1;
    bool any = false;
    for (bool first = true; source.GetNextEventClass(classDesc, classIdText, moto, first);
         first = false) {
        // Without the flag, a first row with moto -1 would be joined to an entry never begun.
        if (any && moto == previousMoto) {
            entry += "," + classDesc;
            continue;
        }
        if (any)
            entries.push_back(entry);
        entry = FormatC("%i,", moto) + classDesc;
        previousMoto = moto;
        any = true;
    }
    // The last moto has no following row to push it.
    if (any)
        entries.push_back(entry);
    return entries;
}
