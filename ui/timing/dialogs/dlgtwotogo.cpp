/*
 * Supplies the flag window base with its id, caption, picture and place key.
 */
#include "ui/timing/dialogs/dlgtwotogo.h"

#include "resources/resourceids.h"

CDlgTwoToGo::CDlgTwoToGo()
    : CFlagWindow(kDialogId, QStringLiteral("Two To Go"), IDB_TWO_TO_GO, "2ToGoWndSize")
{
}
