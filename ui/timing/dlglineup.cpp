/*
 * Shows a line-up in two grids side by side and lets the order in the second be changed, sent out
 * and printed. CLineup holds both orders; the grids are views of it, which WriteRows fills with
 * text made under the race-data mutex. The setup methods shape a grid, write its headings and
 * settle its columns, but write no places, so BuildLineup has to follow them, as it does in
 * Rebuild. A move goes from the selected row to CLineup and comes back as the place to select.
 * Column widths exist twice, as the operator's and as stretched to the window.
 */
#include "ui/timing/dlglineup.h"

#include "core/printnames.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "outputs/sessionoutputs.h"
#include "platform/cformat.h"
#include "platform/qt/dialogunits.h"
#include "ui/timing/movebuttons.h"
#include "ui/timing/timingwidgets.h"
#include "widgets/gridcolumnwidths.h"
#include "widgets/iconbutton.h"
#include "widgets/windowplace.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kBorder = 5;
constexpr const char *kOriginalKey = "LineupGrid";
constexpr const char *kModifiedKey = "LineupGrid2";
// Only the place and car columns keep a width of their own; the others fit the window.
constexpr int kKeptColumns = 2;
// Template sizes in dialog units.
constexpr QSize kDialogSize(300, 200);
constexpr QSize kButtonSize(50, 16);
constexpr QSize kTallButtonSize(50, 22);
constexpr QSize kLabelSize(60, 8);
// The widest text each column shows: the place, a transponder without a car number, the laps
// and the lag to the leader.
const std::vector<std::string> kSamples = {"000", "ID=00000", "000", "-00:00.000"};

QString Name(int id)
{
    return QStringLiteral("id%1").arg(id);
}

} // namespace

