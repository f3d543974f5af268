#pragma once

#include "grid/cellrange.h"

#include <QWidget>

class CGridCtrl;

// The Timing page's pane of every crossing of the session (tab 0 "All"): one grid that fills
// the pane. The page sets it up for each new session, brings it up to date after new crossings
// and keeps its column widths under "TRaceAllGrid".
class CDlgAllCrossings : public QWidget
{
public:
    static constexpr int kDialogId = 151;
    static constexpr int kGridId = 1072;

    explicit CDlgAllCrossings(QWidget *parent = nullptr);
    ~CDlgAllCrossings() override;

    CGridCtrl *Grid() const { return m_grid; }

    // The grid's shape, and its column widths from the settings when `loadWidths` is set (sized
    // to their contents when none are stored).
    void SetupGrid(bool loadWidths);
    // Back to 100 empty rows at the top.
    void ClearGrid();
    // Brings the grid up to date after new crossings.
    void Refill();
    void SaveColumnWidths();
    int LoadColumnWidths();
    // The rows of deleted crossings ("HideDeleted") and of crossings below the minimum power
    // ("HideFiltered") get no height; every other row of the log the height of the heading row.
    void ApplyHideFilters();

    // The rows the Timing page's crossing commands act on.
    CellRange m_selection;

private:
    CGridCtrl *m_grid;
};
