#pragma once

#include "grid/gridlogfont.h"
#include "grid/gridtypes.h"

#include <QFont>
#include <QString>
#include <QWidget>

// The small window that shows the whole text of a cell whose text does not fit. It is a tool
// tip that lets every mouse event through to the grid beneath it, so the grid keeps the mouse.
class CGridTitleTip : public QWidget
{
    Q_OBJECT

public:
    explicit CGridTitleTip(QWidget *grid);

    // The rectangles are in the grid's client coordinates; the tip shows only when the text is
    // wider than the title rectangle, and not again until it was hidden.
    void Show(GridRect titleRect, const QString &text, int xOffset = 0,
              const GridRect *hoverRect = nullptr, const GridLogFont *font = nullptr,
              COLORREF textColor = CLR_DEFAULT, COLORREF backColor = CLR_DEFAULT);
    void Hide();

    // Where the pointer may move, in the grid's client coordinates, without hiding the tip.
    const GridRect &HoverRect() const { return m_hoverRect; }
    const QString &Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_parent;
    GridRect m_hoverRect;
    QString m_text;
    QFont m_font;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_backColor = CLR_DEFAULT;
};
