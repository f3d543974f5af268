#pragma once

#include "grid/gridctrl.h"
#include "tests/grid/recordingowner.h"

#include <QCoreApplication>
#include <QTest>

// A shown grid of known geometry: columns 50 pixels wide, rows 20 high, one fixed row and one
// fixed column, no frame, so that client coordinates are the widget's own.
struct ShownGrid
{
    ShownGrid(int rows, int cols, int width, int height)
    {
        grid.setFrameStyle(QFrame::NoFrame);
        grid.SetOwner(&owner);
        grid.SetDlgCtrlID(1001);
        grid.SetRowCount(rows);
        grid.SetColumnCount(cols);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        for (int col = 0; col < cols; col++)
            grid.SetColumnWidth(col, 50);
        for (int row = 0; row < rows; row++)
            grid.SetRowHeight(row, 20);
        grid.resize(width, height);
        grid.show();
        (void)QTest::qWaitForWindowExposed(&grid);
        grid.UpdateScrollBars();
    }

    QWidget *Viewport() { return grid.viewport(); }
    // The centre of a cell as it is on screen now.
    QPoint CentreOf(int row, int col)
    {
        GridRect rect;
        grid.GetCellRectangle(row, col, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    CGridCtrl grid;
    RecordingOwner owner;
};
