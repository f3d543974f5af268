// The Assign page's grid: its set-up and column widths, the rows and texts of the model shown
// in it, and what the operator does in it (cell edits, Enter, headings, the context menu, Use
// Qualify and the line-up print).

#include "ui/assign/dlgassign.h"

#include "engine/settingsstore.h"
#include "grid/gridcellnumeric.h"
#include "platform/appmessages.h"
#include "platform/controlnotify.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/assign/assigngrid.h"
#include "widgets/commandtable.h"
#include "widgets/gridcolumnwidths.h"

#include <QCursor>
#include <QMenu>

namespace {

constexpr const char *kWidthsKey = "TAssignGrid";
constexpr COLORREF kGridBackground = 0xE0FFFF;
constexpr COLORREF kFixedBackground = 0xFFC8C8;

QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text);
}

} // namespace

void CDlgAssign::ResetAssignGrid()
{
    CGridCtrl &grid = *m_grid;
    grid.DeleteAllItems();
    grid.SetDragDropAllowed(false);
    grid.GetDefaultCell(false, false)->SetBackColor(kGridBackground);
    grid.SetGridBkColor(kGridBackground);
    grid.SetFixedBackColor(kFixedBackground);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetRowCount(1);
    grid.SetColumnCount(CAssignModel::kColumnCount);
    grid.AllowHiddenColumnUnhide(false);
    grid.AllowColumnHide(true);
    grid.AllowHiddenRowUnhide(false);
    // The page sorts the rows itself when a heading is clicked, so that the model keeps the
    // grid's order.
    grid.SetHeadingClickSort(false);
    grid.SetEditable(false);
    grid.SetHeadingSelectsColumn(true);
    grid.SetHeadingSelectsRow(true);
    for (int col = 0; col < CAssignModel::kColumnCount; ++col)
        grid.SetItemText(0, col, QString::fromLatin1(CAssignModel::ColumnHeading(col)));
    m_sortColumn = -1;
    m_sortAscending = true;
    if (RestoreColumnWidths() == 0) {
        grid.AutoSizeColumns();
        // Sized to a list's texts and widened to the grid's width once it has both: the empty
        // grid's headings, or a grid not yet laid out, would leave the columns too narrow for
        // the names and misc texts.
        m_fillGridPending = true;
        FillGridWidth();
    }
    m_widths.Take(grid);
    ShowGrid();
}

void CDlgAssign::FillGridWidth()
{
    CGridCtrl &grid = *m_grid;
    if (!m_fillGridPending || !grid.isVisible())
        return;
    grid.AutoSizeColumns();
    if (grid.GetClientRect().Width() > grid.GetTotalWidth())
        grid.ExpandColumnsToFit();
    // The first list's rows settle the widths; until then they follow each list shown.
    if (grid.GetRowCount() > 1)
        m_fillGridPending = false;
    m_widths.Take(grid);
}

void CDlgAssign::SaveColumnWidths()
{
    // Widths not yet fitted to a list are no one's: the next start sizes them afresh.
    if (m_fillGridPending)
        return;
    SaveGridColumnWidths(m_widths.Widths(*m_grid), kWidthsKey);
}

int CDlgAssign::RestoreColumnWidths()
{
    return LoadGridColumnWidths(*m_grid, kWidthsKey);
}

void CDlgAssign::ShowGrid()
{
    CGridCtrl &grid = *m_grid;
    const int rows = m_model.GetRowCount();
    const int shown = grid.GetRowCount();
    if (shown != rows)
        grid.SetRowCount(rows);
    for (int row = 1; row < rows; ++row) {
        // The transponder column takes digits only.
        if (row >= shown)
            grid.SetCellType(row, CAssignModel::kTxId, CellClassOf<CGridCellNumeric>());
        for (int col = 0; col < CAssignModel::kColumnCount; ++col) {
            const QString text = Latin1(m_model.GetItemText(row, col));
            if (grid.GetItemText(row, col) != text)
                grid.SetItemText(row, col, text);
        }
    }
    grid.SetEditable(m_model.IsEditable());
    FillGridWidth();
    // The widths kept are for any list: one whose texts are longer gets the room from the
    // columns that have it to spare, for as long as it is shown.
    if (!m_fillGridPending)
        m_widths.Give(grid, [&grid] { ShareColumnsToTexts(grid); });
    grid.Refresh();
}

