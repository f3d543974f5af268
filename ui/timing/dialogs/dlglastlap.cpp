/*
 * Configures the last-lap window entirely through the CFlagWindow constructor's arguments.
 */
#include "ui/timing/dialogs/dlglastlap.h"

#include "resources/resourceids.h"

CDlgLastLap::CDlgLastLap()
    : CFlagWindow(kDialogId, QStringLiteral("Last Lap"), IDB_LAST_LAP, "LastLapWndSize")
{
}
