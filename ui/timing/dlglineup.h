#pragma once

#include "core/lineup.h"
#include "widgets/gridcolumnwidths.h"

#include <QDialog>

class CGridCtrl;
class CIconButton;
class CRaceData;
class CSignWriter;
class QPushButton;
class SessionOutputs;

// Where the line-up window sends the order the race director settled on: the scoreboard, and
// the session's live outputs (the RMonitor feed, the viewers and the live race-data file).
struct LineupOutputs
{
    CSignWriter &sign;
    SessionOutputs &session;
};

// "Lineup": the floating window that tells the race director in which order the cars line up
// for a restart. "Original" shows the line-up as the crossings give it, "Modified" the same
// racers in the order the director settles on with Top, Up, Down and Bottom; "Reset" computes
// the line-up again. The modified order goes to the scoreboard and RMonitor ("Update
// Scoreboard"), to the viewers, RMonitor and the live race data ("Update Network") and to paper
// ("Print"). The Timing page makes it on first use, without a parent, and deletes it; OK and
// the close box hide it. The widths of the first two columns of each grid ("LineupGrid",
// "LineupGrid2") and the window's rectangle ("LineupWndSize") are kept.
class CDlgLineup : public QDialog
{
public:
    static constexpr int kDialogId = 168;
    static constexpr int kTopId = 1070;
    static constexpr int kUpId = 1148;
    static constexpr int kDownId = 1149;
    static constexpr int kBottomId = 1150;
    static constexpr int kResetId = 1151;
    static constexpr int kUpdateScoreboardId = 1154;
    static constexpr int kPrintId = 1185;
    static constexpr int kUpdateNetworkId = 1195;
    static constexpr int kOriginalGridId = 1131;
    static constexpr int kModifiedGridId = 1132;
    static constexpr const char *kWindowKey = "LineupWndSize";

    CDlgLineup(CRaceData &race, LineupOutputs outputs, QWidget *parent = nullptr);
    ~CDlgLineup() override;

    CGridCtrl *OriginalGrid() const { return m_gridOriginal; }
    CGridCtrl *ModifiedGrid() const { return m_gridModified; }
    const CLineup &Lineup() const { return m_lineup; }

    // Both grids set up again and the line-up computed: CAUTION, CAUTION - SCORE, RED FLAG.
    void Rebuild();
    void SetupOriginalGrid();
    void SetupModifiedGrid();
    // Computes the line-up and shows it in both grids; also "Reset".
    void BuildLineup();
    // After new crossings, while the window is on the screen.
    void RefreshRows();
    void RefreshModifiedGrid();
    void SaveLayout();

    void OnTop() { Move(ListMove::Top); }
    void OnUp() { Move(ListMove::Up); }
    void OnDown() { Move(ListMove::Down); }
    void OnBottom() { Move(ListMove::Bottom); }
    void OnReset() { BuildLineup(); }
    void OnUpdateScoreboard();
    void OnUpdateNetwork();
    void OnPrint();

    // OK: the layout saved and the window hidden.
    void accept() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnInitDialog();
    void Move(ListMove move);
    void SetUpGrid(CGridCtrl &grid, bool selectable);
    void LoadColumnWidths(CGridCtrl &grid, const char *keyPath);
    static void KeepAllColumnsShown(CGridCtrl &grid, OperatorColumnWidths &widths);
    static void FillGrid(CGridCtrl &grid, OperatorColumnWidths &widths);
    // Columns 0 to 3 of every place of the order. The caller holds the race-data mutex.
    void WriteRows(CGridCtrl &grid, const std::vector<RacerRecord> &order, int firstCol);

    CRaceData &m_race;
    LineupOutputs m_outputs;
    CLineup m_lineup;
    CGridCtrl *m_gridOriginal = nullptr;
    CGridCtrl *m_gridModified = nullptr;
    // Stored are the operator's widths, not those the grids are stretched to.
    OperatorColumnWidths m_originalWidths;
    OperatorColumnWidths m_modifiedWidths;
    CIconButton *m_btnUp;
    CIconButton *m_btnTop;
    CIconButton *m_btnDown;
    CIconButton *m_btnBottom;
    CIconButton *m_btnReset;
};
