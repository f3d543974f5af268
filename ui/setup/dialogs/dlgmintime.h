#pragma once

#include "ui/setup/dialogs/numberentrydialog.h"

// "Enter Minimum Lap Time": the minimum lap time in whole seconds, "MinTime".
class CDlgMinTime : public CNumberEntryDialog
{
public:
    static constexpr int kDialogId = 143;
    static constexpr int kValueEdit = 1039;

    explicit CDlgMinTime(QWidget *parent = nullptr);
};
