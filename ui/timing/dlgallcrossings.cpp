#include "ui/timing/dlgallcrossings.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "platform/controlnotify.h"
#include "platform/qt/qtmessagetarget.h"
#include "resources/resourceids.h"
#include "ui/timing/crossingcells.h"
#include "ui/timing/crossingpanehost.h"
#include "ui/timing/gridimages.h"
#include "ui/timing/panegrid.h"
#include "widgets/commandtable.h"
#include "widgets/gridcolumnwidths.h"

#include <QAction>
#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QMetaObject>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char *kWidthsKey = "TRaceAllGrid";
constexpr int kRows = 100;
constexpr int kSpareRows = 100;
// Row heights from which the larger images fit.
constexpr int kRowHeightFor16 = 24;
constexpr int kRowHeightFor12 = 18;
// Add Driver, the last item of the menu.
constexpr int kAddDriverMenuId = 32835;
// "Name", after "Index" and "No.", and "Trns ID".
constexpr int kNameColumn = 2;
constexpr int kTransponderColumn = 3;
constexpr int kMiscColumn = 8;
// Menu 142 "Race" in its order; 0 is a separator.
constexpr int kMenuItems[] = {32806, 32791, 32788, 32805, 32801, 32823, 0,     32803, 32804,
                              0,     32821, 32822, 0,     32832, 32833, 0,     kAddDriverMenuId};

// The widest index a log of that many crossings shows: a lap leader's row under scored caution
// with its tags, the two blanks after them and, when the time display shows it, the time of day
// of the crossing.
std::string IndexSample(const CRaceData &race, std::size_t crossings)
{
    std::string index(std::max<std::size_t>(3, std::to_string(crossings).size()), '0');
    index += "-L-YS  " + FormatTimeOfDay(race, 0.0, static_cast<int>(g_PrecisionCrossTime.load()));
    return index;
}

// The widest text each column shows at once: the index; a transponder without a racer, the
// names, the lap, the times, the hits and power.
std::vector<std::string> Samples(const CRaceData &race)
{
    return {IndexSample(race, 0), "ID=00000", "Firstname Last", "0000000", "000", "00:00.000", "000.000",
            "255/100.0", ""};
}

} // namespace

CDlgAllCrossings::CDlgAllCrossings(CrossingPaneHost &host, CRaceData &race, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_race(race),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })),
      m_images16(LoadGridImageList(IDB_GRID_IMAGES_16, 16)),
      m_images12(LoadGridImageList(IDB_GRID_IMAGES_12, 12)),
      m_images8(LoadGridImageList(IDB_GRID_IMAGES_8, 8)),
      m_grid(AddPaneGrid(this, kDialogId, kGridId))
{
    m_grid->SetOwner(this);
    m_race.m_bScrollLock = 0;
    m_grid->SetImageList(&m_images16);
    SetupGrid(true);
}

CDlgAllCrossings::~CDlgAllCrossings()
{
    SaveColumnWidths();
}

LRESULT CDlgAllCrossings::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_PAGE_SHOWN:
        m_host.SetPrintPaneText(m_host.ShownPaneTab() == CrossingPaneHost::kAllTab ? "ALL" : "SINGLE");
        Refill();
        return 0;
    case WM_PAGE_HIDDEN: SaveColumnWidths(); return 0;
    case WM_CROSSINGS_CHANGED: OnCrossingsChanged(static_cast<int>(wParam)); return 0;
    default: return 0;
    }
}

