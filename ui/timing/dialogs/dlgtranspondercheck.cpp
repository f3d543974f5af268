/*
 * Builds two three-column grids and keeps them in step with the race data. The constructor lays
 * the window out and then runs OnInitDialog, so headings and column widths are in place before the
 * first FillGrids. FillGrids rewrites the detected rows from the racers and deletes matching rows
 * from the assigned grid. The assigned grid itself therefore remembers what has been struck off
 * between refreshes, and FillGrids builds it anew only on a reset. Enter and the close box both
 * lead to accept, which saves the layout before the window hides.
 */
#include "ui/timing/dialogs/dlgtranspondercheck.h"

#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "widgets/dialogtemplate.h"
#include "widgets/gridcolumnwidths.h"
#include "widgets/windowplace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

namespace {

constexpr int kColumns = 3;
constexpr int kBorder = 5;
const char *const kAssignedKey = "DetectedGridAssigned";
const char *const kDetectedKey = "DetectedGridDetected";
const char *const kWindowKey = "DetectedWndSize";

std::string ColumnValue(int col)
{
    return "Col" + std::to_string(col);
}

std::int32_t ReadNumber(const char *key, const std::string &name)
{
    // The default of 0 makes an absent column count read as "nothing stored" in
    // RestoreColumnWidths.
    return static_cast<std::int32_t>(ReadSettingDword(kSettingsRoot, key, name, 0));
}

void SetUpGrid(CGridCtrl &grid)
{
    grid.SetVirtualMode(false);
    grid.SetDragDropAllowed(false);
    // The grid starts with its heading row alone, so data rows begin at 1.
    SetUpWhiteTable(grid, 1, kColumns);
    grid.EnableSelection(false);
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(false);
    grid.SetHeadingSelectsRow(false);
    grid.AllowRowResize(false);
    grid.SetListMode(false);
    grid.LimitSelectionToOneRow(false);
    // The trailing blanks of the headings widen their columns when they are auto-sized.
    grid.SetItemText(0, 0, QStringLiteral("Index"));
    grid.SetItemText(0, 1, QStringLiteral("No.      "));
    grid.SetItemText(0, 2, QStringLiteral("Transponder#  "));
    grid.ExpandColumnsToFit();
}

// The stored count decides how much is taken from the settings. Above 1, all three widths are
// read, Col0 to Col2. With 0 the columns are sized to their contents, and with exactly 1 they are
// sized that way first and then column 0 alone gets its stored width.
void RestoreColumnWidths(CGridCtrl &grid, const char *key)
{
    const std::int32_t stored = ReadNumber(key, "NCols");
    if (stored > 1) {
        for (int col = 0; col < kColumns; ++col)
            grid.SetColumnWidth(col, ReadNumber(key, ColumnValue(col)));
        return;
    }
    grid.AutoSizeColumns();
    if (stored == 1)
        grid.SetColumnWidth(0, ReadNumber(key, ColumnValue(0)));
}

void SetRow(CGridCtrl &grid, int row, const QString &carNo, std::int32_t txId)
{
    grid.SetItemText(row, 0, QString::number(row));
    grid.SetItemText(row, 1, carNo);
    grid.SetItemText(row, 2, QString::number(txId));
}

// A heading of fixed size, centred both ways in its pane, over a grid that takes the rest.
QVBoxLayout *Pane(QLabel *label, CGridCtrl *grid)
{
    auto *pane = new QVBoxLayout;
    pane->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    // Stretch 0 here against 1 for the grid gives all extra height to the grid.
    pane->addWidget(label, 0, Qt::AlignCenter);
    pane->addWidget(grid, 1);
    return pane;
}

} // namespace

CDlgTransponderCheck::CDlgTransponderCheck(CRaceData &race, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_assignedGrid(new CGridCtrl(this)),
      m_detectedGrid(new CGridCtrl(this)),
      m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Transponder Check"));
    setSizeGripEnabled(true);
    DialogTemplate dialog(this, 312, 266);
    auto *assigned = new QLabel(QStringLiteral("Assigned"), this);
    auto *detected = new QLabel(QStringLiteral("Detected"), this);
    for (QLabel *label : {assigned, detected}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(dialog.Rect(0, 0, 60, 8).size());
    }
    m_assignedGrid->setObjectName(ControlName(kAssignedGrid));
    m_detectedGrid->setObjectName(ControlName(kDetectedGrid));
    assigned->setObjectName(ControlName(kAssignedLabel));
    detected->setObjectName(ControlName(kDetectedLabel));
    m_assignedGrid->SetDlgCtrlID(kAssignedGrid);
    m_detectedGrid->SetDlgCtrlID(kDetectedGrid);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    root->addLayout(Pane(assigned, m_assignedGrid), 1);
    root->addLayout(Pane(detected, m_detectedGrid), 1);
    // Applies the layout now instead of at the next event, so the grids have their real sizes
    // before OnInitDialog fits columns to them.
    root->activate();

    OnInitDialog();
}

