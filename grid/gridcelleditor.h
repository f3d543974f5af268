#pragma once

#include "grid/gridinplaceeditor.h"
#include "grid/gridtypes.h"

#include <QLineEdit>

class CGridCtrl;

// The one-line edit box over a cell: Tab, Enter, Escape and (when typing started it) the arrow
// and page keys end the edit; the text then goes back to the grid.
class CGridCellEditor : public QLineEdit, public CGridInPlaceEditor
{
    Q_OBJECT

public:
    // A digits-only editor refuses every other character typed into it.
    CGridCellEditor(CGridCtrl *grid, GridRect rect, Qt::Alignment alignment, bool digitsOnly,
                    int id, int row, int col, const QString &initialText, int firstCharacter);

    // Typing into a running edit: the character as if the edit box got it.
    void TypeCharacter(int character);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString EditedText() const override { return text(); }

    bool m_exitOnArrows;
    QString m_initialText;
    GridRect m_rect;
};
