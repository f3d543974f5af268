#pragma once

#include "grid/gridinplaceeditor.h"
#include "grid/gridnotify.h"
#include "grid/gridtypes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

class CGridCtrl;
class CGridComboList;

// The edit part of an editable in-place combo: it hands the keys that end the edit to its list.
class CGridComboEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CGridComboEdit(CGridComboList *list);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    CGridComboList *m_list;
};

// The drop-down list over a cell. Style 3 is a pick from the list only, any other style lets
// the operator type as well. Every change of the pick is told to the grid's owner at once.
class CGridComboList : public QComboBox, public CGridInPlaceEditor
{
    Q_OBJECT

public:
    static constexpr unsigned kDropDownList = 3;

    CGridComboList(CGridCtrl *grid, GridRect rect, unsigned style, int id, int row, int col,
                   COLORREF textColor, COLORREF backColor, const QStringList &options,
                   const QString &initialText, int firstCharacter);

    // Handles a key that ends the edit; false for any other key.
    bool HandleEndKey(QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showPopup() override;

private:
    void OnSelectionChanged();
    QString EditedText() const override { return currentText(); }

    unsigned m_style;
    QString m_initialText;
    COLORREF m_textColor;
    COLORREF m_backColor;
};
