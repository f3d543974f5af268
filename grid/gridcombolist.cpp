/*
 * Puts a combo box over a grid cell for the length of one edit. The constructor fills the list,
 * finds the starting pick or text and takes the focus. Ending keys may reach the edit line or the
 * box itself, and both hand them to HandleEndKey. Losing the focus also ends the edit, unless the
 * list's own popup took it: the edit line watches for this when typing is allowed, the box when it
 * is not. A new pick ends the edit at once and is then told to the grid.
 */
#include "grid/gridcombolist.h"

#include "grid/gridctrl.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

CGridComboEdit::CGridComboEdit(CGridComboList *list) : QLineEdit(list), m_list(list)
{
    setObjectName(QStringLiteral("id1001"));
}

bool CGridComboEdit::event(QEvent *event)
{
    // Keys are looked at here because QWidget::event uses Tab to move the focus before
    // keyPressEvent would see it.
    if (event->type() == QEvent::KeyPress && m_list->HandleEndKey(static_cast<QKeyEvent *>(event)))
        return true;
    // Accepting the override makes the key arrive as a plain key press instead of firing a
    // shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CGridComboEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        m_list->EndEdit();
}

CGridComboList::CGridComboList(CGridCtrl *grid, GridRect rect, unsigned style, int id, int row,
                               int col, COLORREF textColor, COLORREF backColor,
                               const QStringList &options, const QString &initialText,
                               int firstCharacter)
    : QComboBox(grid->viewport()),
      CGridInPlaceEditor(this, grid, id, row, col),
      m_style(style),
      m_initialText(initialText),
      m_textColor(textColor),
      m_backColor(backColor)
{
    setObjectName(QStringLiteral("id%1").arg(id));
    const bool editable = (style & 3) != kDropDownList;
    if (editable) {
        setLineEdit(new CGridComboEdit(this));
        setInsertPolicy(QComboBox::NoInsert);
    }
    setMaxVisibleItems(4);
    addItems(options);
    setFont(*grid->GetDefaultCell(false, false)->GetFontObject());
    setGeometry(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);

    int index = -1;
    // The first option that begins with the cell's text wins: for the text 1, an option 10 listed
    // before 1 is picked.
    for (int i = 0; i < count() && index < 0; i++) {
        if (itemText(i).startsWith(initialText))
            index = i;
    }
    if (index >= 0)
        setCurrentIndex(index);
    else if (editable)
        setEditText(initialText);
    else
        setCurrentIndex(-1);
    // Connected only now, since setting the starting pick above would otherwise end the edit at
    // once.
    connect(this, &QComboBox::currentIndexChanged, this, &CGridComboList::OnSelectionChanged);
    show();
    setFocus(Qt::OtherFocusReason);

    if (editable && lineEdit()) {
        QLineEdit *edit = lineEdit();
        // What opened the edit decides the cursor: a click or Enter puts it at the end, Backspace
        // also deletes the last character, arrow and page keys select everything, and a typed
        // character replaces the text.
        if (firstCharacter == VK_LBUTTON || firstCharacter == VK_RETURN) {
            edit->end(false);
        } else if (firstCharacter == VK_BACK) {
            edit->end(false);
            edit->backspace();
        } else if (firstCharacter >= int(VK_PRIOR) && firstCharacter <= int(VK_DOWN)) {
            edit->selectAll();
        } else {
            edit->selectAll();
            edit->insert(QString(QChar(firstCharacter)));
        }
    }
}

void CGridComboList::showPopup()
{
    // As wide as the widest option with a scroll bar, no wider than 200 pixels.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int widest = 0;
    for (int i = 0; i < count(); i++)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + scrollBar);
    // With a widest text of 150 pixels, a scroll bar of 16 and a zero of 7 the list gets 173.
    view()->setMinimumWidth(std::min(200, widest + fontMetrics().horizontalAdvance(QLatin1Char('0'))));
    QComboBox::showPopup();
}

bool CGridComboList::HandleEndKey(QKeyEvent *event)
{
    const unsigned ending = EditEndingKey(*event, event->modifiers() & Qt::ControlModifier);
    if (ending == 0)
        return false;
    if (ending == VK_ESCAPE) {
        // The old text goes back before the edit finishes, because EditedText reports whatever the
        // box shows then. A list without an edit line goes back by index.
        setEditText(m_initialText);
        if ((m_style & 3) == kDropDownList)
            setCurrentIndex(findText(m_initialText));
    }
    FinishWith(ending);
    return true;
}

bool CGridComboList::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress && HandleEndKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void CGridComboList::keyPressEvent(QKeyEvent *event)
{
    if (!HandleEndKey(event))
        QComboBox::keyPressEvent(event);
}

void CGridComboList::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if ((m_style & 3) == kDropDownList && event->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CGridComboList::OnSelectionChanged()
{
    // The record and the grid pointer are taken while the edit is still open; after EndEdit no
    // member of this object is used.
    GridDispInfo change = Record(GN_COMBO_SELCHANGE);
    CGridCtrl *grid = m_grid;
    // The owner sees the end of the edit first, then the change of the pick.
    m_grid->setFocus(Qt::OtherFocusReason);
    EndEdit();
    grid->OnNotify(&change.hdr);
}
