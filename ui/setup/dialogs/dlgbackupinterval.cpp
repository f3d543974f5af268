#include "ui/setup/dialogs/dlgbackupinterval.h"

#include "engine/racedata.h"

CDlgBackupInterval::CDlgBackupInterval(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Backup Transponder Time Interval", kValueEdit,
                          "Seconds", "BackupInterval", true, nullptr},
                         parent)
{
}

std::uint32_t CDlgBackupInterval::ShownValue() const
{
    return TheRaceData().m_backupIntervalSec.load();
}
