// The session's own changes besides the flags: race or qualifying, and a lap added by hand.

#include "ui/core/sessioncommands.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "links/rmonitorfeed.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "platform/messagebox.h"
#include "ui/core/crossingedits.h"
#include "ui/core/sessionview.h"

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

bool SessionCommands::ShowQualifying(bool qualify)
{
    const bool proceed =
        !m_sign.m_bPortOpen ||
        ShowMessageBox("Warning!  This will change the scoreboard.  Proceed?", "Tavrick", MB_YESNO,
                       MB_ICONQUESTION) == IDYES;
    if (proceed) {
        m_race.m_bQualify = qualify ? 1 : 0;
        if (m_sign.m_bPortOpen) {
            std::lock_guard lock(m_race.Mutex());
            ResetBoardForView(m_sign, m_race, qualify);
        }
    }

    // Whatever the answer, every output is given the view that holds now.
    if (m_viewers) {
        m_viewers->SendViewerMode(true, 0);
        m_viewers->SendRaceState(true, 0);
    }
    m_view.ShowSessionView(m_race.m_bQualify != 0);
    m_race.RebuildQualifyingOrder();
    SendRMonitorPlaces();
    UpdateScoreboardOnce();
    SendRunningOrder();
    if (!m_race.m_bTiming) {
        m_view.SetupResultsPane();
        m_race.BuildOfficialList(false);
        m_view.ResizeResultsRows();
    }
    return proceed;
}

bool SessionCommands::AddManualLap(std::int32_t txId)
{
    if (!::AddManualLap(m_race, txId))
        return false;
    Rescore();
    m_race.RebuildQualifyingOrder();
    m_view.RefillCrossings();
    m_view.ShowNewCrossings();
    // The single pane shows the racer who got the lap.
    m_view.ShowRacer(txId);
    UpdateScoreboardOnce();
    SendRunningOrder();
    SendRMonitorPlaces();
    return true;
}
