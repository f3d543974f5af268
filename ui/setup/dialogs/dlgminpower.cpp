/*
 * Sets up the shared number dialog for the MinPower option, digits only and without a warning.
 */
#include "ui/setup/dialogs/dlgminpower.h"

#include "options/optiontable.h"

CDlgMinPower::CDlgMinPower(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Minimum Power (dB)", kValueEdit,
                          "dB", Option::MinPower, true, nullptr},
                         parent)
{
}
