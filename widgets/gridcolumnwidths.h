#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

class CGridCtrl;

// The column widths of a grid kept in the settings store under a key path of its own: "NCols",
// the column count, and "Col%i", the width in pixels of column i.

// Writes the count and the width of every column.
void SaveGridColumnWidths(const CGridCtrl &grid, const char *keyPath);
void SaveGridColumnWidths(const std::vector<int> &widths, const char *keyPath);
// Which of the stored widths a grid takes back: the first keptColumns columns at most, and no
// column narrower than narrowest (1 by default, so that no column becomes invisible through
// the settings).
struct StoredWidthRule
{
    int keptColumns = std::numeric_limits<int>::max();
    int narrowest = 1;
};
// Gives each column the width stored for it, as the rule says (widths of columns the grid
// does not have are ignored). Returns the stored count, 0 when nothing is stored.
int LoadGridColumnWidths(CGridCtrl &grid, const char *keyPath, StoredWidthRule rule = {});

// The widths of a first start, where none are stored: each column as wide as its heading and
// as the widest text it is to show (one sample per column, empty for none; measured bold, as a
// lap leader's row is drawn), so that neither is cut. No column is made narrower here.
void FitColumnsToSamples(CGridCtrl &grid, const std::vector<std::string> &samples);
// Each column the operator has not closed (one wider than a pixel) made as wide as the texts
// its rows show now, from the heading down to lastRow (0: the heading only), measured as above,
// so that none of them is cut; a column already wider stays so.
void WidenShownColumns(CGridCtrl &grid, int lastRow);
// The column made as wide as each of the texts (Latin-1) needs, measured in the body's own font,
// or at the weight a grid draws some of its cells with (700 bold, 800 a lap leader's index; 0
// for the font's own); a column the operator has closed, or one already wider, stays as it is.
// True when it was widened.
bool WidenColumnToTexts(CGridCtrl &grid, int col, const std::vector<std::string> &texts,
                        int weight = 0);
// Each open column made as wide as the texts of its rows need (its heading included, measured
// in the body's own font), the room taken from the columns wider than their own texts need, so
// that the grid keeps to the width it has; past it only when no column has room to spare. True
// when a column changed.
bool ShareColumnsToTexts(CGridCtrl &grid);
// The width at which the grid shows every column with no horizontal scroll bar: the columns,
// the frame and the vertical scroll bar.
int WidthForAllColumns(const CGridCtrl &grid);

// The widths of a grid's columns as the operator has them (stored, or dragged), apart from the
// room the program gives them beyond that for a while (fitted to one session's texts, stretched
// to fill the window). Only his widths are stored, so that what the program gave never comes
// back at the next show, session or start to be given again on top.
class OperatorColumnWidths
{
public:
    // The widths the grid's columns have now are the operator's.
    void Take(const CGridCtrl &grid);
    // Runs change, which gives the columns widths of the program's; a column the operator has
    // dragged since the last change keeps his width as the one beneath.
    void Give(CGridCtrl &grid, const std::function<void()> &change);
    // The operator's width of every column.
    std::vector<int> Widths(const CGridCtrl &grid) const;
    // Every column still at the width the program gave it goes back to the operator's.
    void GiveBack(CGridCtrl &grid);

private:
    std::vector<int> m_operator;
    std::vector<int> m_given; // the program's width of each column, -1 where it gave none
};