void CDlgTransponderCheck::OnInitDialog()
{
    SetUpGrid(*m_assignedGrid);
    SetUpGrid(*m_detectedGrid);
    RestoreColumnWidths(*m_assignedGrid, kAssignedKey);
    RestoreColumnWidths(*m_detectedGrid, kDetectedKey);
}

// The lock is held for the whole pass, since the loops read the assignments and racers in place.
// The detected pass also runs after a reset, so transponders already seen leave the freshly filled
// assigned grid at once.
void CDlgTransponderCheck::FillGrids(bool reset)
{
    // The decoder reader changes the assignments and the standings.
    std::lock_guard lock(m_race.Mutex());
    CGridCtrl &assigned = *m_assignedGrid;
    CGridCtrl &detected = *m_detectedGrid;
    if (reset) {
        // One row remains, the headings.
        assigned.SetRowCount(1);
        detected.SetRowCount(1);
        for (const TxAssignment &assignment : m_race.m_assignments) {
            const int row = assigned.GetRowCount();
            assigned.SetRowCount(row + 1);
            SetRow(assigned, row, QString::fromLatin1(assignment.m_carNo), assignment.m_txId);
        }
        assigned.Refresh();
    }

    TxAssignment assignment;
    for (std::size_t index = 0; index < m_race.m_racers.GetCount(); ++index) {
        const RacerRecord &racer = m_race.m_racers[index];
        const int row = static_cast<int>(index) + 1;
        // Rows are only added when the standings outgrow the grid; existing rows are overwritten.
        // For index 4 the row is 5, so the grid needs 6 rows, headings included.
        if (detected.GetRowCount() <= row)
            detected.SetRowCount(row + 1);
        // Only the result of the lookup counts: the car number shown comes from the racer, not
        // from the assignment found.
        const bool known = m_race.FindAssignment(racer.m_txId, assignment) != 0;
        SetRow(detected, row,
               known ? QString::fromLatin1(racer.m_carNo) : QStringLiteral("Unassigned"),
               racer.m_txId);

        const QString txText = QString::number(racer.m_txId);
        for (int candidate = 1; candidate < assigned.GetRowCount(); ++candidate) {
            // Matches on the displayed text, so column 2 must keep the plain number format that
            // SetRow writes.
            if (assigned.GetItemText(candidate, 2).compare(txText, Qt::CaseInsensitive) != 0)
                continue;
            assigned.DeleteRow(candidate);
            // The rows below the deleted one move up and would keep their old numbers. With rows
            // 1, 2 and 3, deleting 2 leaves the last one in row 2 still showing "3" until this
            // loop rewrites it. The search then stops at this first match.
            for (int renumber = 1; renumber < assigned.GetRowCount(); ++renumber)
                assigned.SetItemText(renumber, 0, QString::number(renumber));
            assigned.Refresh();
            break;
        }
    }
    detected.Refresh();
}

bool CDlgTransponderCheck::RestoreWindowRect()
{
    const std::optional<QRect> place = StoredWindowPlace(kWindowKey);
    if (!place)
        return false;
    // Sets the area without the window frame, the same rectangle that SaveLayout takes from
    // geometry(), so the window does not creep between sessions.
    setGeometry(*place);
    return true;
}

void CDlgTransponderCheck::SaveLayout()
{
    // Both grids have the same columns, so each stores its own count.
    SaveGridColumnWidths(*m_assignedGrid, kAssignedKey);
    SaveGridColumnWidths(*m_detectedGrid, kDetectedKey);
    StoreWindowPlace(kWindowKey, geometry());
}

void CDlgTransponderCheck::accept()
{
    SaveLayout();
    QDialog::accept();
}

void CDlgTransponderCheck::closeEvent(QCloseEvent *event)
{
    // The event is refused because accept does the hiding itself, after saving the layout.
    event->ignore();
    accept();
}

// The template's OK button is hidden; Enter still stands for it.
void CDlgTransponderCheck::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no push button that QDialog could click for Enter, so the key is handled
    // here; other keys keep their usual meaning.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
