#pragma once

#include "grid/gridnotify.h"
#include "platform/appmessages.h"

#include <QWidget>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CGridCtrl;
class CRaceData;
class CrossingPaneHost;
class QtMessageTarget;
struct CrossingRecord;

// The transponder whose crossings the single-racer pane's cells show: set from the pane's
// m_selectedTx when it is filled, 0 (none) when the pane is made.
extern std::atomic<std::int32_t> g_SingleTx;

// The Timing page's pane of one racer's crossings (tab 1 "Single"): one virtual grid that fills
// the pane, a row per crossing of the racer and per counter marker of the log, in log order,
// with the tags and row colours of the all-crossings pane but no lap leaders and no hiding.
// The page chooses the racer (m_selectedTx) and has the pane show him; the pane follows his
// newest crossing while it is shown. Enter and Escape do nothing here. The column widths live
// under "TRaceSingleGrid".
class CDlgSingleCrossings : public QWidget
{
public:
    static constexpr int kDialogId = 152;
    static constexpr int kGridId = 1073;

    CDlgSingleCrossings(CrossingPaneHost &host, CRaceData &race, QWidget *parent);
    // Saves the column widths.
    ~CDlgSingleCrossings() override;

    CGridCtrl *Grid() const { return m_grid; }

    void SetupGrid();
    // Back to 10 empty rows at the top.
    void ClearGrid();
    // Shows the racer of m_selectedTx from his first crossing, with a row for each of his
    // entries.
    void FillRacerCrossings();
    // Keeps the pane on the racer's newest crossing after new crossings, unless Scroll Lock
    // holds the view. While a session is timed a pane that is not shown is left alone.
    void FollowLatest();
    void SaveColumnWidths();
    int LoadColumnWidths();

    // Every cell of the grid, made from the race data under its mutex; the parameter is the
    // pane.
    static bool GridCallback(GridDispInfo *info, LPARAM param);

    // The racer shown; 0 = none.
    std::int32_t m_selectedTx = 0;

private:
    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // The log entry of a row, null for an empty row; the caller holds the race-data mutex.
    const CrossingRecord *EntryOfRow(const CRaceData &race, int row);
    // The entries of g_SingleTx in the log, found again; their count. The caller holds the
    // race-data mutex.
    std::size_t IndexEntries(const CRaceData &race);
    // Rows for the racer's entries, when he is in the standings.
    void FitRows();

    CrossingPaneHost &m_host;
    CRaceData &m_race;
    QtMessageTarget *m_target;
    CGridCtrl *m_grid;
    // Where the rows' entries lie in the log and when they happened, so that drawing a row
    // does not walk the log; taken again whenever the log or the racer is not the one they
    // were found in.
    struct RowEntry
    {
        std::size_t index;
        std::int64_t time;
    };
    std::vector<RowEntry> m_rows;
    std::int32_t m_indexedTx = 0;
    std::size_t m_indexedLogSize = 0;
};