void CDlgAllCrossings::SetupGrid(bool loadWidths)
{
    CGridCtrl &grid = *m_grid;
    grid.SetVirtualMode(true);
    grid.SetCellCallback(&CDlgAllCrossings::GridCallback, reinterpret_cast<LPARAM>(this));
    // A printout of every crossing reads a copy of the log, taken at once, and makes its cells
    // on the print job's thread.
    grid.SetPrintCellsCopy([this] {
        auto copy = std::make_shared<const AllCrossingsCopy>(m_race, m_host.DecoderType());
        return [copy](GridItem &item) { ApplyCrossingCell(item, copy->Cell(item.row, item.col)); };
    });
    grid.SetDragDropAllowed(false);
    SetUpWhiteTable(grid, kRows, kAllCrossingsColumnCount);
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(true);
    grid.SetHeadingSelectsRow(true);
    grid.AllowRowResize(false);
    grid.SetListMode(true);
    grid.AllowHiddenColumnUnhide(true);
    m_rowsHidden = false;
    m_namedRacers = -1;
    ChooseImages();
    if (!loadWidths)
        return;
    if (LoadColumnWidths() < 1) {
        grid.AutoSizeColumns();
        FitColumnsToSamples(grid, Samples(m_race));
    }
    // Stored widths may come from another font or an earlier layout: no heading of a column
    // the operator keeps open is cut by them, nor the index of a crossing.
    WidenShownColumns(grid, 0);
    FitIndex(0);
}

void CDlgAllCrossings::FitIndex(std::size_t crossings)
{
    WidenColumnToTexts(*m_grid, 0, {IndexSample(m_race, crossings)}, kLeaderIndexWeight);
}

void CDlgAllCrossings::ChooseImages()
{
    const int rowHeight = m_grid->GetRowHeight(0);
    m_grid->SetImageList(rowHeight >= kRowHeightFor16   ? &m_images16
                         : rowHeight >= kRowHeightFor12 ? &m_images12
                                                        : &m_images8);
}

void CDlgAllCrossings::ClearGrid()
{
    m_grid->SetRowCount(kRows);
    const int height = m_grid->GetDefaultCell(false, false)->GetHeight();
    for (int row = 1; row < kRows; ++row)
        if (m_grid->GetRowHeight(row) == 0)
            m_grid->SetRowHeight(row, height);
    m_rowsHidden = false;
    m_grid->EnsureVisible(1, 1);
    m_grid->Refresh();
}

void CDlgAllCrossings::Refill()
{
    CRaceData &race = m_race;
    if (m_host.ShownPaneTab() != CrossingPaneHost::kAllTab && race.m_bTiming)
        return;
    std::size_t n = 0;
    {
        std::lock_guard lock(race.Mutex());
        n = race.m_crossings.size();
        m_shownLogChanges = race.LogChanges();
    }
    m_shownCrossings = n;
    GrowRows(n);
    FitNamesOfNewRacers();
    ApplyRowHiding();
    if (!race.m_bScrollLock && n > 0) {
        const int newest = static_cast<int>(n);
        m_grid->SetFocusCell(newest, 0);
        m_grid->RedrawCell(newest, 0);
        m_grid->EnsureVisible(newest, 0);
    }
    m_grid->Refresh();
}

void CDlgAllCrossings::ShowNewCrossings()
{
    CRaceData &race = m_race;
    if (m_host.ShownPaneTab() != CrossingPaneHost::kAllTab && race.m_bTiming)
        return;
    std::size_t n = 0;
    bool changedElsewhere = false;
    std::vector<bool> hidden; // of the crossings added since
    {
        std::lock_guard lock(race.Mutex());
        n = race.m_crossings.size();
        changedElsewhere = race.LogChanges() != m_shownLogChanges || n < m_shownCrossings;
        if (!changedElsewhere && (g_HideFiltered || g_HideDeleted))
            for (std::size_t i = m_shownCrossings; i < n; ++i)
                hidden.push_back(IsHiddenCrossing(race.m_crossings[i]));
    }
    if (changedElsewhere) {
        Refill();
        return;
    }
    const std::size_t first = m_shownCrossings;
    m_shownCrossings = n;
    GrowRows(n);
    FitNamesOfNewRacers();
    // The rows of the new crossings: hidden, or drawn where they are on screen.
    for (std::size_t i = first; i < n; ++i) {
        const int row = static_cast<int>(i) + 1;
        if (i - first < hidden.size() && hidden[i - first]) {
            m_grid->SetRowHeight(row, 0);
            m_rowsHidden = true;
        } else {
            m_grid->RedrawRow(row);
        }
    }
    if (!race.m_bScrollLock && n > 0) {
        const int newest = static_cast<int>(n);
        // Scrolled first, so that the focus moves between rows where they then are.
        m_grid->EnsureVisible(newest, 0);
        m_grid->SetFocusCell(newest, 0);
        m_grid->RedrawCell(newest, 0);
    }
}

