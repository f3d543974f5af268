#pragma once

#include "ui/setup/dialogs/numberentrydialog.h"

// "Enter Min Hits Accepted (Squelch)": the fewest hits a crossing must have, "MinHits".
class CDlgMinHits : public CNumberEntryDialog
{
public:
    static constexpr int kDialogId = 205;
    static constexpr int kValueEdit = 1257;

    explicit CDlgMinHits(QWidget *parent = nullptr);
};
