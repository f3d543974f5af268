// The mouse: selecting by pressing and dragging, sizing rows and columns at their dividers,
// sorting by a heading, starting edits and drags, and the owner's click notifications.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"
#include "grid/gridtitletip.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

void CGridCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_pointerPoint = point;
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point, event->modifiers());
    else if (event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_pointerPoint = point;
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(point);
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(point);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

void CGridCtrl::mouseMoveEvent(QMouseEvent *event)
{
    m_pointerPoint = event->position().toPoint();
    OnMouseMove(m_pointerPoint);
}

// Qt reports the angle in eighths of a degree, so one notch of a common wheel arrives as 120.
void CGridCtrl::wheelEvent(QWheelEvent *event)
{
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

// A line count of -1 means a page per notch. Otherwise the delta is scaled by the lines per notch:
// -240 with 3 lines gives -6, which is six steps down.
void CGridCtrl::OnMouseWheel(int delta)
{
    const int notches = delta / 120;
    if (m_wheelScrollLines == -1) {
        for (int i = 0; i < std::abs(notches); i++)
            OnVScroll(notches > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        return;
    }
    const int lines = delta * m_wheelScrollLines / 120;
    for (int i = 0; i < std::abs(lines); i++)
        OnVScroll(lines > 0 ? SB_LINEUP : SB_LINEDOWN);
}

void CGridCtrl::HideTitleTip()
{
    if (m_titleTip)
        m_titleTip->Hide();
}

void CGridCtrl::hideEvent(QHideEvent *event)
{
    HideTitleTip();
    QAbstractScrollArea::hideEvent(event);
}

bool CGridCtrl::viewportEvent(QEvent *event)
{
    // Once the pointer has left the viewport no further moves arrive there, so OnMouseMove could
    // not take the tip down.
    if (event->type() == QEvent::Leave)
        HideTitleTip();
    return QAbstractScrollArea::viewportEvent(event);
}

// With no button held: the size cursor over a divider, and the title tip over a cut text.
void CGridCtrl::TrackDividers(QPoint point)
{
    // Where both kinds of divider are in reach the column wins. The cursor is set just when the
    // mode changes, not on each move.
    if (m_allowColResize && IsOverColumnDivider(point)) {
        if (m_mouseMode != GMM_OVER_COL_DIVIDER)
            viewport()->setCursor(Qt::SizeHorCursor);
        m_mouseMode = GMM_OVER_COL_DIVIDER;
    } else if (m_allowRowResize && IsOverRowDivider(point)) {
        if (m_mouseMode != GMM_OVER_ROW_DIVIDER)
            viewport()->setCursor(Qt::SizeVerCursor);
        m_mouseMode = GMM_OVER_ROW_DIVIDER;
    } else if (m_mouseMode != GMM_NONE) {
        viewport()->setCursor(Qt::ArrowCursor);
        m_mouseMode = GMM_NONE;
    }
    // Over a divider the cell beneath gets no hover calls and shows no tip.
    if (m_mouseMode != GMM_NONE)
        return;

    const CellId id = CellFromPoint(point);
    CGridCellBase *cell = IsValid(id) ? GetCell(id.row, id.col) : nullptr;
    if (!cell)
        return;
    // A virtual grid skips OnSetCursor altogether and calls OnMouseOver only when title tips are
    // on.
    if (!m_virtualMode)
        cell->OnSetCursor();
    if (!m_virtualMode || m_titleTips)
        cell->OnMouseOver();
    if (!m_titleTips || m_rightButtonDown)
        return;
    const QString tip = cell->GetTipText();
    // textRect starts as the cell's rectangle and is handed to GetTipTextRect, whose refusal means
    // no tip. The plain cell rectangle is therefore fetched again into cellRect.
    GridRect textRect, cellRect;
    if (!tip.isEmpty() && !cell->IsEditing() && GetCellRectangle(id, textRect)
        && cell->GetTipTextRect(textRect) && GetCellRectangle(id, cellRect)) {
        // The tip window is created the first time a tip is needed and reused afterwards.
        if (!m_titleTip)
            m_titleTip = std::make_unique<CGridTitleTip>(viewport());
        m_titleTip->Show(textRect, tip, 0, &cellRect, cell->GetFont(), m_titleTipTextColor,
                         m_titleTipBackColor);
    }
}

void CGridCtrl::OnMouseMove(QPoint point)
{
    // This comes before the client area test, so that a move to a point outside the client area
    // still hides the tip.
    if (m_titleTip && m_titleTip->isVisible() && !m_titleTip->HoverRect().PtInRect(point))
        m_titleTip->Hide();
    if (m_mouseMode != GMM_DRAGGING && !GetClientRect().PtInRect(point))
        return;

    // A held button whose press started no mode is treated like a plain hover.
    if (!m_leftButtonDown || m_mouseMode == GMM_NONE) {
        TrackDividers(point);
        m_lastMousePoint = point;
        return;
    }
    // The press missed the cells, so there is no starting cell to select or size from.
    if (!IsValid(m_leftClickDownCell)) {
        m_lastMousePoint = point;
        return;
    }
    switch (m_mouseMode) {
    case GMM_SELECT_COLUMNS:
    case GMM_SELECT_ROWS:
    case GMM_SELECT_CELLS: {
        const CellId cell = CellFromPoint(point);
        // While the pointer stays inside the focus cell the selection is not extended again.
        if (!IsValid(cell) || cell == m_focusCell)
            break;
        ExtendSelection(cell);
        // The focus follows the drag into scrollable cells. In column selection it follows over
        // the headings too, because the drag usually runs along the heading row.
        if ((cell.row >= m_fixedRowCount && cell.col >= m_fixedColCount)
            || m_mouseMode == GMM_SELECT_COLUMNS)
            SetFocusCell(cell);
        break;
    }
    case GMM_SIZING_COL:
        // Dragging a divider just moves the line that DrawSizingLine paints; the column keeps its
        // width until EndSizing.
        m_sizingLine = point.x();
        viewport()->update();
        break;
    case GMM_SIZING_ROW:
        m_sizingLine = point.y();
        viewport()->update();
        break;
    case GMM_PREPARE_EDIT:
    case GMM_PREPARE_DRAG:
        // Moving after a press on the focus cell's text drags instead of editing.
        m_mouseMode = GMM_PREPARE_DRAG;
        OnBeginDrag();
        break;
    default:
        break;
    }
    m_lastMousePoint = point;
}

// Decides which row or column a pressed divider belongs to. The result is written through the
// references into m_leftClickDownCell, where EndSizing reads it on release, so that cell may
// differ from the one under the pointer. The lambdas let one body serve both directions.
void CGridCtrl::StartSizing(QPoint point, bool columns)
{
    CellId &cell = m_leftClickDownCell;
    const int count = columns ? m_colCount : m_rowCount;
    const auto size = [&](int index) { return columns ? GetColumnWidth(index) : GetRowHeight(index); };
    const auto along = [&](QPoint p) { return columns ? p.x() : p.y(); };
    int &index = columns ? cell.col : cell.row;

    m_mouseMode = columns ? GMM_SIZING_COL : GMM_SIZING_ROW;
    GridRect visible;
    GetVisibleCellRange(&visible);
    const int visibleEnd = columns ? visible.right : visible.bottom;
    // A last column narrower than the capture range, perhaps of width 0, is hard to hit, so a
    // press near the end of the visible cells picks it directly.
    if (size(count - 1) < m_resizeCaptureRange
        && std::abs(along(point) - visibleEnd) < m_resizeCaptureRange)
        index = count - 1;

    QPoint start;
    if (!GetCellTopLeft(cell.row, cell.col, start))
        return;
    const bool unhide = columns ? m_hiddenColUnhide : m_hiddenRowUnhide;
    // A pointer at least the capture range away from the cell's leading edge must have hit the
    // trailing one.
    const bool rightBorder = along(point) - along(start) >= m_resizeCaptureRange;
    // When hidden columns may not be dragged open, the search walks back over sizes of 0. With
    // column 4 hidden, a press at the left edge of column 5 tries 4, then settles on 3. The
    // trailing edge of the last column needs no search.
    if (!unhide && !(rightBorder && index == count - 1)) {
        int candidate = rightBorder ? index : index - 1;
        while (candidate >= 0 && size(candidate) == 0)
            candidate--;
        // Nothing with a size lies before the divider, so sizing is given up.
        if (candidate < 0) {
            m_mouseMode = GMM_NONE;
            return;
        }
        index = candidate;
        GetCellTopLeft(cell.row, cell.col, start);
    }
    m_sizingLine = along(point);
    // Near the leading edge the divider belongs to the previous column. When unhiding is allowed
    // this can be one of width 0, which the drag then opens. A narrow last column is exempt, or
    // the choice made above would be undone.
    if (along(point) - along(start) < m_resizeCaptureRange && index > 0
        && !(index == count - 1 && size(count - 1) < m_resizeCaptureRange)) {
        index--;
        GetCellTopLeft(cell.row, cell.col, start);
    }
    m_sizingOrigin = start;
    viewport()->update();
}

void CGridCtrl::EndSizing(QPoint point, bool columns)
{
    // A negative position tells DrawSizingLine to paint nothing.
    m_sizingLine = -1;
    // Releasing where the press happened is a click without a drag and leaves the size alone, as
    // does a release at (0, 0).
    if (point == m_leftClickDownPoint || point == QPoint(0, 0)) {
        viewport()->update();
        return;
    }
    QPoint start;
    if (!GetCellTopLeft(m_leftClickDownCell.row, m_leftClickDownCell.col, start))
        return;
    const GridRect client = GetClientRect();
    // No row or column can grow beyond the part of the window that scrolls.
    if (columns) {
        // With a client width of 500, fixed columns of 40 and a column starting at 100, the limit
        // is 561 and the widest result 461. The inner std::max keeps the upper bound from falling
        // below the lower one, which std::clamp does not allow.
        const int limit = start.x() + (client.Width() - GetFixedColumnsWidth()) + 1;
        const int x = std::clamp(point.x(), start.x() + 1, std::max(start.x() + 1, limit));
        SetColumnWidth(m_leftClickDownCell.col, std::max(x - start.x(), m_allowColHide ? 0 : 1));
    } else {
        const int limit = start.y() + (client.Height() - GetFixedRowsHeight()) + 1;
        const int y = std::clamp(point.y(), start.y() + 1, std::max(start.y() + 1, limit));
        SetRowHeight(m_leftClickDownCell.row, std::max(y - start.y(), m_allowRowHide ? 0 : 1));
    }
    // The new size changes the total extent, so the scroll bars are brought up to date before the
    // repaint.
    UpdateScrollBars();
    Refresh();
}

void CGridCtrl::DrawSizingLine(QPainter *painter)
{
    if (m_sizingLine < 0)
        return;
    const GridRect client = GetClientRect();
    painter->save();
    painter->setClipping(false);
    // Combining white by exclusive or inverts what is already painted, which keeps the line
    // visible on dark and light cells alike.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QRect line = m_mouseMode == GMM_SIZING_COL ? QRect(m_sizingLine, 0, 2, client.Height())
                                                     : QRect(0, m_sizingLine, client.Width(), 2);
    painter->fillRect(line, Qt::white);
    painter->restore();
}

// Turns a press into a mouse mode that OnMouseMove and OnLButtonUp then carry on. On entry the
// mode may already name a divider, set by TrackDividers during an earlier move.
void CGridCtrl::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    setFocus(Qt::MouseFocusReason);
    HideTitleTip();
    m_leftButtonDown = true;
    m_leftClickDownPoint = point;
    m_leftClickDownCell = CellFromPoint(point);
    const CellId down = m_leftClickDownCell;
    if (!IsValid(down))
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A plain press sets a new anchor for the selection. Shift keeps the old one, or takes the
    // focus cell if there is none.
    if (!shift)
        m_selectionStartCell = down;
    else if (!IsValid(m_selectionStartCell))
        m_selectionStartCell = m_focusCell;

    EndEditing();
    CGridCellBase *cell = GetCell(down.row, down.col);
    if (cell)
        cell->OnClickDown(PointInCell(down.row, down.col, point));

    GridRect textRect;
    bool inText = false;
    if (cell && GetCellRectangle(down, textRect) && cell->GetTextRect(textRect))
        inText = textRect.PtInRect(point);

    // The cell must have had the focus before this press, so a first click selects and a second
    // one edits. The editor opens on release; a move before that turns the press into a drag.
    if (down == m_focusCell && !ctrl && inText && IsCellEditable(down)) {
        m_mouseMode = GMM_PREPARE_EDIT;
        return;
    }
    if (IsCellSelected(down)) {
        // Ctrl on a selected cell is dealt with here and returns before a selection mode or the
        // timer is started.
        if (ctrl) {
            SetFocusCell(down);
            if (m_listMode)
                SelectRowsTo(down, false, false);
            else
                SelectBlockTo(down, false, false);
            return;
        }
        // The selection is kept for now, since a drag may need it. If the button comes up in this
        // mode, OnLButtonUp resets the selection instead.
        if (m_dragDropAllowed)
            m_mouseMode = GMM_PREPARE_DRAG;
    } else if (m_mouseMode != GMM_OVER_COL_DIVIDER && m_mouseMode != GMM_OVER_ROW_DIVIDER) {
        // The focus is cleared before it is set again. After a press on a heading it stays
        // cleared, while a press on a divider of an unselected cell leaves the focus as it was.
        SetFocusCell(-1, -1);
        if (!IsCellFixed(down.row, down.col))
            SetFocusCell(down);
    }

    // No move need have come before the press, so the dividers are tested here as well.
    if (m_mouseMode == GMM_NONE)
        TrackDividers(point);

    if (m_mouseMode == GMM_OVER_COL_DIVIDER) {
        StartSizing(point, true);
    } else if (m_mouseMode == GMM_OVER_ROW_DIVIDER) {
        StartSizing(point, false);
    } else if (m_mouseMode != GMM_PREPARE_DRAG) {
        SendMessageToParent(down.row, down.col, GN_SELCHANGING);
        // The present selection is saved before the handlers below call ExtendSelection; without
        // Ctrl they start from an empty one.
        if (ctrl)
            m_prevSelectedCells = m_selectedCells;
        else
            m_prevSelectedCells.clear();
        // Rows are tested first, so a cell in the top left corner counts as a column heading.
        if (down.row < m_fixedRowCount) {
            OnFixedRowClick(down);
        } else if (down.col < m_fixedColCount) {
            OnFixedColumnClick(down);
        } else {
            m_mouseMode = m_listMode ? GMM_SELECT_ROWS : GMM_SELECT_CELLS;
            ExtendSelection(down);
            // The timer runs until OnLButtonUp stops it.
            m_timer.start(m_timerInterval, this);
        }
    }
    m_lastMousePoint = point;
}

void CGridCtrl::OnFixedRowClick(const CellId &cell)
{
    if (!IsValid(cell))
        return;
    if (m_headingClickSort) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A click on the column already sorted by reverses the order; another column starts
        // ascending. Sorting and selecting are separate settings, and both can act on one click.
        if (cell.col == m_sortColumn)
            SortByColumn(cell.col, !m_sortAscending);
        else
            SortByColumn(cell.col, true);
        Refresh();
        QApplication::restoreOverrideCursor();
    }
    if (m_headingSelectsColumn) {
        // A corner heading belongs to no scrollable column, so it selects everything.
        m_mouseMode = cell.col < m_fixedColCount ? GMM_SELECT_ALL : GMM_SELECT_COLUMNS;
        ExtendSelection(cell);
    }
}

void CGridCtrl::OnFixedColumnClick(const CellId &cell)
{
    if (!IsValid(cell))
        return;
    if (m_headingSelectsRow) {
        // With the row mode set, OnMouseMove goes on extending the selection by rows while the
        // button is held.
        m_mouseMode = cell.row < m_fixedRowCount ? GMM_SELECT_ALL : GMM_SELECT_ROWS;
        ExtendSelection(cell);
    }
}

void CGridCtrl::OnLButtonUp(QPoint point)
{
    m_leftButtonDown = false;
    m_timer.stop();
    // Focus cell, pressed cell and position are copied up front, because the calls below can
    // change the members.
    const CellId focus = m_focusCell;
    const QPoint inFocusCell = PointInCell(focus.row, focus.col, point);
    const CellId down = m_leftClickDownCell;

    switch (m_mouseMode) {
    case GMM_PREPARE_EDIT:
        // The mode is cleared before the editor opens, so that code run from OnEditCell finds the
        // press finished.
        m_mouseMode = GMM_NONE;
        OnEditCell(focus.row, focus.col, inFocusCell, VK_LBUTTON);
        break;
    case GMM_PREPARE_DRAG:
        if (CGridCellBase *cell = GetCell(focus.row, focus.col))
            cell->OnClick(inFocusCell);
        SendMessageToParent(down.row, down.col, NM_CLICK);
        SendMessageToParent(down.row, down.col, GN_SELCHANGING);
        // The press left the selection standing for a possible drag; the button came up in that
        // mode, so it is dropped now. The focus cell is then read afresh for GN_SELCHANGED.
        ResetSelectedRange();
        SendMessageToParent(m_focusCell.row, m_focusCell.col, GN_SELCHANGED);
        break;
    case GMM_SIZING_COL:
        EndSizing(point, true);
        break;
    case GMM_SIZING_ROW:
        EndSizing(point, false);
        break;
    default:
        // GN_SELCHANGED names the focus cell and NM_CLICK the pressed cell; after a drag across
        // cells the two can differ.
        SendMessageToParent(focus.row, focus.col, GN_SELCHANGED);
        if (CGridCellBase *cell = GetCell(focus.row, focus.col))
            cell->OnClick(inFocusCell);
        SendMessageToParent(down.row, down.col, NM_CLICK);
        break;
    }
    // The mode has to be cleared before TrackDividers below, which sets the size cursor again just
    // when the mode changes.
    m_mouseMode = GMM_NONE;
    viewport()->setCursor(Qt::ArrowCursor);

    if (IsValid(down) && m_owner) {
        // The owner is called from the event loop, after this handler has returned. The grid may
        // be destroyed or lose its owner by then, hence the guarded pointer and the second test.
        QPointer<CGridCtrl> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->m_owner)
                    self->m_owner->OnGridCommand(self->m_controlId, self);
            },
            Qt::QueuedConnection);
    }
    // Letting the button go is a pointer move too: the cursor follows what is under it.
    if (GetClientRect().PtInRect(point))
        TrackDividers(point);
}

