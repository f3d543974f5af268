#pragma once

#include <QWidget>

class CGridCtrl;

// The Timing page's pane of the official results (tab 2 "Results"), open once a session has
// finished or stopped: one grid of the official list, which the pane builds from the standings
// when it is empty. Its column widths are kept under "TRaceResultsGrid".
class CDlgResultsGrid : public QWidget
{
public:
    static constexpr int kDialogId = 179;
    static constexpr int kGridId = 1163;

    explicit CDlgResultsGrid(QWidget *parent = nullptr);
    ~CDlgResultsGrid() override;

    CGridCtrl *Grid() const { return m_grid; }

    // Builds the official results when there are none, then fits the grid to them.
    void SetupGrid();
    // One row per official placing.
    void ResizeRows();
    void SaveColumnWidths();
    int LoadColumnWidths();

private:
    CGridCtrl *m_grid;
};
