#include "ui/setup/dialogs/dlgminpower.h"

#include "engine/racedata.h"

CDlgMinPower::CDlgMinPower(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Minimum Power (dB)", kValueEdit,
                          "dB", "MinPower", true, nullptr},
                         parent)
{
}

std::uint32_t CDlgMinPower::ShownValue() const
{
    return TheRaceData().m_minPower.load() / 2u;
}
