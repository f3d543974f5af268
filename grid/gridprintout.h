#pragma once

#include "grid/griditem.h"
#include "grid/gridlogfont.h"
#include "grid/gridtypes.h"
#include "grid/rowsizes.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class QPainter;

// A cell as a printout shows it: what its cell class answers, read on the window's thread, or
// what a virtual grid's owner makes of a copy on the print job's.
struct GridPrintCell
{
    // A grid without a cell there prints only the cell's lines.
    bool exists = true;
    QString text;
    unsigned format = 0;
    std::optional<GridLogFont> font; // none: the painter's
    unsigned margin = 0;
    int image = -1;
    bool fixed = false;
    COLORREF textColor = RGB(0, 0, 0); // the cell's, or its default cell's
    COLORREF backColor = CLR_DEFAULT; // the cell's own
    COLORREF defaultBackColor = CLR_DEFAULT;
    // As the cell's class measures it; none: by its text, font and image.
    std::optional<QSize> extent;
};

// What a grid's default cell gives the cells of its kind before the owner of a virtual grid
// fills them in: its format, image, colours, data, font and margin, no state and no text.
struct GridCellDefaults
{
    GridItem item;

    // The item of the cell at row, col as the defaults make it.
    void Start(GridItem &cell, int row, int col) const;
    // The cell the item filled in describes.
    GridPrintCell PrintCellOf(const GridItem &cell) const;
};

// A grid's printout as it stood when the operator asked for it: the rows laid out on pages,
// every column on the page's width (at screen scale when they fit it, scaled down when they do
// not), with a header, the headings on every page and a page footer. It reads nothing of the
// grid it was taken from, so that its pages can be laid out and written on a thread of their
// own while the window goes on.
struct GridPrintout
{
    // The cell at row, col; called on the thread that prints, twice for each cell (measured,
    // then printed).
    std::function<GridPrintCell(int row, int col)> cell;
    int rowCount = 0;
    int colCount = 0;
    int fixedRowCount = 0;
    int fixedColCount = 0;
    RowSizes rowHeights;
    std::vector<int> colWidths;
    QList<QImage> images;
    int gridLines = 0;
    bool wysiwyg = false;
    bool shaded = true;
    QString title;
    QString headerRight;
    QSize screenDpi{96, 96};
    // The raised edge of the headings.
    COLORREF edgeLight = RGB(255, 255, 255);
    COLORREF edgeDark = RGB(0, 0, 0);

    // Lays out and prints every page; false when the next page could not be started, or the
    // stop was requested (the layout and the pages stop at their next row or page).
    bool Print(QPainter &painter, const std::function<bool()> &newPage, const std::stop_token &stop = {}) const;
};
