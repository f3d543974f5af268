#pragma once

#include "ui/timing/dialogs/flagwindow.h"

// "Last Lap": the leader has begun his last lap; the white flag is due.
class CDlgLastLap : public CFlagWindow
{
public:
    static constexpr int kDialogId = 236;

    CDlgLastLap();
};