void CDlgAllCrossings::GrowRows(std::size_t crossings)
{
    if (crossings < static_cast<std::size_t>(m_grid->GetRowCount()))
        return;
    m_grid->SetRowCount(static_cast<int>(crossings) + kSpareRows);
    // A longer log brings longer indexes.
    FitIndex(crossings + kSpareRows);
}

// A racer new to the standings brings his name; the others' do not change with a crossing.
void CDlgAllCrossings::FitNamesOfNewRacers()
{
    int racers = 0;
    {
        std::lock_guard lock(m_race.Mutex());
        racers = static_cast<int>(m_race.m_racers.GetCount());
    }
    if (racers != m_namedRacers)
        FitNames();
}

void CDlgAllCrossings::FitNames()
{
    std::vector<std::string> names;
    std::vector<std::string> miscs;
    {
        std::lock_guard lock(m_race.Mutex());
        m_namedRacers = static_cast<int>(m_race.m_racers.GetCount());
        for (const RacerRecord &racer : m_race.m_racers) {
            names.push_back(racer.m_firstName + " " + racer.m_lastName);
            miscs.push_back(racer.m_misc);
        }
    }
    // Measured bold: the lap leaders' rows are, and every misc text.
    WidenColumnToTexts(*m_grid, kNameColumn, names, kBoldWeight);
    WidenColumnToTexts(*m_grid, kMiscColumn, miscs, kBoldWeight);
}

int CDlgAllCrossings::WidthForIdentity() const
{
    return WidthForColumns(kTransponderColumn);
}

int CDlgAllCrossings::WidthForAllColumns() const
{
    return WidthForColumns(m_grid->GetColumnCount() - 1);
}

int CDlgAllCrossings::WidthForColumns(int last) const
{
    const CGridCtrl &grid = *m_grid;
    const QMargins margins = layout()->contentsMargins();
    int width = margins.left() + margins.right() + 2 * grid.frameWidth() +
                grid.verticalScrollBar()->sizeHint().width();
    for (int col = 0; col <= last && col < grid.GetColumnCount(); ++col)
        width += std::max(grid.GetColumnWidth(col), 0);
    return width;
}

void CDlgAllCrossings::ApplyRowHiding()
{
    const bool hiding = g_HideFiltered || g_HideDeleted;
    if (!hiding && !m_rowsHidden)
        return;
    // Which rows hide, read in one hold of the mutex; no height is set while it is held.
    std::vector<bool> hidden;
    if (hiding) {
        const CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        hidden.reserve(race.m_crossings.size());
        for (const CrossingRecord &crossing : race.m_crossings)
            hidden.push_back(IsHiddenCrossing(crossing));
    }
    CGridCtrl &grid = *m_grid;
    const int height = grid.GetDefaultCell(false, false)->GetHeight();
    bool anyHidden = false;
    grid.AllowDrawing(false, false);
    for (int row = 1; row < grid.GetRowCount(); ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const bool hide = index < hidden.size() && hidden[index];
        const int current = grid.GetRowHeight(row);
        if (hide && current != 0)
            grid.SetRowHeight(row, 0);
        else if (!hide && current == 0)
            grid.SetRowHeight(row, height);
        anyHidden = anyHidden || hide;
    }
    grid.AllowDrawing(true, true);
    m_rowsHidden = anyHidden;
}

void CDlgAllCrossings::ReselectRows()
{
    m_grid->SetSelectedRange(CellRange(m_selection.GetMinRow(), m_selection.GetMinCol(),
                                       m_selection.GetMaxRow(), 1),
                             true);
}

