#include "ui/setup/dialogs/dlgmintime.h"

#include "engine/racedata.h"

CDlgMinTime::CDlgMinTime(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Minimum Lap Time", kValueEdit,
                          "Seconds", "MinTime", true, nullptr},
                         parent)
{
}

std::uint32_t CDlgMinTime::ShownValue() const
{
    return TheRaceData().m_minLapSeconds.load();
}