// The divider modes seen here were set by TrackDividers, at the latest when the first click was
// released. Qt delivers the second press as this event, so OnLButtonDown does not run for it.
void CGridCtrl::OnLButtonDblClk(QPoint point)
{
    const CellId id = CellFromPoint(point);
    if (!IsValid(id))
        return;
    QPoint start;
    if (m_mouseMode == GMM_OVER_COL_DIVIDER) {
        int col = id.col;
        // Close to its left edge a cell shares the divider with the column before it. With a
        // capture range of 3 and column 4 starting at 100, a double click at 101 sizes column 3.
        if (GetCellTopLeft(id.row, id.col, start) && point.x() - start.x() < m_resizeCaptureRange)
            col--;
        // Hidden columns are passed over, so the visible column beside the divider is the one
        // fitted.
        while (col > 0 && GetColumnWidth(col) == 0)
            col--;
        AutoSizeColumn(col, m_autoSizeStyle);
        Refresh();
    } else if (m_mouseMode == GMM_OVER_ROW_DIVIDER) {
        int row = id.row;
        if (GetCellTopLeft(id.row, id.col, start) && point.y() - start.y() < m_resizeCaptureRange)
            row--;
        while (row > 0 && GetRowHeight(row) == 0)
            row--;
        AutoSizeRow(row);
        Refresh();
    } else if (m_mouseMode == GMM_NONE) {
        CGridCellBase *cell = GetCell(id.row, id.col);
        GridRect textRect;
        const bool inText = cell && GetCellRectangle(id, textRect) && cell->GetTextRect(textRect)
            && textRect.PtInRect(point);
        if (!IsCellFixed(id.row, id.col) && (IsValid(m_leftClickDownCell) || m_listMode) && inText)
            OnEditCell(id.row, id.col, PointInCell(id.row, id.col, point), VK_LBUTTON);
        // The cell is looked up again rather than keeping the pointer across OnEditCell.
        if ((cell = GetCell(id.row, id.col)))
            cell->OnDblClick(PointInCell(id.row, id.col, point));
        SendMessageToParent(id.row, id.col, NM_DBLCLK);
    }
}

void CGridCtrl::OnRButtonUp(QPoint point)
{
    m_rightButtonDown = false;
    EndEditing();
    const CellId id = CellFromPoint(point);
    if (!IsValid(id)) {
        // A click outside the cells is still reported, with -1 for row and column.
        SendMessageToParent(-1, -1, NM_RCLICK);
        return;
    }
    SetFocusCell(-1, -1);
    // A heading cannot take the focus, so it goes to the nearest scrollable cell. With one fixed
    // row, a click on (0, 3) focuses (1, 3), while the cell's OnRClick and the owner still get (0,
    // 3).
    SetFocusCell(std::max(id.row, m_fixedRowCount), std::max(id.col, m_fixedColCount));
    if (CGridCellBase *cell = GetCell(id.row, id.col))
        cell->OnRClick(PointInCell(id.row, id.col, point));
    SendMessageToParent(id.row, id.col, NM_RCLICK);
}
