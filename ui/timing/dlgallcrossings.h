#pragma once

#include "grid/cellrange.h"
#include "grid/gridnotify.h"
#include "grid/gridtypes.h"
#include "platform/appmessages.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>

class CRaceData;
class CGridCtrl;
class CrossingPaneHost;
class QtMessageTarget;

// Posted to the all-crossings pane with the grid row of a crossing that was deleted, or 0
// after the hide options changed.
inline constexpr std::uint32_t WM_CROSSINGS_CHANGED = 0x9236;

// The Timing page's pane of every crossing of the session (tab 0 "All"): one virtual grid that
// fills the pane, a row per entry of the crossing log in time order, markers included. Each
// cell is made on demand from the race data (crossingcells.h); the pane stores nothing of the
// log but its row count and the rows the hide options hide. The page sets it up for each new
// session and brings it up to date after new crossings; the pane's right click opens the
// crossing commands of the page (menu 142 "Race") on the rows selected (a right click outside
// the selection selects the row clicked first), a double click while timing and F10 add a
// driver, and the finish flag's row can be dragged to another place in the log. Enter and
// Escape do nothing here. The column widths live under "TRaceAllGrid".
class CDlgAllCrossings : public QWidget, public CGridOwner
{
public:
    static constexpr int kDialogId = 151;
    static constexpr int kGridId = 1072;
    static constexpr int kMenuId = 142;

    CDlgAllCrossings(CrossingPaneHost &host, CRaceData &race, QWidget *parent);
    // Saves the column widths.
    ~CDlgAllCrossings() override;

    CGridCtrl *Grid() const { return m_grid; }

    // The grid's shape, its images for the height of its rows, and its column widths from the
    // settings when `loadWidths` is set (sized to their contents when none are stored).
    void SetupGrid(bool loadWidths);
    // Back to 100 empty rows at the top.
    void ClearGrid();
    // Brings the grid up to date after new crossings: rows for the log, the hidden rows, and
    // the newest crossing in view unless Scroll Lock holds the view. While a session is timed
    // a pane that is not shown is left alone.
    void Refill();
    // The same after crossings were added at the end of the log: only their rows are drawn
    // (the view scrolls the pixels it has) unless the log changed elsewhere since it was shown
    // last (LogChanges), which Refill does in full.
    void ShowNewCrossings();
    // The rows the "Hide Filtered" and "Hide Deleted" options hide get no height, every other
    // row its height: the crossings are read from the log under the race-data mutex first, the
    // heights are set afterwards in a pass of their own.
    void ApplyRowHiding();
    // Room for a log of that many entries, however they came (the decoder, a file read, an
    // entry put in by hand): once the log fills the grid, a hundred rows more, with the Index
    // column as wide as their indexes need.
    void GrowRows(std::size_t crossings);
    // The rows of m_selection selected again, up to column 1.
    void ReselectRows();
    // The Name and Misc columns made as wide as the names and misc texts of the session's
    // racers in bold, as a lap leader's row draws them, so that none is cut (a name corrected
    // by the operator included). A wider column stays so.
    void FitNames();
    // The width at which the pane shows what tells a crossing apart, without scrolling: its
    // index, car, name and transponder (with the pane's margins, the grid's frame and its
    // scroll bar).
    int WidthForIdentity() const;
    // The width at which it shows every column.
    int WidthForAllColumns() const;

    // The finish flag moved by a drag or by the page's command (the page rescores and
    // publishes); then OnFinishFlagMoved with the flag's new row, 0 when it did not move: the
    // drag ends, a flag moved down keeps its row selected, and the grid is redrawn.
    void MoveFinishMarker(int fromRow, int toRow);
    void OnFinishFlagMoved(int fromRow, int flagRow);

    void SaveColumnWidths();
    int LoadColumnWidths();

    // Every cell of the grid, made from the race data under its mutex.
    static bool GridCallback(GridDispInfo *info, LPARAM param);
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;

    // The rows the page's crossing commands act on: the grid's selection when the menu opened,
    // or the row after the log for F10.
    CellRange m_selection{-1, -1, -1, -1};

private:
    // The width of the columns up to the last, with the pane's margins, the grid's frame and
    // its scroll bar.
    int WidthForColumns(int last) const;
    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void OnCrossingsChanged(int row);
    void OnSelChanging(int row, int col);
    void SelectRowUnderMenu(int row);
    void OpenMenu();
    void ChooseImages();
    void FitNamesOfNewRacers();
    // The Index column made as wide as the widest index of a log of that many crossings needs.
    void FitIndex(std::size_t crossings);

    CrossingPaneHost &m_host;
    CRaceData &m_race;
    QtMessageTarget *m_target;
    GridImageList m_images16;
    GridImageList m_images12;
    GridImageList m_images8;
    CGridCtrl *m_grid;
    int m_bDraggingFinish = 0;
    int m_dragFromRow = 0;
    // Some row has no height now: the hiding pass must run even with both options off.
    bool m_rowsHidden = false;
    // The log as the grid showed it last: its entries, and its count of changes.
    std::size_t m_shownCrossings = 0;
    // The racers the Name column was last fitted to; -1 before the first.
    int m_namedRacers = -1;
    std::uint64_t m_shownLogChanges = ~std::uint64_t(0);
};