void CDlgAssign::FocusTransponderCell(int row)
{
    m_grid->SetFocusCell(row, CAssignModel::kTxId);
    m_grid->EnsureVisible(row, CAssignModel::kTxId);
    m_grid->Refresh();
}

LRESULT CDlgAssign::OnGridNotify(int controlId, GridNotifyHeader *header)
{
    if (controlId != kGridId || header == nullptr)
        return 0;
    const GridNotify *notify = NotifyRecord<GridNotify>(header);
    switch (header->code) {
    case GN_ENDEDIT: OnEndEdit(notify->row, notify->col); break;
    case NM_RCLICK: OnRightClick(); break;
    case NM_CLICK:
        if (notify->row == 0)
            OnHeadingClick(notify->col);
        break;
    // A paste that reaches the last row asks for another, as Enter there adds one.
    case GN_NEWROW: OnOK(); break;
    default: break;
    }
    return 0;
}

void CDlgAssign::OnEndEdit(int row, int col)
{
    const std::string text = m_grid->GetItemText(row, col).toLatin1().toStdString();
    if (m_grid->IsChangingGridOnly()) {
        m_model.SetItemText(row, col, text);
        return;
    }
    const bool duplicate = m_model.OnEndEdit(row, col, text);
    ShowGrid();
    if (duplicate) {
        m_grid->SetFocusCell(row, CAssignModel::kTxId);
        PostAppMessage(m_target, WM_DUPLICATE_TX, 0, 0);
    }
}

void CDlgAssign::OnDuplicateTx()
{
    m_model.OnDuplicateTx();
}

void CDlgAssign::OnHeadingClick(int col)
{
    m_sortAscending = col == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = col;
    m_model.SortByColumn(col, m_sortAscending);
    ShowGrid();
}

void CDlgAssign::OnOK()
{
    const int row = m_model.OnOK(m_grid->GetFocusCell().row);
    if (row <= 0)
        return;
    ShowGrid();
    FocusTransponderCell(row);
}

void CDlgAssign::OnRightClick()
{
    // The range the chosen command acts on; the selection cannot change while the menu is up.
    m_rightClickRange = m_grid->GetSelectedCellRange();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("id%1").arg(kGridMenuId));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int id : {ID_DELETE_ROW, ID_COPY, ID_PASTE})
        menu->addAction(m_commands->Action(id));
    menu->popup(QCursor::pos());
}

void CDlgAssign::OnDeleteRow()
{
    // Without a selection at the right click no row goes, but the list is still taken over.
    const bool any = m_rightClickRange.IsValid();
    m_model.OnDeleteRow(any ? m_rightClickRange.GetMinRow() : -1, any ? m_rightClickRange.GetMaxRow() : -1);
    m_grid->ResetSelectedRange();
    ShowGrid();
}

void CDlgAssign::OnCopy()
{
    m_grid->OnEditCopy();
}

void CDlgAssign::OnPaste()
{
    m_grid->OnEditPaste();
}

void CDlgAssign::OnUseQualify()
{
    m_model.ApplyQualifyTimes();
    ShowGrid();
}

void CDlgAssign::OnPrintLineup()
{
    StopRefreshTimer();
    m_grid->SetPrintTitle(Latin1(m_model.Name()));
    m_grid->SetPrintDocName(Latin1(m_model.Name()));
    m_grid->SetWysiwygPrinting(true);
    m_grid->SetShadedPrinting(false);
    m_grid->PrintGrid();
    RestartRefreshTimer();
}
