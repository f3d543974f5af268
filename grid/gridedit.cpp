// The grid's side of in-place editing: starting a cell's editor and taking its text back.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include <QGuiApplication>

// The control id of every in-place editor.
static constexpr int kInPlaceEditorId = 8;

void CGridCtrl::OnEditCell(int row, int col, QPoint point, int character)
{
    HideTitleTip();
    if (!IsValid(row, col) || !IsCellEditable(row, col))
        return;
    EnsureVisible(row, col, false);
    GridRect rect;
    if (!IsCellOnScreen(row, col) || !GetCellRectangle(row, col, rect))
        return;
    if (SendMessageToParent(row, col, GN_BEGINEDIT) < 0)
        return;
    if (CGridCellBase *cell = GetCell(row, col))
        cell->Edit(row, col, rect, point, kInPlaceEditorId, character);
}

void CGridCtrl::OnEndEditCell(int row, int col, const QString &text)
{
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return;
    const QString oldText = cell->GetText();
    if (text != oldText)
        CommitCellText(row, col, oldText, text);
    cell->OnEndEdit();
}

bool CGridCtrl::CommitCellText(int row, int col, const QString &oldText, const QString &text)
{
    const bool cellWasModified = GetModified(row, col);
    const bool gridWasModified = m_modified;
    SetItemText(row, col, text);
    if (ValidateEdit(row, col, text) && SendMessageToParent(row, col, GN_ENDEDIT) >= 0) {
        SetModified(true, row, col);
        RedrawCell(row, col);
        return true;
    }
    // A refused text leaves the cell as it was, its modified mark included.
    SetItemText(row, col, oldText);
    SetModified(cellWasModified, row, col);
    m_modified = gridWasModified;
    return false;
}

bool CGridCtrl::ValidateEdit(int row, int col, const QString &text)
{
    CGridCellBase *cell = GetCell(row, col);
    return cell ? cell->ValidateEdit(text) : true;
}

void CGridCtrl::EndEditing()
{
    if (!IsValid(m_focusCell))
        return;
    if (CGridCellBase *cell = GetCell(m_focusCell.row, m_focusCell.col))
        cell->EndEdit();
}

void CGridCtrl::OnEndInPlaceEdit(GridDispInfo *info)
{
    OnEndEditCell(info->item.row, info->item.col, info->item.text);
    const unsigned key = unsigned(info->item.param);
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN)) {
        // Editing goes on in the cell the key moves to, with its text selected.
        OnKeyDown(key, QGuiApplication::keyboardModifiers());
        OnEditCell(m_focusCell.row, m_focusCell.col, QPoint(-1, -1), int(key));
    }
}