void CDlgAllCrossings::OnCrossingsChanged(int row)
{
    if (row > 0)
        m_grid->RedrawRow(row);
    ApplyRowHiding();
    m_grid->Refresh();
}

void CDlgAllCrossings::MoveFinishMarker(int fromRow, int toRow)
{
    m_host.MoveFinishFlag(fromRow, toRow);
}

void CDlgAllCrossings::OnFinishFlagMoved(int fromRow, int flagRow)
{
    m_bDraggingFinish = 0;
    if (flagRow > 0 && flagRow >= fromRow) {
        m_grid->SelectCells(flagRow, 1, flagRow, m_grid->GetColumnCount() - 1);
        m_grid->SetFocusCell(-1, -1);
    }
    ApplyRowHiding();
    m_grid->Refresh();
}

void CDlgAllCrossings::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgAllCrossings::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}

bool CDlgAllCrossings::GridCallback(GridDispInfo *info, LPARAM param)
{
    const auto *pane = reinterpret_cast<CDlgAllCrossings *>(param);
    const CRaceData &race = pane->m_race;
    const int decoderType = pane->m_host.DecoderType();
    CrossingCell cell;
    {
        std::lock_guard lock(race.Mutex());
        cell = AllCrossingsCell(race, info->item.row, info->item.col, decoderType);
    }
    ApplyCrossingCell(info->item, cell);
    return true;
}

LRESULT CDlgAllCrossings::OnGridNotify(int controlId, GridNotifyHeader *header)
{
    if (controlId != kGridId || header == nullptr)
        return 0;
    const GridNotify *notify = NotifyRecord<GridNotify>(header);
    switch (header->code) {
    case NM_RCLICK:
        SelectRowUnderMenu(notify->row);
        OpenMenu();
        break;
    case GN_SELCHANGING: OnSelChanging(notify->row, notify->col); break;
    case GN_SELCHANGED:
        if (m_bDraggingFinish == 1 && notify->row > 0)
            MoveFinishMarker(m_dragFromRow, notify->row);
        break;
    case NM_DBLCLK:
        if (m_race.m_bTiming) {
            m_selection = m_grid->GetSelectedCellRange();
            QMetaObject::invokeMethod(
                this, [this] { m_host.CrossingCommands().Run(kAddDriverMenuId); }, Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    return 0;
}

void CDlgAllCrossings::OnSelChanging(int row, int col)
{
    bool finishFlag = false;
    {
        const CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        if (row < 1 || static_cast<std::size_t>(row) > race.m_crossings.size())
            return;
        finishFlag = race.m_crossings[static_cast<std::size_t>(row - 1)].m_txId == kFinishMarkerTx;
    }
    // The finish flag's row is taken whole, to be dragged; any other press selects cells.
    m_grid->SetListMode(finishFlag);
    m_grid->LimitSelectionToOneRow(finishFlag);
    if (finishFlag) {
        m_bDraggingFinish = 1;
        m_dragFromRow = row;
    } else {
        m_grid->SetFocusCell(row, col);
    }
}

void CDlgAllCrossings::SelectRowUnderMenu(int row)
{
    // The commands act on what the operator points at: a row outside the selection is taken
    // alone, a row inside it keeps the selection of several rows.
    if (row < 1)
        return;
    const CellRange selected = m_grid->GetSelectedCellRange();
    if (selected.IsValid() && row >= selected.GetMinRow() && row <= selected.GetMaxRow())
        return;
    m_grid->SelectCells(row, 1, row, m_grid->GetColumnCount() - 1, true);
}

void CDlgAllCrossings::OpenMenu()
{
    // The commands act on the rows selected when the menu opened, whatever happens to the
    // grid's selection while it is open.
    m_selection = m_grid->GetSelectedCellRange();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("id%1").arg(kMenuId));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const CommandTable &commands = m_host.CrossingCommands();
    for (const int id : kMenuItems) {
        if (id == 0)
            menu->addSeparator();
        else if (QAction *action = commands.Action(id))
            menu->addAction(action);
    }
    menu->popup(QCursor::pos());
}
