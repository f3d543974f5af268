#pragma once

#include <QLineEdit>

class CTreeListCtrl;
class CTreeListItem;

// The in-place editor of a cell: Enter ends the edit, Esc cancels it, typing widens it up to the
// list's right edge, and losing the focus ends it too.
class CTreeListEdit : public QLineEdit
{
public:
    CTreeListEdit(CTreeListCtrl *list, CTreeListItem *item, int column, const QString &text);

    CTreeListItem *Item() const { return m_item; }
    int Column() const { return m_column; }
    // Tells the list's owner and, unless cancelled, gives the row the new text; then goes.
    void Finish(bool cancelled);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void Widen();

    CTreeListCtrl *m_list;
    CTreeListItem *m_item;
    int m_column;
    QString m_initialText;
    bool m_finished = false;
};
