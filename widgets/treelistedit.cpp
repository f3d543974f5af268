/*
 * Places a line edit over one cell of a tree list and hands the outcome back to the list once.
 * Enter, Esc and loss of focus all lead to Finish, which passes the text and the cancelled flag to
 * the list's EndEdit before the editor goes. Each edit by the operator runs Widen.
 */
#include "widgets/treelistedit.h"

#include "widgets/treelistctrl.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int kEditorId = 4659;
constexpr int kEditorSlack = 5;

} // namespace

CTreeListEdit::CTreeListEdit(CTreeListCtrl *list, CTreeListItem *item, int column, const QString &text)
    : QLineEdit(list->viewport()), m_list(list), m_item(item), m_column(column), m_initialText(text)
{
    setObjectName(QStringLiteral("id%1").arg(kEditorId));
    setFont(list->font());
    QRect cell = list->visualItemRect(item);
    cell.setLeft(list->header()->sectionViewportPosition(column));
    cell.setWidth(list->columnWidth(column));
    setGeometry(cell);
    setText(text);
    setCursorPosition(0);
    connect(this, &QLineEdit::textEdited, this, &CTreeListEdit::Widen);
    show();
    setFocus();
}

void CTreeListEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish(false);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Finish(true);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CTreeListEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Finish(false);
}

void CTreeListEdit::Widen()
{
    // With a width of 80, a wanted width of 120 and 100 pixels of room, the box becomes 100;
    // deleting text later doesn't narrow it, since the current width is the lower bound.
    const int wanted = fontMetrics().horizontalAdvance(text()) + kEditorSlack +
                       (width() - contentsRect().width()) + textMargins().left() + textMargins().right() + 4;
    const int room = m_list->viewport()->width() - x();
    resize(std::min(std::max(width(), wanted), std::max(room, 0)), height());
}

void CTreeListEdit::Finish(bool cancelled)
{
    // Hiding the focused editor makes it lose focus, which calls Finish again. The flag is set
    // before EndEdit, so such a nested call returns here and the list hears of one end only.
    if (m_finished)
        return;
    m_finished = true;
    m_list->EndEdit(this, cancelled, text());
    hide();
    // Finish runs inside the editor's own event handlers, so deletion has to wait for the event
    // loop.
    deleteLater();
}
