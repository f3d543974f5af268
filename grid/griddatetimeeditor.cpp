/*
 * Edits a cell's date or time in a QDateTimeEdit laid over the grid's viewport. The constructor
 * loads the value behind the time pointer and replays the character that opened the editor. From
 * then on, event() catches the keys that end the edit before Qt handles them, and losing the focus
 * ends it too. OnEditEnding writes back through the same pointer, so the pointed-to time must
 * outlive the editor.
 */
#include "grid/griddatetimeeditor.h"

#include "grid/gridcelldatetime.h"
#include "grid/gridctrl.h"

#include <QFocusEvent>
#include <QKeyEvent>

CGridDateTimeEditor::CGridDateTimeEditor(CGridCtrl *grid, GridRect rect, unsigned style, int id,
                                         int row, int col, COLORREF textColor, COLORREF backColor,
                                         std::time_t *time, int firstCharacter)
    : QDateTimeEdit(grid->viewport()),
      CGridInPlaceEditor(this, grid, id, row, col),
      m_time(time),
      m_textColor(textColor),
      m_backColor(backColor)
{
    setObjectName(QStringLiteral("id%1").arg(id));
    // The lowest style bit is masked off, so it has no say in the choice between time and date.
    setDisplayFormat((style & ~1u) == CGridCellDateTime::kTimeFormat ? QStringLiteral("HH:mm:ss")
                                                                     : QStringLiteral("dd/MM/yyyy"));
    setDateTime(QDateTime::fromSecsSinceEpoch(*time));
    setFont(*grid->GetDefaultCell(false, false)->GetFontObject());
    setGeometry(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
    show();
    setFocus(Qt::OtherFocusReason);
    const unsigned first = unsigned(firstCharacter);
    // Mouse button, Return, paging and arrow values are key codes rather than text, so they open
    // the editor without typing anything.
    if (first != VK_LBUTTON && first != VK_RETURN && !(first >= VK_PRIOR && first <= VK_DOWN)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(firstCharacter)));
        QDateTimeEdit::keyPressEvent(&press);
    }
}

bool CGridDateTimeEditor::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the key here as a KeyPress instead of firing a
    // matching shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const unsigned ending =
                EditEndingKey(*key, key->modifiers() & Qt::ControlModifier)) {
            FinishWith(ending);
            return true;
        }
    }
    return QDateTimeEdit::event(event);
}

void CGridDateTimeEditor::focusOutEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusOutEvent(event);
    EndEdit();
}

void CGridDateTimeEditor::OnEditEnding()
{
    *m_time = std::time_t(dateTime().toSecsSinceEpoch());
}