// A null parent is allowed: the flags make this a window of its own either way. The grids and
// buttons are children of the dialog, so Qt deletes them with it and the raw pointers need no
// delete.
CDlgLineup::CDlgLineup(CRaceData &race, LineupOutputs outputs, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_race(race),
      m_outputs(std::move(outputs)),
      m_lineup(race),
      m_gridOriginal(new CGridCtrl(this)),
      m_gridModified(new CGridCtrl(this)),
      m_btnUp(new CIconButton(QStringLiteral("Up"), this)),
      m_btnTop(new CIconButton(QStringLiteral("Top"), this)),
      m_btnDown(new CIconButton(QStringLiteral("Down"), this)),
      m_btnBottom(new CIconButton(QStringLiteral("Bottom"), this)),
      m_btnReset(new CIconButton(QStringLiteral("Reset"), this))
{
    setObjectName(Name(kDialogId));
    setWindowTitle(QStringLiteral("Lineup"));
    setSizeGripEnabled(true);
    resize(DialogUnitsToPixels(font(), kDialogSize.width(), kDialogSize.height()));
    OnInitDialog();
}

CDlgLineup::~CDlgLineup()
{
    // The grids can still be read here, because Qt deletes child widgets in the base class
    // destructor, which runs after this body.
    SaveLayout();
}

void CDlgLineup::OnInitDialog()
{
    // Hands back the control it was given, so that sizing can be written inside the addWidget
    // calls below.
    const auto sized = [](QWidget *control, QSize size) {
        SizeFromTemplate(control, size);
        return control;
    };
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(Name(1));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgLineup::accept);

    // The order of the rows matters: the layout below takes 0 to 4 as the move and reset buttons,
    // 5 as the tall button with the two-line caption, and 6 and 7 as the last two. A new row
    // belongs at the end, or those indexes have to change with it.
    const struct {
        QPushButton *button;
        int id;
        void (CDlgLineup::*handler)();
    } buttons[] = {
        {m_btnTop, kTopId, &CDlgLineup::OnTop},
        {m_btnUp, kUpId, &CDlgLineup::OnUp},
        {m_btnDown, kDownId, &CDlgLineup::OnDown},
        {m_btnBottom, kBottomId, &CDlgLineup::OnBottom},
        {m_btnReset, kResetId, &CDlgLineup::OnReset},
        {new QPushButton(QStringLiteral("   Update\nScoreboard"), this), kUpdateScoreboardId,
         &CDlgLineup::OnUpdateScoreboard},
        {new QPushButton(QStringLiteral("Update Network"), this), kUpdateNetworkId,
         &CDlgLineup::OnUpdateNetwork},
        {new QPushButton(QStringLiteral("Print"), this), kPrintId, &CDlgLineup::OnPrint},
    };
    for (const auto &button : buttons) {
        button.button->setObjectName(Name(button.id));
        // A QPushButton in a dialog is an auto-default button and takes over Enter while it has
        // the focus. Switched off here, so that Enter stays with OK.
        button.button->setAutoDefault(false);
        connect(button.button, &QPushButton::clicked, this, button.handler);
    }

    const auto gridPane = [&](const char *caption, int labelId, CGridCtrl *grid, int gridId) {
        auto *label = new QLabel(QString::fromLatin1(caption), this);
        label->setObjectName(Name(labelId));
        label->setAlignment(Qt::AlignCenter);
        grid->setObjectName(Name(gridId));
        grid->SetDlgCtrlID(gridId);
        auto *pane = new QVBoxLayout;
        pane->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
        pane->addWidget(sized(label, kLabelSize), 0, Qt::AlignHCenter);
        pane->addWidget(grid, 1);
        return pane;
    };
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    // Both panes have stretch 1 and the button column has none, so extra window width is shared
    // equally by the two grids.
    root->addLayout(gridPane("Original", 1152, m_gridOriginal, kOriginalGridId), 1);
    root->addLayout(gridPane("Modified", 1153, m_gridModified, kModifiedGridId), 1);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    column->addWidget(sized(ok, kButtonSize), 0, Qt::AlignTop);
    column->addStretch(1);
    for (int index = 0; index < 5; ++index)
        column->addWidget(sized(buttons[index].button, kButtonSize), 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(sized(buttons[5].button, kTallButtonSize));
    column->addWidget(sized(buttons[6].button, kButtonSize));
    column->addWidget(sized(buttons[7].button, kButtonSize));
    root->addLayout(column);

    SetUpMoveButtons(*m_btnTop, *m_btnUp, *m_btnDown, *m_btnBottom, *m_btnReset);
    // From here the grids have headings and widths but no places; those appear with the first
    // Rebuild or BuildLineup.
    SetupOriginalGrid();
    SetupModifiedGrid();
}

// Only the Modified grid is set up as selectable, since Move takes the racer to move from its
// selection. The Original grid is for reading.
void CDlgLineup::SetUpGrid(CGridCtrl &grid, bool selectable)
{
    grid.SetVirtualMode(false);
    grid.SetDragDropAllowed(false);
    // One row for each placing crossing and one for the headings: 12 crossings give 13 rows.
    SetUpWhiteTable(grid, static_cast<int>(m_lineup.PlacingCrossings().size()) + 1, CLineup::kColumnCount);
    grid.EnableSelection(selectable);
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(false);
    grid.SetHeadingSelectsRow(selectable);
    grid.SetListMode(selectable);
    grid.LimitSelectionToOneRow(selectable);
    grid.AllowRowResize(false);
    for (int col = 0; col < CLineup::kColumnCount; ++col)
        grid.SetItemText(0, col, QString::fromLatin1(CLineup::Heading(col)));
    // Every column as wide as its heading and its widest text, whatever it was made to fill
    // before.
    for (int col = 0; col < CLineup::kColumnCount; ++col)
        grid.SetColumnWidth(col, 1);
    FitColumnsToSamples(grid, kSamples);
}

void CDlgLineup::SetupOriginalGrid()
{
    // The order of the three steps counts, here and in SetupModifiedGrid: widths from the samples,
    // then the stored widths over them, and only then the result taken as the operator's and
    // stretched to the grid.
    SetUpGrid(*m_gridOriginal, false);
    LoadColumnWidths(*m_gridOriginal, kOriginalKey);
    KeepAllColumnsShown(*m_gridOriginal, m_originalWidths);
}

void CDlgLineup::SetupModifiedGrid()
{
    SetUpGrid(*m_gridModified, true);
    LoadColumnWidths(*m_gridModified, kModifiedKey);
    KeepAllColumnsShown(*m_gridModified, m_modifiedWidths);
}

void CDlgLineup::KeepAllColumnsShown(CGridCtrl &grid, OperatorColumnWidths &widths)
{
    // The window is never narrower than its grids' columns: Lap and Lag are read at a glance.
    widths.Take(grid);
    // Measured before FillGrid stretches the columns. Measured after it, the stretched width would
    // become the minimum and the window could not be made narrower again.
    grid.setMinimumWidth(WidthForAllColumns(grid));
    FillGrid(grid, widths);
}

void CDlgLineup::FillGrid(CGridCtrl &grid, OperatorColumnWidths &widths)
{
    // The columns fill the grid at the size it has now when it has the room (they are never
    // narrowed to it), the room beside a scroll bar, shown or not yet, so that a list that
    // comes to scroll hides no heading behind its bar. The room they are stretched by is the
    // window's, not a width of theirs to keep.
    widths.GiveBack(grid);
    // A bar already shown has taken its width from the client area, so nothing more is set aside
    // for it. With a client width of 400, a hidden bar of 17 and columns of 300 in total, 383 is
    // more than 300 and the columns are stretched.
    const int scrollBar = grid.IsVertScrollBarShown() ? 0 : grid.verticalScrollBar()->sizeHint().width();
    if (grid.GetClientRect().Width() - scrollBar <= grid.GetTotalWidth())
        return;
    widths.Give(grid, [&grid, scrollBar] {
        const int last = grid.GetColumnCount() - 1;
        grid.ExpandColumnsToFit();
        // The columns were just expanded over the whole client width, so the last one gives up the
        // bar's share: in the example above they end at 383, not 400. With the bar shown,
        // scrollBar is 0 and the last column stays as it is.
        grid.SetColumnWidth(last, grid.GetColumnWidth(last) - scrollBar);
    });
}

void CDlgLineup::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_gridOriginal || !m_gridModified)
        return;
    // FillGrid goes back to the operator's widths before it stretches, so a window made smaller
    // does not keep the columns of the larger one.
    FillGrid(*m_gridOriginal, m_originalWidths);
    FillGrid(*m_gridModified, m_modifiedWidths);
}

