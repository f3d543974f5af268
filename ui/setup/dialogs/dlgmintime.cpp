/*
 * Sets up the shared number dialog for the MinTime option, digits only and without a warning.
 */
#include "ui/setup/dialogs/dlgmintime.h"

#include "options/optiontable.h"

CDlgMinTime::CDlgMinTime(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Minimum Lap Time", kValueEdit,
                          "Seconds", Option::MinTime, true, nullptr},
                         parent)
{
}
