// The Timing page's commands that open windows of their own or act on a racer: the line-up,
// the transponder check, the statistics, adding a driver and assigning a place.

#include "ui/timing/dlgtiming.h"

#include "ui/dialogs/dlgstatistics.h"
#include "ui/dialogs/dlgtranspondercheck.h"

void CDlgTiming::ShowLineupWindow(bool) {}

void CDlgTiming::WriteLiveRaceData() {}

void CDlgTiming::ShowTransponderCheck(bool reset)
{
    if (m_pTransponderCheck && reset)
        m_pTransponderCheck->FillGrids(true);
}

void CDlgTiming::ShowStatistics()
{
    if (!m_pStatistics)
        m_pStatistics = new CDlgStatistics;
    m_pStatistics->show();
    m_pStatistics->raise();
    m_pStatistics->update();
}

void CDlgTiming::OnDecoderErrors()
{
    if (m_pStatistics)
        m_pStatistics->UpdateCounters();
}

void CDlgTiming::OnAddDriver() {}

void CDlgTiming::OnPlaceAssign() {}

void CDlgTiming::OnQualifyAssign() {}
