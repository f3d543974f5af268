// The Timing page's edits of the crossing log: the commands of the all-crossings pane's menu
// "Race" on the rows the pane stored when the menu opened, the finish flag dragged in that
// pane, and the place grid's Notes with the Adjust Laps dialog. The session's commands make
// each edit and publish it; what they show lands on the panes and the place grid here.

#include "ui/timing/dlgtiming.h"

#include "core/crossingedits.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"
#include "widgets/colortabctrl.h"
#include "widgets/commandtable.h"

#include <QAbstractButton>

#include <mutex>

namespace {

// Re-tagging and Force Count select the rows they act on again, so that they stay highlighted
// after the menu.
const CellRange &SelectedAgain(CDlgAllCrossings &pane)
{
    pane.ReselectRows();
    return pane.m_selection;
}

void Retag(SessionCommands &session, CDlgAllCrossings &pane, CrossingTag tag)
{
    const CellRange &rows = SelectedAgain(pane);
    session.TagCrossings(tag, rows.GetMinRow(), rows.GetMaxRow());
}

} // namespace

void CDlgTiming::BuildCrossingCommands()
{
    m_crossingCommands = std::make_unique<CommandTable>(this, std::vector<CommandRow>{
        {32806, "Set &Pre-start", {}, 0, [this] { OnSetPreStart(); }, nullptr},
        {32791, "Set &Green", {}, 0, [this] { OnSetGreen(); }, nullptr},
        {32788, "Set &Caution", {}, 0, [this] { OnSetCaution(); }, nullptr},
        {32805, "Set Caution - &Score", {}, 0, [this] { OnSetCautionScore(); }, nullptr},
        {32801, "Set &Red Flag", {}, 0, [this] { OnSetRedFlag(); }, nullptr},
        {32823, "Force Count", {}, 0, [this] { OnForceCount(); }, nullptr},
        {32803, "&Insert Manual Crossing", {}, 0, [this] { OnInsertManualCrossing(); }, nullptr},
        {32804, "&Delete Crossing", {}, 0, [this] { OnDeleteCrossing(); }, nullptr},
        {32821, "Insert &Lap", {}, 0, [this] { OnInsertLap(); }, nullptr},
        {32822, "Delete La&p", {}, 0, [this] { OnDeleteLap(); }, nullptr},
        {32832, "Insert Finish Flag", {}, 0, [this] { OnInsertFinishFlag(); }, nullptr},
        {32833, "Delete Finish Flag", {}, 0, [this] { OnDeleteFinishFlag(); }, nullptr},
        {32835, "Add Driver", {}, 0, [this] { OnAddDriver(); }, nullptr},
    });
}

void CDlgTiming::OnSetPreStart()
{
    Retag(m_sessionCommands, *m_pAllPane, CrossingTag::PreStart);
}

void CDlgTiming::OnSetGreen()
{
    Retag(m_sessionCommands, *m_pAllPane, CrossingTag::Green);
}

void CDlgTiming::OnSetCaution()
{
    Retag(m_sessionCommands, *m_pAllPane, CrossingTag::Caution);
}

void CDlgTiming::OnSetCautionScore()
{
    Retag(m_sessionCommands, *m_pAllPane, CrossingTag::CautionScore);
}

void CDlgTiming::OnSetRedFlag()
{
    Retag(m_sessionCommands, *m_pAllPane, CrossingTag::RedFlag);
}

void CDlgTiming::OnForceCount()
{
    const CellRange &rows = SelectedAgain(*m_pAllPane);
    m_sessionCommands.ForceCount(rows.GetMinRow(), rows.GetMaxRow());
}

void CDlgTiming::OnInsertManualCrossing()
{
    m_sessionCommands.InsertManualCrossing(m_pAllPane->m_selection.GetMinRow(),
                                           m_pSinglePane->m_selectedTx);
}

void CDlgTiming::OnDeleteCrossing()
{
    const CellRange &rows = m_pAllPane->m_selection;
    m_sessionCommands.DeleteCrossings(rows.GetMinRow(), rows.GetMaxRow());
}

void CDlgTiming::OnInsertLap()
{
    m_sessionCommands.InsertLap(m_pAllPane->m_selection.GetMinRow());
}

void CDlgTiming::OnDeleteLap()
{
    const CellRange &rows = m_pAllPane->m_selection;
    m_sessionCommands.DeleteLaps(rows.GetMinRow(), rows.GetMaxRow());
}

void CDlgTiming::OnInsertFinishFlag()
{
    m_sessionCommands.InsertFinishFlag(m_pAllPane->m_selection.GetMinRow());
}

void CDlgTiming::OnDeleteFinishFlag()
{
    const CellRange &rows = m_pAllPane->m_selection;
    m_sessionCommands.DeleteFinishFlag(rows.GetMinRow(), rows.GetMaxRow());
}

void CDlgTiming::OnNotes()
{
    // The racer of the row when the command was asked for, wherever he stands now.
    const std::optional<RacerNotes> racer = RacerNotesOf(m_race, m_places->SelectionRacer());
    // The race data is not held while the dialog is open: the result goes to the racer with
    // the same transponder, found again.
    if (racer) {
        CDlgAdjustLaps dialog(m_race, this);
        dialog.m_strCarNo = QString::fromLatin1(racer->carText);
        dialog.m_laps = racer->laps;
        dialog.m_adjust = racer->adjust;
        dialog.m_strNote = QString::fromLatin1(racer->note);
        if (dialog.DoModal() == QDialog::Accepted &&
            m_sessionCommands.StoreRacerNotes(racer->txId, dialog.m_adjust,
                                              dialog.m_strNote.toLatin1().toStdString()))
            FitPlaceGridTexts(); // the note follows the adjustment in its column
        // The official entries take the penalty; the pane says when it moved a racer there.
        m_pResultsPane->ShowOfficialChanges();
    }
    m_sessionCommands.SendRunningOrder();
}

void CDlgTiming::MoveFinishFlag(int fromRow, int toRow)
{
    m_sessionCommands.MoveFinishFlag(fromRow, toRow);
}

int CDlgTiming::ShownPaneTab() const
{
    return m_paneTabs->GetCurSel();
}

void CDlgTiming::SetPrintPaneText(const std::string &text)
{
    if (QAbstractButton *button = Button(kPrintAllId))
        button->setText(QString::fromLatin1(text));
}

void CDlgTiming::RedrawAllCrossings()
{
    m_pAllPane->ApplyRowHiding();
    m_pAllPane->Grid()->Refresh();
}

void CDlgTiming::CrossingRowChanged(int row)
{
    PostAppMessage(QtMessageTarget::Of(m_pAllPane), WM_CROSSINGS_CHANGED, static_cast<WPARAM>(row), 0);
}

void CDlgTiming::ShowFinishFlagMoved(int fromRow, int flagRow)
{
    m_pAllPane->OnFinishFlagMoved(fromRow, flagRow);
    m_places->Grid()->Refresh();
}

void CDlgTiming::RefillSingleRacer()
{
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::SelectPlaceGridRow(int row)
{
    CGridCtrl &grid = *m_places->Grid();
    grid.SelectCells(row, 1, row, grid.GetColumnCount() - 1, true);
    CRaceData &race = m_race;
    std::lock_guard lock(race.Mutex());
    m_places->NoteSelectedRacer();
}
