// The session's own changes besides the flags: race or qualifying, a lap added by hand, and the
// operator's edits of the crossing log and of a racer's laps, each published as the table of the
// edits gives it.

#include "core/sessioncommands.h"

#include "core/crossingedits.h"
#include "core/sessionview.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "links/signwriter.h"
#include "outputs/sessionoutputs.h"
#include "platform/messagebox.h"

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

bool LogIsEmpty(const CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    return race.m_crossings.empty();
}

std::size_t LogSize(const CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    return race.m_crossings.size();
}

// The one box of the edits: a re-tag or a forced count whose selection holds no row of the
// log. Every other edit that finds nothing to change does nothing, or publishes as it is, and
// leaves the flag keys free: a modal box at a live desk would hold them off the page.
void TellNoCrossingsSelected()
{
    ShowMessageBox("No Crossings Selected!", "Tavrick", MB_OK, MB_ICONWARNING);
}

} // namespace

bool SessionCommands::ShowQualifying(bool qualify)
{
    const bool proceed =
        !m_sign.IsOpen() ||
        ShowMessageBox("Warning!  This will change the scoreboard.  Proceed?", "Tavrick", MB_YESNO,
                       MB_ICONQUESTION) == IDYES;
    if (proceed) {
        m_race.m_bQualify = qualify ? 1 : 0;
        if (m_sign.IsOpen()) {
            std::lock_guard lock(m_race.Mutex());
            ResetBoardForView(m_sign, m_race, qualify);
        }
    }

    // Whatever the answer, every output is given the view that holds now.
    m_outputs.Viewers().SendViewerMode(true, 0);
    m_outputs.Viewers().SendRaceState(true, 0);
    m_view->ShowSessionView(m_race.m_bQualify != 0);
    m_race.RebuildQualifyingOrder();
    SendRMonitorPlaces();
    UpdateScoreboardOnce();
    SendRunningOrder();
    if (!m_race.m_bTiming) {
        m_view->SetupResultsPane();
        m_race.BuildOfficialList(false);
        m_view->ResizeResultsRows();
    }
    return proceed;
}

bool SessionCommands::AddManualLap(std::int32_t txId)
{
    if (!::AddManualLap(m_race, txId))
        return false;
    Rescore();
    m_race.RebuildQualifyingOrder();
    m_view->RefillCrossings();
    m_view->ShowNewCrossings();
    // The single pane shows the racer who got the lap.
    m_view->ShowRacer(txId);
    UpdateScoreboardOnce();
    SendRunningOrder();
    SendRMonitorPlaces();
    return true;
}

void SessionCommands::TagCrossings(CrossingTag tag, int first, int last)
{
    PublishRetag(::TagCrossings(m_race, first, last, tag), tag == CrossingTag::PreStart);
}

void SessionCommands::ForceCount(int first, int last)
{
    PublishRetag(::ForceCount(m_race, first, last), false);
}

void SessionCommands::PublishRetag(RowsEdit edit, bool preStart)
{
    if (edit == RowsEdit::EmptyLog)
        return;
    if (edit == RowsEdit::NoRowInLog)
        TellNoCrossingsSelected();
    Rescore();
    if (preStart) {
        m_view->RedrawAllCrossings();
        m_view->ResizePlaceGridRows();
        m_view->RefillSingleRacer();
        std::lock_guard lock(m_race.Mutex());
        m_sign.ClearBoard();
        m_sign.RefreshBoard();
    } else {
        m_race.RebuildQualifyingOrder();
        {
            std::lock_guard lock(m_race.Mutex());
            m_sign.ClearBoard();
        }
        OnPassingsChanged();
    }
    SendRunningOrder();
    SendRMonitorPlaces();
}

bool SessionCommands::InsertManualCrossing(int row, std::int32_t txId)
{
    if (txId == 0 || LogIsEmpty(m_race))
        return false;
    const std::optional<std::size_t> index = ::InsertManualCrossing(m_race, row, txId);
    Rescore();
    m_race.RebuildQualifyingOrder();
    int placeRow = 0;
    {
        std::lock_guard lock(m_race.Mutex());
        placeRow = PlaceGridRowOf(m_race, txId);
    }
    if (placeRow > 0)
        m_view->SelectPlaceGridRow(placeRow);
    m_view->CrossingsLogged(LogSize(m_race));
    UpdateScoreboardOnce();
    SendRunningOrder();
    SendRMonitorPlaces();
    return index.has_value();
}

void SessionCommands::DeleteCrossings(int first, int last)
{
    if (LogIsEmpty(m_race))
        return;
    const std::vector<int> changed = ::DeleteCrossings(m_race, first, last);
    for (const int row : changed)
        m_view->CrossingRowChanged(row);
    Rescore();
    m_race.RebuildQualifyingOrder();
    OnPassingsChanged();
    SendRunningOrder();
    SendRMonitorPlaces();
}

void SessionCommands::InsertLap(int row)
{
    if (LogIsEmpty(m_race))
        return;
    ::InsertLap(m_race, row);
    Rescore();
    PublishFinishEdit();
}

void SessionCommands::DeleteLaps(int first, int last)
{
    if (LogIsEmpty(m_race))
        return;
    ::DeleteLaps(m_race, first, last);
    Rescore();
    PublishFinishEdit();
}

void SessionCommands::InsertFinishFlag(int row)
{
    const FinishFlagResult result = ::InsertFinishFlag(m_race, row);
    if (result.edit == FinishFlagEdit::TooFewEntries || result.edit == FinishFlagEdit::NoRow)
        return;
    // A flag that moved has been rescored with its move.
    if (result.edit == FinishFlagEdit::Moved)
        m_view->ShowFinishFlagMoved(result.fromRow, result.flagRow);
    else
        Rescore();
    PublishFinishEdit();
}

void SessionCommands::MoveFinishFlag(int fromRow, int toRow)
{
    const std::optional<int> flagRow = MoveFinishMarker(m_race, fromRow, toRow);
    m_view->ShowFinishFlagMoved(fromRow, flagRow.value_or(0));
    if (flagRow)
        PublishFinishEdit();
}

void SessionCommands::DeleteFinishFlag(int first, int last)
{
    if (::DeleteFinishFlag(m_race, first, last) == RowsEdit::EmptyLog)
        return;
    Rescore();
    PublishFinishEdit();
}

void SessionCommands::PublishFinishEdit()
{
    {
        std::lock_guard lock(m_race.Mutex());
        m_sign.ClearSignRows();
    }
    OnPassingsChanged();
    SendRunningOrder();
    SendRMonitorPlaces();
}

bool SessionCommands::StoreRacerNotes(std::int32_t txId, std::int32_t adjust, const std::string &note)
{
    if (!AdjustRacerLaps(m_race, m_engine, txId, adjust, note))
        return false;
    m_view->ResizePlaceGridRows();
    return true;
}
