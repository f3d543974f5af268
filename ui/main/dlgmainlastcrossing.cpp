// The main window's handler of each crossing that the decoder reader hands over and waits for.

#include "ui/main/dlgmain.h"

#include "ui/timing/dlgtiming.h"

LRESULT CDlgMain::OnLastCrossing(WPARAM number, LPARAM)
{
    // The RMonitor feed belongs to the Timing page.
    return m_crossingOutputs.OnLastCrossing(m_pTiming ? &m_pTiming->RMonitorFeed() : nullptr, number);
}