void CDlgLineup::LoadColumnWidths(CGridCtrl &grid, const char *keyPath)
{
    // A stored 0 stays 0 here: the operator may have closed the place or car column.
    LoadGridColumnWidths(grid, keyPath, {.keptColumns = kKeptColumns, .narrowest = 0});
}

void CDlgLineup::Rebuild()
{
    // Setting up again brings back the sample and stored widths, whereas "Reset" calls BuildLineup
    // alone and leaves the columns as they are.
    SetupOriginalGrid();
    SetupModifiedGrid();
    BuildLineup();
}

void CDlgLineup::WriteRows(CGridCtrl &grid, const std::vector<RacerRecord> &order, int firstCol)
{
    // Row 0 holds the headings, so a grid of 11 rows takes 10 places even when the order has 12.
    // An empty order writes nothing, and rows past the end of the order keep their text.
    const int rows = std::min(static_cast<int>(order.size()), grid.GetRowCount() - 1);
    for (int place = 1; place <= rows; ++place) {
        const RacerRecord &racer = order[static_cast<std::size_t>(place) - 1];
        for (int col = firstCol; col < CLineup::kColumnCount; ++col)
            grid.SetItemText(place, col, QString::fromLatin1(CLineup::CellText(m_race, racer, place, col)));
    }
}

void CDlgLineup::BuildLineup()
{
    // The count that CLineup returns, and one more for the heading row, is used for both grids, so
    // that they stay level.
    const int rows = static_cast<int>(m_lineup.BuildLineup()) + 1;
    for (CGridCtrl *grid : {m_gridOriginal, m_gridModified}) {
        // The rows are made anew; the columns keep their widths.
        std::vector<int> widths;
        // Read before the grid is emptied and given back column by column below. The size check
        // there covers a grid that had fewer columns than it gets now.
        for (int col = 0; col < grid->GetColumnCount(); ++col)
            widths.push_back(grid->GetColumnWidth(col));
        grid->DeleteAllItems();
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        grid->SetColumnCount(CLineup::kColumnCount);
        grid->SetRowCount(rows);
        for (int col = 0; col < CLineup::kColumnCount; ++col) {
            grid->SetItemText(0, col, QString::fromLatin1(CLineup::Heading(col)));
            if (static_cast<std::size_t>(col) < widths.size())
                grid->SetColumnWidth(col, widths[static_cast<std::size_t>(col)]);
        }
    }
    {
        // Needed because CellText reads the race data. It covers the writing of the cells only;
        // the grids are redrawn after it is released.
        std::lock_guard lock(m_race.Mutex());
        WriteRows(*m_gridOriginal, m_lineup.Original(), 0);
        WriteRows(*m_gridModified, m_lineup.Modified(), 0);
    }
    m_gridOriginal->Refresh();
    m_gridModified->Refresh();
}

