// What the operator does with the place grid: a click shows the row's racer in the single
// pane, a right click opens the view's menu, a double click adds a lap for the row's racer
// while timing runs and assigns him while the session is stopped.

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "platform/controlnotify.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"
#include "widgets/commandtable.h"

#include <QCursor>
#include <QMenu>

#include <mutex>

namespace {

// The place grid's menus and their commands.
constexpr int kPlaceMenuId = 146;
constexpr int kQualifyMenuId = 242;
constexpr int ID_PLACE_NOTES = 32796;
constexpr int ID_PLACE_ASSIGN = 32825;
constexpr int ID_QUALIFY_ASSIGN = 32843;

} // namespace

LRESULT CDlgTiming::OnGridNotify(int controlId, GridNotifyHeader *header)
{
    if (controlId != TimingPlaceGrid::kGridId || header == nullptr)
        return 0;
    const int row = NotifyRecord<GridNotify>(header)->row;
    CRaceData &race = m_race;
    switch (header->code) {
    case NM_CLICK: OnPlaceGridClick(); break;
    case NM_DBLCLK: OnPlaceGridDoubleClick(row); break;
    case NM_RCLICK: OnPlaceGridRightClick(row); break;
    // The racer is the one under the mouse when its button goes down: the standings may
    // re-sort before it comes up.
    case GN_SELCHANGING: {
        std::lock_guard lock(race.Mutex());
        m_places->NoteRacerAt(row);
        break;
    }
    case GN_SELCHANGED: {
        std::lock_guard lock(race.Mutex());
        m_places->NoteSelectedRacer();
        break;
    }
    default: break;
    }
    return 0;
}

void CDlgTiming::OnPlaceGridClick()
{
    if (m_places->SelectedRow() == 0)
        return;
    CRaceData &race = m_race;
    std::lock_guard lock(race.Mutex());
    const std::int32_t txId = m_places->SelectedRacer();
    if (txId == 0)
        return;
    m_pSinglePane->m_selectedTx = txId;
    m_pSinglePane->FillRacerCrossings();
}

void CDlgTiming::OnPlaceGridRightClick(int row)
{
    // The menu's commands act on the racer under the mouse, who is selected, even when they
    // run after the standings have moved him (the menu stays open while the race goes on).
    {
        CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        if (m_places->RacerAt(row) != 0) {
            CGridCtrl &grid = *m_places->Grid();
            grid.SelectCells(row, 1, row, grid.GetColumnCount() - 1, true);
            m_places->NoteRacerAt(row);
        }
    }
    m_places->SetSelection(m_places->Grid()->GetSelectedCellRange());
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto command = [this, menu](const char *text, int id) {
        // The menu is the main window's: it routes the command to the page shown.
        menu->addAction(QString::fromLatin1(text), this, [this, id] { m_host.PostMenuCommand(id); });
    };
    if (m_places->ShowsQualifying()) {
        menu->setObjectName(QStringLiteral("id%1").arg(kQualifyMenuId));
        command("Assign", ID_QUALIFY_ASSIGN);
    } else {
        menu->setObjectName(QStringLiteral("id%1").arg(kPlaceMenuId));
        command("Notes", ID_PLACE_NOTES);
        command("Assign", ID_PLACE_ASSIGN);
    }
    menu->popup(QCursor::pos());
}

LRESULT CDlgTiming::OnCommand(WPARAM wParam)
{
    const int id = static_cast<int>(wParam & 0xFFFF);
    switch (id) {
    case ID_PLACE_NOTES: OnNotes(); return 1;
    case ID_PLACE_ASSIGN: OnPlaceAssign(); return 1;
    case ID_QUALIFY_ASSIGN: OnQualifyAssign(); return 1;
    // The all-crossings pane's menu, as the main window routes it here.
    default: return m_crossingCommands->Run(id) ? 1 : 0;
    }
}

void CDlgTiming::OnPlaceGridDoubleClick(int row)
{
    CRaceData &race = m_race;
    std::int32_t txId = 0;
    {
        std::lock_guard lock(race.Mutex());
        txId = m_places->RacerAt(row);
    }
    // A double click on an empty row means no racer.
    if (txId == 0)
        return;
    if (race.m_bTiming) {
        m_sessionCommands.AddManualLap(txId);
        return;
    }
    m_places->SetSelection(CellRange(row, 0, row, m_places->Grid()->GetColumnCount() - 1));
    if (m_places->ShowsQualifying())
        OnQualifyAssign();
    else
        OnPlaceAssign();
    m_places->Grid()->Refresh();
    m_pAllPane->Grid()->Refresh();
    m_pResultsPane->Grid()->Refresh();
}
