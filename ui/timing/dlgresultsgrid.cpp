/*
 * Shows the official list in a virtual grid and turns the operator's clicks into changes of that
 * list. The grid keeps no texts of its own: it asks for them through a callback that reads the
 * race data, so a changed order needs only a Refresh to show. The controls reach their handlers by
 * id through the command table. The move, reset, sort and DNS handlers finish with
 * UpdateOrderNotice, which compares the list with the computed order. The race-data mutex is held
 * for short steps and is released before the host is called.
 */
#include "ui/timing/dlgresultsgrid.h"

#include "core/officialresults.h"
#include "core/printnames.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "platform/controlnotify.h"
#include "platform/messagebox.h"
#include "platform/qt/qtmessagetarget.h"
#include "print/resultsprinter.h"
#include "options/optiontable.h"
#include "ui/timing/movebuttons.h"
#include "ui/timing/timingwidgets.h"
#include "widgets/commandtable.h"
#include "widgets/gridcolumnwidths.h"
#include "widgets/iconbutton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char *kWidthsKey = "TRaceResultsGrid";
constexpr const char *kUndoQuestion = "This will undo your modifications.  Continue?";
constexpr const char *kOrderNotice =
    "The official order is not the order computed from the standings: Save, the printouts and "
    "the upload take the order shown here.";
constexpr int kBorder = 5;
// With 20 entries SetupGrid makes 30 rows: the heading, 20 placings and 9 beyond the list.
// ResizeRows later brings that down to 21.
constexpr int kExtraRows = 10;
// The widest text each column of a view shows at once.
const std::vector<std::string> kRaceSamples = {"000", "ID=00000", "Firstname Last", "000", ""};
const std::vector<std::string> kQualifySamples = {"000", "ID=00000", "Firstname Last", "000",
                                                  "00:00.000", ""};
// Template sizes in dialog units.
constexpr QSize kMoveButtonSize(44, 18);
constexpr QSize kCheckBoxSize(52, 10);
constexpr QSize kRefreshButtonSize(44, 22);
// The printouts of the official results.
constexpr int kPrintPlaceOverallAll = 6;
constexpr int kPrintPlaceOverallStarted = 7;
constexpr int kPrintQualifyOverall = 8;

// Takes the mutex itself and releases it on return, so the list may have changed by the time the
// count is used. Code that indexes the list has to check again under the lock, as OnDoubleClick
// does.
int OfficialCount(CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    return static_cast<int>(race.m_officialList.GetCount());
}

// Called for single cells while the grid is in use, so the lock is held just long enough to make
// one text.
void FillCell(CRaceData &race, GridDispInfo *info, bool qualify)
{
    std::string text;
    {
        std::lock_guard lock(race.Mutex());
        text = OfficialResultsCell(race, info->item.row, info->item.col, qualify);
    }
    info->item.text = QString::fromLatin1(text);
}

bool Confirmed()
{
    // Anything but Yes counts as no, and the callers then put their check box back.
    return ShowMessageBox(kUndoQuestion, "Tavrick", MB_YESNO) == IDYES;
}

} // namespace

// Members are initialised in the order the class declares them. m_orderNotice has to stay declared
// before its label and its button, which take it as their parent.
CDlgResultsGrid::CDlgResultsGrid(ResultsPaneHost &host, CRaceData &race, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_race(race),
      m_chkSortByMisc(new QCheckBox(QStringLiteral("Sort by Misc"), this)),
      m_chkShowDns(new QCheckBox(QStringLiteral("Show DNS"), this)),
      m_grid(new CGridCtrl(this)),
      m_btnUp(new CIconButton(QStringLiteral("Up"), this)),
      m_btnTop(new CIconButton(QStringLiteral("Top"), this)),
      m_btnDown(new CIconButton(QStringLiteral("Down"), this)),
      m_btnBottom(new CIconButton(QStringLiteral("Bottom"), this)),
      m_btnReset(new CIconButton(QStringLiteral("Reset"), this)),
      m_btnRefreshNetwork(new QPushButton(QStringLiteral("Refresh Network"), this)),
      m_orderNotice(new QWidget(this)),
      m_orderNoticeText(new QLabel(QString::fromLatin1(kOrderNotice), m_orderNotice)),
      m_btnRestoreOrder(new QPushButton(QStringLiteral("Restore Computed Order"), m_orderNotice))
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(message, wParam, lParam);
    });
    OnInitDialog();
}

// Defaulted here and not in the header, where CommandTable is only declared: unique_ptr needs the
// complete type to delete it.
CDlgResultsGrid::~CDlgResultsGrid() = default;