void CDlgLineup::RefreshRows()
{
    m_lineup.RefreshRows();
    {
        std::lock_guard lock(m_race.Mutex());
        // Starts at column 1, since the place numbers written by BuildLineup do not change with
        // the racers. No rows are added here: WriteRows stops at those the grid has.
        WriteRows(*m_gridOriginal, m_lineup.Original(), 1);
        WriteRows(*m_gridModified, m_lineup.Modified(), 1);
    }
    m_gridOriginal->Refresh();
    m_gridModified->Refresh();
}

void CDlgLineup::RefreshModifiedGrid()
{
    SetupModifiedGrid();
    {
        std::lock_guard lock(m_race.Mutex());
        // Written from column 0, because the setup above has made the table anew with nothing but
        // its headings.
        WriteRows(*m_gridModified, m_lineup.Modified(), 0);
    }
    m_gridModified->Refresh();
}

void CDlgLineup::Move(ListMove move)
{
    const CellRange selection = m_gridModified->GetSelectedCellRange();
    // Without a selection 0 is passed, which is the heading row and no place. A result of 0 means
    // there is nothing to show, and the grid and its selection are left alone.
    const int place = m_lineup.Move(move, selection.IsValid() ? selection.GetMinRow() : 0);
    if (place == 0)
        return;
    RefreshModifiedGrid();
    // Selected after the refresh, which sets the grid up again. The selection follows the racer:
    // if Move returns 4, row 4 is selected and the next click on "Up" starts from there.
    m_gridModified->SetSelectedRange(CellRange(place, 0, place, 1), true);
}

void CDlgLineup::OnUpdateScoreboard()
{
    // Only the value 1 of g_LapCountdown is passed as true; another nonzero value counts as false.
    m_lineup.UpdateScoreboard(m_outputs.sign, &m_outputs.session.RMonitorFeed(), g_LapCountdown == 1);
}

void CDlgLineup::OnUpdateNetwork()
{
    SessionOutputs &session = m_outputs.session;
    // The live race data is written only when UpdateNetwork returns true.
    if (m_lineup.UpdateNetwork(&session.Viewers(), &session.RMonitorFeed()))
        session.WriteLiveRaceData();
}

void CDlgLineup::OnPrint()
{
    std::string title;
    {
        // The class name is copied under the mutex, which is released before the grid prints. A
        // class "Sprint" gives the title "Sprint Lineup".
        std::lock_guard lock(m_race.Mutex());
        title = m_race.m_strClass + " Lineup";
    }
    // Taken once, so that the document name and the page header carry the same time.
    const std::string now = PrintDateText(RaceDateTime::Now());
    m_gridModified->SetPrintTitle(QString::fromLatin1(title));
    m_gridModified->SetPrintDocName(QString::fromLatin1(FormatC("%s - %s", title.c_str(), now.c_str())));
    m_gridModified->SetPrintHeaderRight(QString::fromLatin1(now));
    m_gridModified->SetWysiwygPrinting(true);
    m_gridModified->SetShadedPrinting(false);
    m_gridModified->PrintGrid();
}

void CDlgLineup::SaveLayout()
{
    // Widths gives the operator's column widths. Reading them from the grids would store the
    // stretched ones, which depend on the size of the window.
    SaveGridColumnWidths(m_originalWidths.Widths(*m_gridOriginal), kOriginalKey);
    SaveGridColumnWidths(m_modifiedWidths.Widths(*m_gridModified), kModifiedKey);
    StoreWindowPlace(kWindowKey, geometry());
}

void CDlgLineup::accept()
{
    // Saved here as well as in closeEvent and the destructor, because hiding the window does not
    // destroy it and the destructor may run much later.
    SaveLayout();
    QDialog::accept();
}

void CDlgLineup::closeEvent(QCloseEvent *event)
{
    SaveLayout();
    QDialog::closeEvent(event);
}
