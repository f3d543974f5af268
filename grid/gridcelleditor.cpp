/*
 * Edits one cell's text in a line edit laid over the grid's viewport. The character that opened
 * the edit decides what is selected and whether arrow keys may end it. Typed keys and
 * TypeCharacter both pass through keyPressEvent, which hands an ending key to FinishWith; losing
 * the focus ends the edit too.
 */
#include "grid/gridcelleditor.h"

#include "grid/gridctrl.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

CGridCellEditor::CGridCellEditor(CGridCtrl *grid, GridRect rect, Qt::Alignment alignment,
                                 bool digitsOnly, int id, int row, int col,
                                 const QString &initialText, int firstCharacter)
    : QLineEdit(grid->viewport()),
      CGridInPlaceEditor(this, grid, id, row, col),
      m_exitOnArrows(firstCharacter != VK_LBUTTON),
      m_initialText(initialText),
      m_rect(rect)
{
    setObjectName(QStringLiteral("id%1").arg(id));
    setAlignment(alignment | Qt::AlignVCenter);
    // The font is the default body cell's, even if the edited cell has its own.
    setFont(*grid->GetDefaultCell(false, false)->GetFontObject());
    setGeometry(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
    if (digitsOnly)
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setText(initialText);
    show();
    setFocus(Qt::OtherFocusReason);

    switch (firstCharacter) {
    case VK_LBUTTON:
    case VK_RETURN:
        end(false);
        break;
    case VK_BACK:
        // With the caret at the end and nothing selected, Backspace takes one character: 12
        // becomes 1.
        end(false);
        TypeCharacter(VK_BACK);
        break;
    default:
        selectAll();
        // The text is selected, so a typed 65 replaces it with A; Tab and codes 32 to 40 leave it
        // as it is.
        if (firstCharacter != VK_TAB && !(firstCharacter >= 32 && firstCharacter <= 40))
            TypeCharacter(firstCharacter);
        break;
    }
}

void CGridCellEditor::TypeCharacter(int character)
{
    const QString text = character == VK_BACK ? QString(QChar(8)) : QString(QChar(character));
    const int key = character == VK_BACK ? Qt::Key_Backspace : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character == VK_BACK ? QString() : text);
    keyPressEvent(&press);
}

bool CGridCellEditor::event(QEvent *event)
{
    // Tab ends the edit instead of moving the focus along the window.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Accepting makes Qt deliver the key here as a key press instead of firing a shortcut.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CGridCellEditor::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Holding Ctrl counts like m_exitOnArrows, even in an edit opened by a click.
    if (const unsigned ending = EditEndingKey(*event, m_exitOnArrows || ctrl)) {
        // The old text must be back before the edit finishes.
        if (ending == VK_ESCAPE)
            setText(m_initialText);
        FinishWith(ending);
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (NavigationKeyCode(event->key()) != 0)
        return;

    // The box grows with its text, up to the grid's right edge.
    const int wanted = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    if (wanted > width()) {
        // At x 100 with 90 wanted and the grid ending at 170, the box becomes 70 wide; it never
        // shrinks.
        const int right = std::min(x() + wanted, m_grid->GetClientRect().right);
        resize(std::max(width(), right - x()), height());
    }
}

void CGridCellEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    EndEdit();
}
