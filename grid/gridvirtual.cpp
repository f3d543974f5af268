// Virtual mode and the notifications a grid sends to its owner.

#include "grid/gridctrl.h"

#include "grid/gridcell.h"

#include <QMetaObject>
#include <QPointer>

LRESULT CGridCtrl::SendMessageToParent(int row, int col, int code) const
{
    // A grid without an owner answers 0, which callers cannot tell from an owner that returned 0.
    if (!m_owner)
        return 0;
    // The record lives on this stack frame, so the owner may use the header pointer only until
    // OnGridNotify returns.
    GridNotify notify;
    notify.hdr.hwndFrom = const_cast<CGridCtrl *>(this);
    notify.hdr.idFrom = m_controlId;
    notify.hdr.code = code;
    notify.row = row;
    notify.col = col;
    return m_owner->OnGridNotify(m_controlId, &notify.hdr);
}

LRESULT CGridCtrl::SendDisplayRequestToParent(GridDispInfo *info) const
{
    if (!m_owner)
        return 0;
    // Only the header is filled in here. The item must be prepared by the caller, and the owner
    // writes its answer into the same record.
    info->hdr.hwndFrom = const_cast<CGridCtrl *>(this);
    info->hdr.idFrom = m_controlId;
    info->hdr.code = GN_GETDISPINFO;
    return m_owner->OnGridNotify(m_controlId, &info->hdr);
}

LRESULT CGridCtrl::SendCacheHintToParent(const CellRange &range) const
{
    if (!m_owner)
        return 0;
    GridCacheHint hint;
    hint.hdr.hwndFrom = const_cast<CGridCtrl *>(this);
    hint.hdr.idFrom = m_controlId;
    hint.hdr.code = GN_CACHEHINT;
    hint.range = range;
    return m_owner->OnGridNotify(m_controlId, &hint.hdr);
}

LRESULT CGridCtrl::OnNotify(GridNotifyHeader *header)
{
    // The combo's own header is passed on unchanged, under this grid's control id; other codes
    // stop here with 0.
    if (header && header->code == GN_COMBO_SELCHANGE && m_owner)
        return m_owner->OnGridNotify(m_controlId, header);
    return 0;
}

void CGridCtrl::SetCellCallback(GridCellCallback callback, LPARAM param)
{
    m_callback = callback;
    m_callbackParam = param;
}

void CGridCtrl::SetVirtualMode(bool virtualMode)
{
    // The cells are deleted while the old mode is still in force, before the flag changes.
    DeleteAllItems();
    m_virtualMode = virtualMode;
    if (m_virtualMode) {
        // Leaving virtual mode does not bring these settings back; the caller has to set them
        // again.
        SetEditable(false);
        SetHeadingClickSort(false);
        SetAutoSizeStyle(1);
        SetHeadingSelectsColumn(false);
        SetHeadingSelectsRow(false);
    }
}

CGridCellBase *CGridCtrl::GetVirtualCell(int row, int col) const
{
    const bool fixedRow = row < m_fixedRowCount;
    const bool fixedCol = col < m_fixedColCount;
    const CGridDefaultCell *defaultCell = GetDefaultCell(fixedRow, fixedCol);

    // One record serves every request. It is started from the defaults first, so that an owner who
    // fills in only the text leaves usable values in the other fields.
    GridItem &item = m_virtualInfo.item;
    CellDefaults(fixedRow, fixedCol).Start(item, row, col);

    if (m_enableSelection && m_selectedCells.count(SelectionKey(row, col)))
        item.state |= GIS_SELECTED;
    // A cell in both a fixed row and a fixed column gets GIS_FIXED with both the row and the
    // column flag.
    if (fixedRow)
        item.state |= GIS_FIXED | GIS_FIXEDROW;
    if (fixedCol)
        item.state |= GIS_FIXED | GIS_FIXEDCOL;
    if (CellId(row, col) == m_focusCell)
        item.state |= GIS_FOCUSED;

    // The callback takes precedence and the owner is then not asked. With neither, the item keeps
    // its defaults.
    if (m_callback)
        m_callback(&m_virtualInfo, m_callbackParam);
    else
        SendDisplayRequestToParent(&m_virtualInfo);

    // The same cell object is refilled on each call, so a returned pointer shows the requested
    // cell only until the next call. Code comparing two virtual cells must copy what it needs from
    // the first.
    CGridCell *cell = m_virtualCell.get();
    cell->SetState(item.state);
    cell->SetFormat(item.format);
    cell->SetImage(item.image);
    cell->SetBackColor(item.backColor);
    cell->SetTextColor(item.textColor);
    cell->SetData(item.param);
    // The default cell's font stays the default: only a font the owner changed is the cell's own.
    cell->SetFont(item.font == *defaultCell->GetFont() ? nullptr : &item.font);
    cell->SetMargin(item.margin);
    cell->SetText(item.text);
    cell->SetGrid(const_cast<CGridCtrl *>(this));
    return cell;
}
