// "Qualify View": the session switches between race and qualifying. The place grid changes its
// columns, and the scoreboard, the viewers and the RMonitor clients follow.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "links/signwriter.h"
#include "platform/messagebox.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"

#include <QPushButton>

#include <mutex>

namespace {

// The board starts over in the view's display mode, under the flag that holds now.
void ResetBoardForView(CSignWriter &sign, const CRaceData &race, bool qualify)
{
    sign.ClearBoard();
    if (qualify)
        sign.SendDisplayModeTime();
    else
        sign.SendDisplayModeLaps();
    if (race.m_bCaution || race.m_bCautionScore)
        sign.SendYellowFlag();
    else if (race.m_bRedFlag)
        sign.SendRedFlag();
    else
        sign.SendGreenFlag();
}

} // namespace

void CDlgTiming::OnQualifyView()
{
    CRaceData &race = TheRaceData();
    CSignWriter &sign = TheSignWriter();
    const bool toQualify = m_chkQualifyView->isChecked();
    if (toQualify)
        SavePlaceGridWidths();
    else
        SaveQualifyGridWidths();
    const bool proceed =
        !sign.m_bPortOpen ||
        ShowMessageBox("Warning!  This will change the scoreboard.  Proceed?", "Tavrick", MB_YESNO,
                       MB_ICONQUESTION) == IDYES;
    if (proceed) {
        m_btnPrintPlace->setText(toQualify ? QStringLiteral("Qualify") : QStringLiteral("Place"));
        race.m_bQualify = toQualify ? 1 : 0;
        if (sign.m_bPortOpen) {
            std::lock_guard lock(race.Mutex());
            ResetBoardForView(sign, race, toQualify);
        }
    } else {
        m_chkQualifyView->setChecked(!toQualify);
    }

    // Whatever the answer, every output is given the view that holds now.
    CDlgMain *main = MainWindow();
    if (main) {
        main->SendViewerMode();
        main->SendRaceState(1, 0);
    }
    SetupPlaceGrid();
    RebuildQualifyingOrder();
    SendRMonitorRaceInfoAll(0);
    SendRMonitorQualInfoAll(0);
    ResizePlaceGridRows();
    UpdateScoreboardOnce();
    if (main)
        main->SendRunningOrder(1, 0);
    m_pAllPane->Grid()->Refresh();
    m_pSinglePane->Grid()->Refresh();
    if (!race.m_bTiming) {
        m_pResultsPane->SetupGrid();
        race.BuildOfficialList(false);
        m_pResultsPane->ResizeRows();
    }
}
