#pragma once

#include "grid/cellrange.h"
#include "grid/gridnotify.h"
#include "grid/gridtypes.h"
#include "widgets/gridcolumnwidths.h"

#include <cstdint>

class CGridCtrl;
class CRaceData;
class CGridOwner;
class QWidget;

// The Timing page's place grid: the standings of the race view, or the qualifying order, each
// cell asked for on demand through the callback of the view shown; its images, its column
// widths of each view under "TRacePlaceGrid" and "TRaceQualifyPlaceGrid", and the racer of a
// row. Its clicks go to the grid's owner, the page.
class TimingPlaceGrid
{
public:
    static constexpr int kGridId = 1026;

    // The callbacks are given cellsParam with each cell.
    TimingPlaceGrid(QWidget *parent, CGridOwner *owner, CRaceData &race, GridCellCallback raceCells,
                    GridCellCallback qualifyCells, LPARAM cellsParam);

    CGridCtrl *Grid() const { return m_grid; }

    // The grid's shape and widths for the session's kind; the cells come from its callback.
    void Setup(bool qualify);
    bool ShowsQualifying() const { return m_qualifyView; }
    // Back to its heading row, the columns at the operator's widths.
    void Clear();
    // Room for every racer: the grid grows in steps of ten rows and never shrinks here. When
    // the number of racers the rows show has changed, the columns take their texts' widths
    // (FitTexts).
    void ResizeRows(int racers, int shown);
    // The racers the rows of the view show. The caller holds the race-data mutex.
    int ShownRacers() const;
    // Every open column made as wide as the texts of the racers it shows (a name, a car
    // number, an adjustment with its note), so that none is cut; a wider column stays so.
    // True when one grew. That room is the session's: it is neither stored nor kept for the
    // next session or file.
    bool FitTexts();
    // The width the grid asks of the page beside the panes: every column's, the note's at the
    // Adjust column's own width (the room a note takes is scrolled to).
    int WidthBesideThePanes() const;
    // The operator's widths of the view's columns.
    void SaveWidths(bool qualify);
    int LoadWidths(bool qualify);
    // The images that fit the rows of the grid's font.
    void ChooseImages();

    // The racer of a row of the view shown, 0 for an empty row. The caller holds the race-data
    // mutex.
    std::int32_t RacerAt(int row) const;
    // The single row the grid's selection covers, 0 when it covers none or several.
    int SelectedRow() const;
    // The cell the place and qualify commands act on, and the racer of its row when it was
    // stored (0 for none, or for several rows): the commands act on him, wherever the
    // standings have moved him since.
    const CellRange &Selection() const { return m_selection; }
    std::int32_t SelectionRacer() const { return m_selectionRacer; }
    void SetSelection(const CellRange &range);

    // The racer the operator chose, taken from the row under the mouse when its button goes
    // down (or the row the keys move to), so that the selection stays on him as the standings
    // re-sort. The caller holds the race-data mutex.
    void NoteRacerAt(int row);
    // After the selection has changed: the racer of the row it covers now, unless it is still
    // on the row he was taken from (or kept on). The caller holds the race-data mutex.
    void NoteSelectedRacer();
    std::int32_t SelectedRacer() const { return m_selectedRacer; }
    // The row the noted racer stands on now, 0 when there is none. The caller holds the
    // race-data mutex.
    int SelectedRacerRow() const;
    // A selection of one row moves to the row (of the noted racer); no selection stays none.
    void KeepRacerSelected(int row);

private:
    CGridCtrl *m_grid;
    CRaceData &m_race;
    GridCellCallback m_raceCells;
    GridCellCallback m_qualifyCells;
    LPARAM m_cellsParam;
    GridImageList m_images16;
    GridImageList m_images12;
    GridImageList m_images8;
    bool m_qualifyView = false;
    OperatorColumnWidths m_widths;
    // The racers shown when the columns were last fitted to their texts; -1 before the first.
    int m_fittedRacers = -1;
    CellRange m_selection{-1, -1, -1, -1};
    std::int32_t m_selectionRacer = 0;
    std::int32_t m_selectedRacer = 0;
    int m_selectedRacerRow = 0;
};
