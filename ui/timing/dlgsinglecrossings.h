#pragma once

#include <QWidget>

#include <cstdint>

class CGridCtrl;

// The Timing page's pane of one racer's crossings (tab 1 "Single"): one grid that fills the
// pane. The page chooses the racer (m_selectedTx) and has the pane show him; the pane keeps
// its column widths under "TRaceSingleGrid".
class CDlgSingleCrossings : public QWidget
{
public:
    static constexpr int kDialogId = 152;
    static constexpr int kGridId = 1073;

    explicit CDlgSingleCrossings(QWidget *parent = nullptr);
    ~CDlgSingleCrossings() override;

    CGridCtrl *Grid() const { return m_grid; }

    void SetupGrid();
    // Back to 10 empty rows at the top.
    void ClearGrid();
    // Shows the racer of m_selectedTx from his first crossing.
    void FillRacerCrossings();
    // Keeps the pane on the racer's newest crossing after new crossings.
    void FollowLatest();
    void SaveColumnWidths();
    int LoadColumnWidths();

    // The racer shown; 0 = none.
    std::int32_t m_selectedTx = 0;

private:
    CGridCtrl *m_grid;
};
