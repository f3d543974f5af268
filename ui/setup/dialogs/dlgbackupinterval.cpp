/*
 * Sets up the shared number-entry dialog for one option and leaves all the work to it.
 */
#include "ui/setup/dialogs/dlgbackupinterval.h"

#include "options/optiontable.h"

CDlgBackupInterval::CDlgBackupInterval(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Backup Transponder Time Interval", kValueEdit,
                          "Seconds", Option::BackupInterval, true, nullptr},
                         parent)
{
}
