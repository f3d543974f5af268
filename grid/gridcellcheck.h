#pragma once

#include "grid/gridcell.h"

// A cell with a check box before its text; a click on the box flips it.
class CGridCellCheck : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridCellCheck";
    const char *GetClassName() const override { return ClassName; }

    bool SetCheck(bool checked = true);
    bool GetCheck() const { return m_checked; }

    bool Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground = true) override;
    bool GetTextRect(GridRect &rect) override;
    QSize GetCellExtent(QPainter *painter) override;
    void OnClick(QPoint pointInCell) override;

private:
    GridRect CheckBoxRect() const;
    static int BoxSide();

    bool m_checked = false;
    GridRect m_rect;
};
