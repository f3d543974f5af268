/*
 * Ends a cell's in-place edit and turns Qt keys into the grid's key codes. FinishWith stores the
 * key and runs EndEdit, which hands the grid a record of cell, text and key. EditEndingKey decides
 * which key presses lead there, and NavigationKeyCode supplies its arrow and page keys.
 */
#include "grid/gridinplaceeditor.h"

#include "grid/gridctrl.h"

#include <QKeyEvent>
#include <QWidget>

CGridInPlaceEditor::CGridInPlaceEditor(QWidget *editor, CGridCtrl *grid, int id, int row, int col)
    : m_grid(grid), m_editor(editor), m_id(id), m_row(row), m_col(col)
{
}

void CGridInPlaceEditor::EndEdit()
{
    // FinishWith moves the focus before it calls EndEdit, so an editor that ends on losing the
    // focus gets here first; the second call then stops.
    if (m_ending)
        return;
    m_ending = true;
    OnEditEnding();
    // Taken after OnEditEnding, so the text includes what that hook changed. deleteLater leaves
    // the widget alive during the grid's callback, which receives it in hwndFrom.
    GridDispInfo info = Record(GN_ENDEDIT);
    m_editor->hide();
    m_editor->deleteLater();
    m_grid->OnEndInPlaceEdit(&info);
}

void CGridInPlaceEditor::FinishWith(unsigned key)
{
    // Stored before the focus moves, so an edit ended by that focus change still reports this key.
    m_lastKey = key;
    m_grid->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

GridDispInfo CGridInPlaceEditor::Record(int code) const
{
    GridDispInfo info;
    info.hdr.hwndFrom = m_editor;
    info.hdr.idFrom = m_id;
    info.hdr.code = code;
    info.item.row = m_row;
    info.item.col = m_col;
    info.item.mask = GIF_TEXT | GIF_PARAM;
    info.item.text = EditedText();
    info.item.param = LPARAM(m_lastKey);
    return info;
}

unsigned NavigationKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    default:
        return 0;
    }
}

unsigned EditEndingKey(const QKeyEvent &key, bool navigationEnds)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    default:
        return navigationEnds ? NavigationKeyCode(key.key()) : 0;
    }
}
