#pragma once

#include "ui/setup/dialogs/numberentrydialog.h"

// "Enter Backup Transponder Time Interval": "BackupInterval", the window in seconds within which
// the crossings of a racer's two transponders are one passing.
class CDlgBackupInterval : public CNumberEntryDialog
{
public:
    static constexpr int kDialogId = 192;
    static constexpr int kValueEdit = 1234;

    explicit CDlgBackupInterval(QWidget *parent = nullptr);
};
