#include "grid/gridinplaceeditor.h"

#include <QKeyEvent>

GridDispInfo EditorRecord(QWidget *editor, int id, int code, int row, int col, const QString &text,
                          unsigned lastKey)
{
    GridDispInfo info;
    info.hdr.hwndFrom = editor;
    info.hdr.idFrom = id;
    info.hdr.code = code;
    info.item.row = row;
    info.item.col = col;
    info.item.mask = GIF_TEXT | GIF_PARAM;
    info.item.text = text;
    info.item.param = LPARAM(lastKey);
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
