/*
 * Shows a copy of the working assignment list in a grid and turns the selected row back into an
 * index of that list. FillGrid numbers the rows in list order, and OnOK reads this number from the
 * row instead of using the row's position. The button, accept and a double click all lead to OnOK,
 * so m_chosenIndex is set however the dialog is confirmed.
 */
#include "ui/dialogs/dlgquickadd.h"

#include "engine/racedata.h"
#include "grid/gridctrl.h"
#include "platform/messagebox.h"
#include "widgets/dialogtemplate.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

namespace {

constexpr int kBorder = 5;
constexpr int kColumns = 4;

} // namespace

CDlgQuickAdd::CDlgQuickAdd(CRaceData &race, QWidget *parent)
    : CModalDialog(parent), m_grid(new CGridCtrl(this)), m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Manual Racer Quick Add"));
    setSizeGripEnabled(true);
    DialogTemplate dialog(this, 322, 240);
    m_grid->setObjectName(ControlName(kGridId));
    // OnGridNotify compares against this ID, and the owner set next is the object whose
    // OnGridNotify receives the grid's notifications.
    m_grid->SetDlgCtrlID(kGridId);
    m_grid->SetOwner(this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setObjectName(ControlName(1));
    cancel->setObjectName(ControlName(2));
    ok->setDefault(true);
    for (QPushButton *button : {ok, cancel})
        button->setFixedSize(dialog.Rect(0, 0, 50, 14).size());
    connect(ok, &QPushButton::clicked, this, &CDlgQuickAdd::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CDlgQuickAdd::reject);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    root->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    root->addLayout(buttons);
}

void CDlgQuickAdd::OnInitDialog()
{
    FillGrid();
}

void CDlgQuickAdd::FillGrid()
{
    AssignmentList assignments;
    std::int32_t lastTx = 0;
    {
        // List and last transponder are read under one lock, so they belong to the same moment.
        // The grid is filled from the copies after the lock is released, and the race data is not
        // held up meanwhile.
        std::lock_guard lock(m_race.Mutex());
        assignments = m_race.m_assignments;
        lastTx = static_cast<std::int32_t>(m_race.m_lastQuickAddTx.load());
    }
    CGridCtrl &grid = *m_grid;
    grid.SetVirtualMode(false);
    grid.SetDragDropAllowed(false);
    // One row more than there are entries, for the headings in row 0; an empty list leaves only
    // that row.
    SetUpWhiteTable(grid, static_cast<int>(assignments.size()) + 1, kColumns);
    grid.SetHeadingClickSort(true);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(false);
    grid.SetHeadingSelectsRow(true);
    grid.AllowRowResize(false);
    grid.SetListMode(true);
    grid.LimitSelectionToOneRow(true);
    // The trailing blanks widen the columns when they are sized to their headings.
    grid.SetItemText(0, 0, QStringLiteral("Index"));
    grid.SetItemText(0, 1, QStringLiteral("No.      "));
    grid.SetItemText(0, 2, QStringLiteral("Name      "));
    grid.SetItemText(0, 3, QStringLiteral("Trns ID      "));
    int preselected = 0;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const TxAssignment &assignment = assignments[i];
        const int row = static_cast<int>(i) + 1;
        grid.SetItemText(row, 0, QString::number(row));
        grid.SetItemText(row, 1, QString::fromLatin1(assignment.m_carNo));
        grid.SetItemText(row, 2, QString::fromLatin1(assignment.m_firstName + " " + assignment.m_lastName));
        grid.SetItemText(row, 3, QString::number(assignment.m_txId));
        // A last transponder of 0 stands for no earlier pick. If several entries share the
        // transponder, the last of them is preselected.
        if (lastTx != 0 && assignment.m_txId == lastTx)
            preselected = row;
    }
    // Without a match preselected is 0: focus goes to the heading row, no range is selected, and
    // OnOK finds no racer unless the operator picks one.
    grid.SetFocusCell(preselected, 1);
    if (preselected > 0)
        grid.SetSelectedRange(CellRange(preselected, 0, preselected, kColumns - 1), true);
    grid.EnsureVisible(preselected, 1);
    grid.ExpandColumnsToFit();
    grid.Refresh();
}

void CDlgQuickAdd::OnOK()
{
    const CellRange selected = m_grid->GetSelectedCellRange();
    int index = 0;
    // Row 0 holds the headings and never counts as a pick. A text that is not a number gives 0,
    // which is treated as no pick too.
    if (m_grid->IsValidRange(selected) && selected.GetMinRow() >= 1)
        index = m_grid->GetItemText(selected.GetMinRow(), 0).toInt();
    if (index >= 1) {
        // The "Index" column counts from 1 and the list from 0: the row showing "3" gives 2, even
        // if sorting has moved it to the top.
        m_chosenIndex = index - 1;
    } else {
        m_chosenIndex = -1;
        ShowMessageBox("No Selected Driver!", "Tavrick", MB_OK, MB_ICONWARNING);
    }
    // The base class is named on purpose: this class's own accept calls OnOK, and a plain accept()
    // would recurse without end. The dialog ends with OK even when nothing was picked, so -1 is
    // the only sign of that.
    CModalDialog::accept();
}

LRESULT CDlgQuickAdd::OnGridNotify(int controlId, GridNotifyHeader *header)
{
    if (controlId == kGridId && header && header->code == NM_DBLCLK)
        OnOK();
    return 0;
}
