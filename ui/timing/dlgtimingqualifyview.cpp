// "Qualify View": the session switches between race and qualifying. The place grid changes its
// columns, and the scoreboard, the viewers and the RMonitor clients follow.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/flagbar.h"

#include <QPushButton>

void CDlgTiming::OnQualifyView()
{
    QPushButton *view = m_clocks->QualifyView();
    const bool toQualify = view->isChecked();
    if (toQualify)
        SavePlaceGridWidths();
    else
        SaveQualifyGridWidths();
    if (m_sessionCommands.ShowQualifying(toQualify))
        m_flags->ShowPrintKind(toQualify);
    else
        view->setChecked(!toQualify);
}

void CDlgTiming::ShowSessionView(bool)
{
    SetupPlaceGrid();
    ResizePlaceGridRows();
    m_pAllPane->Grid()->Refresh();
    m_pSinglePane->Grid()->Refresh();
}
