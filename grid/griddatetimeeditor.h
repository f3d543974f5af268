#pragma once

#include "grid/gridinplaceeditor.h"
#include "grid/gridtypes.h"

#include <QDateTimeEdit>

#include <ctime>

class CGridCtrl;

// The date and time picker over a cell; it writes the picked time into the cell's time value
// when the edit ends, Escape included.
class CGridDateTimeEditor : public QDateTimeEdit, public CGridInPlaceEditor
{
    Q_OBJECT

public:
    CGridDateTimeEditor(CGridCtrl *grid, GridRect rect, unsigned style, int id, int row, int col,
                        COLORREF textColor, COLORREF backColor, std::time_t *time,
                        int firstCharacter);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString EditedText() const override { return text(); }
    void OnEditEnding() override;

    std::time_t *m_time;
    COLORREF m_textColor;
    COLORREF m_backColor;
};
