#pragma once

#include "ui/setup/dialogs/numberentrydialog.h"

// "Enter Minimum Power (dB)": "MinPower", the minimum power in dB (the race data keeps half-dB
// steps, so the option is kept within what its byte holds).
class CDlgMinPower : public CNumberEntryDialog
{
public:
    static constexpr int kDialogId = 145;
    static constexpr int kValueEdit = 1053;

    explicit CDlgMinPower(QWidget *parent = nullptr);
};