void CDlgResultsGrid::OnInitDialog()
{
    // "Reset" and the notice's button are separate ids with the same handler, so the two cannot
    // drift apart.
    const struct {
        QAbstractButton *button;
        int id;
        void (CDlgResultsGrid::*handler)();
    } controls[] = {
        {m_btnTop, kTopId, &CDlgResultsGrid::OnTop},
        {m_btnUp, kUpId, &CDlgResultsGrid::OnUp},
        {m_btnDown, kDownId, &CDlgResultsGrid::OnDown},
        {m_btnBottom, kBottomId, &CDlgResultsGrid::OnBottom},
        {m_btnReset, kResetId, &CDlgResultsGrid::OnReset},
        {m_chkSortByMisc, kSortByMiscId, &CDlgResultsGrid::OnSortByMisc},
        {m_chkShowDns, kShowDnsId, &CDlgResultsGrid::OnShowDns},
        {m_btnRefreshNetwork, kRefreshNetworkId, &CDlgResultsGrid::OnRefreshNetwork},
        {m_btnRestoreOrder, kRestoreOrderId, &CDlgResultsGrid::OnReset},
    };
    std::vector<CommandRow> rows;
    // Each row copies its member pointer into the lambda. A reference to control would dangle,
    // since this table is gone by the time a button is clicked.
    for (const auto &control : controls)
        rows.push_back({control.id, "", {}, 0, [this, handler = control.handler] { (this->*handler)(); },
                        {}, false});
    m_commands = std::make_unique<CommandTable>(this, std::move(rows));
    for (const auto &control : controls)
        m_commands->Bind(control.button, control.id);
    m_grid->setObjectName(QStringLiteral("id%1").arg(kGridId));
    // OnGridNotify compares this id, and SetOwner names the pane as the receiver of the grid's
    // notifications. Double clicks need both.
    m_grid->SetDlgCtrlID(kGridId);
    m_grid->SetOwner(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_orderNotice->setObjectName(QStringLiteral("orderNotice"));
    auto *notice = new QHBoxLayout(m_orderNotice);
    notice->setContentsMargins(kBorder, kBorder, kBorder, 0);
    m_orderNoticeText->setWordWrap(true);
    notice->addWidget(m_orderNoticeText, 1);
    notice->addWidget(m_btnRestoreOrder, 0, Qt::AlignVCenter);
    // Hidden until UpdateOrderNotice finds a difference.
    m_orderNotice->hide();
    page->addWidget(m_orderNotice);
    auto *root = new QHBoxLayout;
    page->addLayout(root, 1);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    root->addWidget(m_grid, 1);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    column->addStretch(1);
    const auto place = [&](QWidget *control, QSize size) {
        SizeFromTemplate(control, size);
        column->addWidget(control, 0, Qt::AlignHCenter);
    };
    for (QWidget *button : {m_btnTop, m_btnUp, m_btnDown, m_btnBottom, m_btnReset})
        place(button, kMoveButtonSize);
    place(m_chkSortByMisc, kCheckBoxSize);
    place(m_btnRefreshNetwork, kRefreshButtonSize);
    column->addStretch(1);
    root->addLayout(column);

    SetUpMoveButtons(*m_btnTop, *m_btnUp, *m_btnDown, *m_btnBottom, *m_btnReset);

    // The template keeps "Show DNS" hidden; its option still decides what the list holds.
    m_chkShowDns->hide();
    // Loaded before the box is set and before SetupGrid, as both take their value from g_ShowDns.
    Option::ShowDNS.Load();
    m_chkShowDns->setChecked(g_ShowDns != 0);
    // Comes last, because it needs the option loaded above and, through UpdateOrderNotice, the
    // check box and the notice.
    SetupGrid();
}

QAbstractButton *CDlgResultsGrid::Button(int id) const
{
    return m_commands->Button(id);
}

LRESULT CDlgResultsGrid::OnMessage(std::uint32_t message, WPARAM, LPARAM)
{
    switch (message) {
    // The notice is worked out again each time the page is shown, since the order or the standings
    // may have changed while it was hidden. The widths are stored when the page is left.
    case WM_PAGE_SHOWN: UpdateOrderNotice(); return 0;
    case WM_PAGE_HIDDEN: SaveColumnWidths(); return 0;
    default: return 0;
    }
}

void CDlgResultsGrid::SetupGrid()
{
    CRaceData &race = m_race;
    {
        // The list is built only when it is empty, so an order corrected by hand survives when the
        // grid is set up again.
        std::lock_guard lock(race.Mutex());
        if (race.m_officialList.IsEmpty())
            race.BuildOfficialList(g_ShowDns != 0);
    }
    const bool qualify = race.m_bQualify != 0;
    {
        std::lock_guard lock(race.Mutex());
        CGridCtrl &grid = *m_grid;
        grid.SetVirtualMode(true);
        // The callback is chosen once, for the kind of session at this moment. When a session
        // changes between race and qualifying, SetupGrid has to run again, or the grid keeps
        // asking for the other view's cells.
        grid.SetCellCallback(
            qualify ? &CDlgResultsGrid::QualifyCallback : &CDlgResultsGrid::RaceCallback,
            reinterpret_cast<LPARAM>(this));
        grid.DeleteAllItems();
        grid.SetDragDropAllowed(true);
        SetUpWhiteTable(grid, static_cast<int>(race.m_officialList.GetCount()) + kExtraRows,
                        qualify ? kQualifyResultsColumnCount : kRaceResultsColumnCount);
        grid.SetFrameFocus(false);
        grid.SetHeadingClickSort(false);
        grid.SetEditable(false);
        grid.SetHeadingSelectsColumn(false);
        grid.SetHeadingSelectsRow(true);
        grid.SetListMode(true);
        grid.LimitSelectionToOneRow(true);
        grid.AllowRowResize(false);
        grid.AllowHiddenColumnUnhide(true);
    }
    // The widths stored are those of one view's columns: the other view's are sized anew.
    if (LoadColumnWidths() != m_grid->GetColumnCount()) {
        // Reached when the number of widths loaded is not the number of columns, as after a change
        // between the race and the qualifying view.
        m_grid->AutoSizeColumns();
        FitColumnsToSamples(*m_grid, qualify ? kQualifySamples : kRaceSamples);
    }
    // The official results are read whole: no name or misc text is cut, whatever widths an
    // earlier, emptier list left.
    WidenShownColumns(*m_grid, OfficialCount(m_race));
    UpdateOrderNotice();
}

// For use when the number of entries has changed. It drops the spare rows of SetupGrid, so that 20
// entries give 21 rows with the heading, and returns the focus and the view to the first placing.
void CDlgResultsGrid::ResizeRows()
{
    m_grid->SetRowCount(OfficialCount(m_race) + 1);
    WidenShownColumns(*m_grid, OfficialCount(m_race));
    m_grid->SetFocusCell(1, 1);
    m_grid->Refresh();
    m_grid->EnsureVisible(1, 1);
    UpdateOrderNotice();
}

void CDlgResultsGrid::ShowOfficialChanges()
{
    // Redrawing is enough here, as the cells are asked for again; the number of rows is left as it
    // is.
    m_grid->Refresh();
    UpdateOrderNotice();
}

// The state of "Sort by Misc" goes into the comparison, so a list is measured against the computed
// order that the box asks for. While a session is timed the comparison is skipped and the notice
// stays hidden.
void CDlgResultsGrid::UpdateOrderNotice()
{
    // While a session is timed the list is not the results yet.
    const bool differs =
        !m_race.m_bTiming && OfficialOrderDiffersFromComputed(m_race, m_chkSortByMisc->isChecked());
    m_orderNotice->setVisible(differs);
}

// Derives the order without asking, so moves made by hand are lost. OnSortByMisc and OnShowDns ask
// first.
void CDlgResultsGrid::Refill()
{
    if (m_chkSortByMisc->isChecked())
        GroupByMisc();
    else
        m_race.BuildOfficialList(g_ShowDns != 0);
    m_grid->Refresh();
    UpdateOrderNotice();
}

// Static, since the grid takes a plain function and one parameter. The parameter has to be the
// pane itself, as SetupGrid passes it, because it is cast back without a check.
bool CDlgResultsGrid::RaceCallback(GridDispInfo *info, LPARAM param)
{
    FillCell(reinterpret_cast<CDlgResultsGrid *>(param)->m_race, info, false);
    return true;
}

bool CDlgResultsGrid::QualifyCallback(GridDispInfo *info, LPARAM param)
{
    FillCell(reinterpret_cast<CDlgResultsGrid *>(param)->m_race, info, true);
    return true;
}

void CDlgResultsGrid::BuildRaceOrder()
{
    GroupOfficialListByMisc(m_race, false);
}

void CDlgResultsGrid::BuildQualifyOrder()
{
    GroupOfficialListByMisc(m_race, true);
}

// The kind of session is read at the time of the call, so the grouping follows the session even if
// the grid was set up for the other view.
void CDlgResultsGrid::GroupByMisc()
{
    if (m_race.m_bQualify)
        BuildQualifyOrder();
    else
        BuildRaceOrder();
}

void CDlgResultsGrid::PrintResults()
{
    CRaceData &race = m_race;
    const bool qualify = race.m_bQualify != 0;
    CResultsPrinter printer(race);
    {
        // The session name and document name are copied under the lock, and printing starts after
        // it is released.
        std::lock_guard lock(race.Mutex());
        printer.m_strSession = race.m_strClass;
        printer.m_strDocName = ResultsPrintDocName(race.m_strClass, qualify, race.m_bSortByMisc != 0);
    }
    // A qualifying session takes printout 8 whatever g_ShowDns says. A race takes 6 when racers
    // without a valid crossing are listed, and 7 when they are not.
    printer.PrintApart(qualify ? kPrintQualifyOverall
                               : (g_ShowDns != 0 ? kPrintPlaceOverallAll : kPrintPlaceOverallStarted));
}

void CDlgResultsGrid::SaveColumnWidths()
{
    SaveGridColumnWidths(*m_grid, kWidthsKey);
}

// Both views store their widths under the same key. SetupGrid compares the returned number with
// the grid's column count to tell whether they fit the view.
int CDlgResultsGrid::LoadColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}

