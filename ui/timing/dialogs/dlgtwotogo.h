#pragma once

#include "ui/timing/dialogs/flagwindow.h"

// "Two To Go": the leader has two laps to go.
class CDlgTwoToGo : public CFlagWindow
{
public:
    static constexpr int kDialogId = 245;

    CDlgTwoToGo();
};
