// The keyboard: moving the focus cell, extending the selection, paging, the clipboard keys,
// Delete, and typing to start an edit.

#include "grid/gridctrl.h"
#include "grid/gridinplaceeditor.h"

#include <QKeyEvent>

// The key code of a key press, 0 for a key the grid leaves to its window.
static unsigned KeyCodeOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        // Qt numbers its letter keys like the capital ASCII letters, so the result matches 'C' or
        // 'V' in OnKeyDown whether or not Shift is down.
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return unsigned(event->key());
        return NavigationKeyCode(event->key());
    }
}

// The keys the grid takes before the window's shortcuts and focus chain see them.
static bool IsGridKey(const QKeyEvent *event, bool handleTab)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+Tab is left to the window even when the grid handles Tab.
        return handleTab && !ctrl;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        return true;
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        // Without Ctrl these letters are plain typing, which reaches OnChar and may start an edit.
        return ctrl;
    default:
        return false;
    }
}

bool CGridCtrl::event(QEvent *event)
{
    // Qt asks this before it triggers a shortcut; accepting it makes the key arrive as an ordinary
    // key press instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (IsGridKey(keyEvent, m_handleTabKey)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // QWidget's own event handler would use Tab to move the focus to another widget, so Tab
        // goes to keyPressEvent directly.
        if ((keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab)
            && IsGridKey(keyEvent, m_handleTabKey)) {
            keyPressEvent(keyEvent);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CGridCtrl::keyPressEvent(QKeyEvent *event)
{
    const unsigned key = KeyCodeOf(event);
    Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift+Tab arrives as Backtab and KeyCodeOf turns both into VK_TAB, so the Shift bit is what
    // tells OnKeyDown the direction.
    if (event->key() == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    const bool handled = key != 0 && OnKeyDown(key, modifiers);

    // The characters a key press types: printable ones and Enter, Backspace, Tab and Escape.
    const QString text = event->text();
    int character = text.isEmpty() ? 0 : text.at(0).unicode();
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        character = VK_TAB;
    // Runs after OnKeyDown, so a typed character meets the focus cell as that call left it. Delete
    // can carry the character 0x7F, which is kept out so that it does not open an editor.
    if (character == VK_RETURN || character == VK_BACK || character == VK_TAB
        || character == VK_ESCAPE || (character >= 0x20 && character != 0x7F))
        OnChar(character, modifiers);

    // OnKeyDown returns false for Ctrl+C and the other letter shortcuts although it has carried
    // them out; IsGridKey is what gets them accepted.
    if (handled || (key != 0 && IsGridKey(event, m_handleTabKey)))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool CGridCtrl::OnKeyDown(unsigned key, Qt::KeyboardModifiers modifiers)
{
    // Works out the cell the key leads to in `next`, then updates selection, focus and scroll
    // position in that order. True means the key was used, even if the focus stayed where it was.
    if (!IsValid(m_focusCell))
        return false;
    CellId next = m_focusCell;
    bool wrapped = false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;

    // The clipboard keys act here and then drop to the default case of the switch below, as none
    // of them moves the focus.
    if (ctrl) {
        switch (key) {
        case 'C':
        case VK_INSERT:
            OnEditCopy();
            break;
        case 'X':
            OnEditCut();
            break;
        case 'V':
            OnEditPaste();
            break;
        case 'A':
            OnEditSelectAll();
            break;
        default:
            break;
        }
    }
    if (shift && key == VK_INSERT)
        OnEditPaste();

    switch (key) {
    case VK_DELETE:
        CutSelectedText();
        SendMessageToParent(next.row, next.col, GN_DELETEKEY);
        break;
    case VK_DOWN: {
        // Rows of height 0 are hidden and get skipped: from row 3 with row 4 hidden, Down goes to
        // 5. If no visible row is left, `next` stays unchanged. The other arrows work the same
        // way, Up and Left stopping at the fixed cells.
        int row = next.row + 1;
        while (row < m_rowCount && GetRowHeight(row) == 0)
            row++;
        if (row < m_rowCount)
            next.row = row;
        break;
    }
    case VK_UP: {
        int row = next.row - 1;
        while (row >= m_fixedRowCount && GetRowHeight(row) == 0)
            row--;
        if (row >= m_fixedRowCount)
            next.row = row;
        break;
    }
    case VK_RIGHT:
    case VK_TAB:
        // Shift+Tab does not enter this block and falls through to the VK_LEFT case.
        if (key == VK_RIGHT || !shift) {
            int col = next.col + 1;
            while (col < m_colCount && GetColumnWidth(col) == 0)
                col++;
            if (col < m_colCount) {
                next.col = col;
            } else if (key == VK_TAB && next.row < m_rowCount - 1) {
                int row = next.row + 1;
                while (row < m_rowCount && GetRowHeight(row) == 0)
                    row++;
                if (row < m_rowCount) {
                    next.row = row;
                    col = m_fixedColCount;
                    while (col < m_colCount - 1 && GetColumnWidth(col) == 0)
                        col++;
                    next.col = col;
                    wrapped = true;
                }
            }
            break;
        }
        [[fallthrough]];
    case VK_LEFT: {
        int col = next.col - 1;
        while (col >= m_fixedColCount && GetColumnWidth(col) == 0)
            col--;
        if (col >= m_fixedColCount) {
            next.col = col;
        } else if (key == VK_TAB && next.row > m_fixedRowCount) {
            int row = next.row - 1;
            while (row > m_fixedRowCount && GetRowHeight(row) == 0)
                row--;
            next.row = row;
            col = m_colCount - 1;
            while (col > m_fixedColCount && GetColumnWidth(col) == 0)
                col--;
            next.col = col;
            wrapped = true;
        }
        break;
    }
    case VK_NEXT:
    case VK_PRIOR: {
        // Scrolls first and then moves the focus by as many rows as the top row moved, so it keeps
        // its place in the window. A top row going from 10 to 25 takes the focus from 12 to 27, or
        // to the last row if that is nearer. No change means the end was reached, and the focus
        // jumps to the last or first scrolling row.
        const CellId before = GetTopLeftScrolledCell();
        OnVScroll(key == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP);
        const int change = GetTopLeftScrolledCell().row - before.row;
        if (key == VK_NEXT)
            next.row = change == 0 ? m_rowCount - 1 : std::min(m_rowCount - 1, next.row + change);
        else
            next.row = change == 0 ? m_fixedRowCount : std::max(m_fixedRowCount, next.row + change);
        break;
    }
    case VK_HOME:
        if (ctrl) {
            OnVScroll(SB_TOP);
            OnHScroll(SB_LEFT);
            next.row = m_fixedRowCount;
        } else {
            OnHScroll(SB_LEFT);
        }
        next.col = m_fixedColCount;
        // Steps over hidden columns and rows; the loops stop at the last one so that the index
        // stays inside the grid.
        while (next.col < m_colCount - 1 && GetColumnWidth(next.col) == 0)
            next.col++;
        while (next.row < m_rowCount - 1 && GetRowHeight(next.row) == 0)
            next.row++;
        break;
    case VK_END:
        if (ctrl) {
            OnVScroll(SB_BOTTOM);
            OnHScroll(SB_RIGHT);
            next.row = m_rowCount - 1;
        } else {
            OnHScroll(SB_RIGHT);
        }
        next.col = m_colCount - 1;
        while (next.col > m_fixedColCount + 1 && GetColumnWidth(next.col) == 0)
            next.col--;
        while (next.row > m_fixedRowCount + 1 && GetRowHeight(next.row) == 0)
            next.row--;
        break;
    default:
        return false;
    }

    // Without a move there are no selection messages and no scrolling, but the key still counts as
    // handled. Delete ends here too.
    if (next == m_focusCell)
        return true;

    // The keyboard borrows a mouse selection mode for the length of this block and then puts it
    // back. Without Shift the start cell moves along; with Shift it stays, so the selection grows
    // from it. If a drag is already running, the block is skipped and OnTimer extends the
    // selection itself.
    if (m_mouseMode == GMM_NONE) {
        m_prevSelectedCells.clear();
        m_mouseMode = m_listMode ? GMM_SELECT_ROWS : GMM_SELECT_CELLS;
        // Shift+Tab moves back; it does not extend the selection.
        if (!shift || key == VK_TAB)
            m_selectionStartCell = next;
        SendMessageToParent(next.row, next.col, GN_SELCHANGING);
        ExtendSelection(next);
        SendMessageToParent(next.row, next.col, GN_SELCHANGED);
        m_mouseMode = GMM_NONE;
    }
    SetFocusCell(next);

    if (!IsCellOnScreen(next)) {
        switch (key) {
        case VK_TAB:
            if (shift) {
                // After a wrap the row changes and the new cell lies at the far end of the
                // columns, so one line is scrolled vertically and the horizontal position jumps to
                // its limit.
                if (wrapped) {
                    OnVScroll(SB_LINEUP);
                    SetScrollPosition(SB_HORZ, m_hScrollMax);
                } else {
                    OnHScroll(SB_LINELEFT);
                }
            } else if (wrapped) {
                OnVScroll(SB_LINEDOWN);
                SetScrollPosition(SB_HORZ, 0);
            } else {
                OnHScroll(SB_LINERIGHT);
            }
            break;
        case VK_LEFT:
            OnHScroll(SB_LINELEFT);
            break;
        case VK_RIGHT:
            OnHScroll(SB_LINERIGHT);
            break;
        case VK_UP:
            OnVScroll(SB_LINEUP);
            break;
        case VK_DOWN:
            OnVScroll(SB_LINEDOWN);
            break;
        // Page keys, Home and End have already scrolled while `next` was worked out.
        default:
            break;
        }
        EnsureVisible(next, true);
        Refresh();
    }
    EnsureVisible(next, true);
    return true;
}

void CGridCtrl::OnChar(int character, Qt::KeyboardModifiers modifiers)
{
    // Ctrl combinations are commands, not text, and a running mouse mode must not be interrupted
    // by an editor. Tab gets through only when the grid does not use it for moving.
    if ((modifiers & Qt::ControlModifier) || m_mouseMode != GMM_NONE || character == VK_ESCAPE
        || (character == VK_TAB && m_handleTabKey))
        return;
    OnEditCell(m_focusCell.row, m_focusCell.col, QPoint(-1, -1), character);
}

void CGridCtrl::OnEditSelectAll()
{
    SendMessageToParent(m_leftClickDownCell.row, m_leftClickDownCell.col, GN_SELCHANGING);
    SelectAll();
    SendMessageToParent(m_focusCell.row, m_focusCell.col, GN_SELCHANGED);
}

void CGridCtrl::timerEvent(QTimerEvent *event)
{
    // Other timer ids belong to the base classes and have to be passed on.
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        QAbstractScrollArea::timerEvent(event);
}

// While a selection is dragged beyond the window's edge, the grid scrolls every timer period
// and the selection follows the pointer.
void CGridCtrl::OnTimer()
{
    const GridRect client = GetClientRect();
    const int fixedHeight = GetFixedRowsHeight();
    const int fixedWidth = GetFixedColumnsWidth();
    // Vertical and horizontal are handled one after the other, so a pointer beyond a corner moves
    // the grid both ways in one tick.
    QPoint point = m_pointerPoint;
    if (point.y() > client.bottom) {
        OnKeyDown(VK_DOWN, Qt::NoModifier);
        // The pointer is outside the window, so it is pulled back to the edge to find a cell. In a
        // client area with right 300 and bottom 200, (350, 240) becomes (300, 200).
        point = QPoint(std::clamp(point.x(), 0, client.right), client.bottom);
        ExtendSelection(CellFromPoint(point));
    } else if (point.y() < fixedHeight) {
        OnKeyDown(VK_UP, Qt::NoModifier);
        // One pixel below the fixed rows, so that a scrolling cell is hit: with fixed rows 25
        // high, a pointer at y 10 is looked up at 26.
        point = QPoint(std::clamp(point.x(), 0, client.right), fixedHeight + 1);
        ExtendSelection(CellFromPoint(point));
    }
    // Starts again from the real pointer, because the vertical step may have clamped x: 350 cut to
    // 300 would no longer count as beyond a right edge of 300.
    point = m_pointerPoint;
    if (point.x() > client.right) {
        OnKeyDown(VK_RIGHT, Qt::NoModifier);
        point = QPoint(client.right, std::clamp(point.y(), 0, client.bottom));
        ExtendSelection(CellFromPoint(point));
    } else if (point.x() < fixedWidth) {
        OnKeyDown(VK_LEFT, Qt::NoModifier);
        point = QPoint(fixedWidth + 1, std::clamp(point.y(), 0, client.bottom));
        ExtendSelection(CellFromPoint(point));
    }
}