int CDlgResultsGrid::SelectedRow() const
{
    const CellRange selection = m_grid->GetSelectedCellRange();
    // Row 0 is the heading row, so 0 can stand for no selection.
    return selection.IsValid() ? selection.GetMinRow() : 0;
}

void CDlgResultsGrid::Move(ListMove move)
{
    // A result of 0 leaves the grid as it is. Otherwise the returned row is selected, so that
    // repeated clicks move the same racer on: after a result of 3, the next "Up" starts from row
    // 3.
    const int row = MoveOfficialEntry(m_race, move, SelectedRow());
    if (row == 0)
        return;
    m_grid->Refresh();
    m_grid->SetSelectedRange(CellRange(row, 0, row, kRaceResultsColumnCount - 1), true);
    UpdateOrderNotice();
}

void CDlgResultsGrid::OnReset()
{
    // Goes back to the order grouped by misc when the box is checked, else to the standings'.
    // Unlike the two check boxes, it asks no question.
    RestoreComputedOrder(m_race, m_chkSortByMisc->isChecked());
    m_grid->Refresh();
    UpdateOrderNotice();
}

void CDlgResultsGrid::OnSortByMisc()
{
    const bool sort = m_chkSortByMisc->isChecked();
    if (!Confirmed()) {
        // The box has already changed when this runs. After a No it is set back with its signals
        // blocked, or setting it would run this handler again and repeat the question.
        const QSignalBlocker quiet(m_chkSortByMisc);
        m_chkSortByMisc->setChecked(!sort);
        return;
    }
    CRaceData &race = m_race;
    if (sort)
        GroupByMisc();
    else
        race.BuildOfficialList(g_ShowDns != 0);
    // PrintResults reads this flag for the document name. It changes only once the operator has
    // agreed, so it does not follow a click that was taken back.
    race.m_bSortByMisc = sort ? 1 : 0;
    m_grid->Refresh();
    UpdateOrderNotice();
}

