#pragma once

#include <QDialog>

class CGridCtrl;
class CRaceData;
class QLabel;

// "Transponder Check": a floating, resizable window with two grids side by side. "Assigned"
// lists the working assignments whose transponders the decoder has not seen yet; "Detected"
// lists every transponder in the standings with its car number, or "Unassigned". The Timing
// page creates it hidden on first use, resets it at every new session, loaded assignment list
// and recovery, shows it from "ID Check" and refreshes it after new crossings.
//
// The column widths are kept under "DetectedGridAssigned" and "DetectedGridDetected", the
// window's rectangle under "DetectedWndSize"; both are saved when the window is closed.
class CDlgTransponderCheck : public QDialog
{
public:
    static constexpr int kDialogId = 240;
    static constexpr int kAssignedGrid = 1007;
    static constexpr int kDetectedGrid = 1006;
    static constexpr int kAssignedLabel = 1328;
    static constexpr int kDetectedLabel = 1329;

    CDlgTransponderCheck(CRaceData &race, QWidget *parent = nullptr);

    // With reset both grids start again from the working assignments; without it the
    // standings only strike detected transponders off "Assigned". Takes the race-data mutex.
    void FillGrids(bool reset);
    void Refresh() { FillGrids(false); }
    // Moves the window to the rectangle saved when it was last closed, when that rectangle has
    // a width and a height; true when it moved.
    bool RestoreWindowRect();

    CGridCtrl *m_assignedGrid;
    CGridCtrl *m_detectedGrid;

    // OK and the close box: the column widths and the rectangle are saved and the window
    // disappears, staying available to the Timing page.
    void accept() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OnInitDialog();
    void SaveLayout();

    CRaceData &m_race;
};
