/*
 * Declares a cell whose text is chosen from a stored list of options, with its own drawing,
 * measuring and editing in place of the ordinary cell's.
 */
#pragma once

#include "grid/gridcell.h"

#include <QStringList>

// A cell whose text is picked from a list of options.
class CGridCellCombo : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridCellCombo";
    const char *GetClassName() const override { return ClassName; }

    // Replaces the list only; the cell's text stays, even if the new options lack it.
    void SetOptions(const QStringList &options) { m_options = options; }
    unsigned GetStyle() const { return m_style; }
    int SelectOptionByText(const QString &text);
    int SelectOptionByIndex(int index);

    QWidget *GetEditWnd() const override;
    bool Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground = true) override;
    QSize GetCellExtent(QPainter *painter) override;
    bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character) override;

private:
    QStringList m_options;
    unsigned m_style = 2;
};