void CDlgResultsGrid::OnShowDns()
{
    if (!Confirmed()) {
        const QSignalBlocker quiet(m_chkShowDns);
        // Set back from the option, which still has its old value at this point.
        m_chkShowDns->setChecked(g_ShowDns != 0);
        return;
    }
    // Switched before the list is built, since the next line takes its choice from g_ShowDns.
    Option::ShowDNS.SetOn(m_chkShowDns->isChecked());
    m_race.BuildOfficialList(g_ShowDns != 0);
    m_grid->Refresh();
    UpdateOrderNotice();
}

void CDlgResultsGrid::OnRefreshNetwork()
{
    // The display list has to be built first, because the host publishes from it.
    m_race.BuildDisplayList(2);
    m_host.PublishOfficialResults();
}

LRESULT CDlgResultsGrid::OnGridNotify(int controlId, GridNotifyHeader *header)
{
    // The header is checked for null before its code is read. Notifications other than a double
    // click in this grid are ignored.
    if (controlId == kGridId && header && header->code == NM_DBLCLK)
        OnDoubleClick();
    return 0;
}

void CDlgResultsGrid::OnDoubleClick()
{
    const CellRange selection = m_grid->GetSelectedCellRange();
    if (!selection.IsValid() || selection.GetMinRow() != selection.GetMaxRow())
        return;
    const int row = selection.GetMinRow();
    // Leaves out the heading row and the spare rows below the list, whose car column is empty.
    if (row <= 0 || m_grid->GetItemText(row, 1).isEmpty())
        return;
    std::int32_t txId = 0;
    {
        CRaceData &race = m_race;
        std::lock_guard lock(race.Mutex());
        const std::size_t index = static_cast<std::size_t>(row) - 1;
        // Row 1 is entry 0. The index is checked under the lock, as the list may have become
        // shorter since the grid was drawn.
        if (index >= race.m_officialList.GetCount())
            return;
        txId = race.m_officialList[index].m_txId;
    }
    // Called with the racer's id and without the lock. The id still names the same racer if the
    // order changes during the edit, and other users of the race data do not wait for it.
    m_host.EditRacerNames(txId);
    m_grid->Refresh();
}
