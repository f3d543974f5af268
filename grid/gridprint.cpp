// Printing: what the printout shows taken from the grid on the window's thread, its pages laid
// out and written on the print job's (grid/gridprintout.cpp).

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include "platform/qt/printjob.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>

#include <memory>

// One hook for all grids, made at the first call. It starts out empty, which PrintGrid takes as
// the sign to call ChoosePrinter instead.
static CGridCtrl::PrintSetupHook &CurrentPrintSetupHook()
{
    static CGridCtrl::PrintSetupHook hook;
    return hook;
}

// Hands back the hook it replaces, so that a caller can put it back later; an empty hook restores
// the choice through ChoosePrinter.
CGridCtrl::PrintSetupHook CGridCtrl::SetPrintSetupHook(PrintSetupHook hook)
{
    PrintSetupHook previous = CurrentPrintSetupHook();
    CurrentPrintSetupHook() = std::move(hook);
    return previous;
}

void CGridCtrl::PrintGrid()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(m_printDocName);
    if (const PrintSetupHook &hook = CurrentPrintSetupHook()) {
        if (!hook(*printer))
            return;
    } else if (!ChoosePrinter(*printer, this)) {
        return;
    }
    // Set a second time because the hook or ChoosePrinter had the printer in hand and may have
    // changed the name.
    printer->setDocName(m_printDocName);
    // Taken here, before the job starts, since TakePrintout reads the grid's members and widgets.
    // The job's function can be copied, and its copies share this one constant printout and keep
    // it alive.
    auto printout = std::make_shared<const GridPrintout>(TakePrintout());
    PrintDocumentApart(std::move(printer), [printout](QPainter &painter, const std::function<bool()> &newPage,
                                                      std::stop_token stop) {
        return printout->Print(painter, newPage, stop);
    });
}

GridCellDefaults CGridCtrl::CellDefaults(bool fixedRow, bool fixedCol) const
{
    const CGridDefaultCell *cell = GetDefaultCell(fixedRow, fixedCol);
    GridCellDefaults defaults;
    GridItem &item = defaults.item;
    item.mask = GIF_ALL;
    item.format = cell->GetFormat();
    item.image = cell->GetImage();
    item.backColor = cell->GetBackColor();
    item.textColor = cell->GetTextColor();
    item.param = cell->GetData();
    // Copied by value, so the default cell must have a font. Text, row, column and state stay as a
    // new GridItem has them.
    item.font = *cell->GetFont();
    item.margin = cell->GetMargin();
    return defaults;
}

namespace {

// A cell as its class answers, measured as its class measures it where it shows a text in a
// column that is shown.
GridPrintCell PrintCellOf(CGridCellBase *cell, bool measured)
{
    GridPrintCell printed;
    if (!cell) {
        printed.exists = false;
        return printed;
    }
    const CGridDefaultCell *defaultCell = cell->GetDefaultCell();
    printed.text = cell->GetText();
    printed.format = cell->GetFormat();
    if (const GridLogFont *font = cell->GetFont())
        printed.font = *font;
    printed.margin = cell->GetMargin();
    printed.image = cell->GetImage();
    printed.fixed = cell->IsFixed();
    printed.textColor =
        cell->GetTextColor() == CLR_DEFAULT && defaultCell ? defaultCell->GetTextColor() : cell->GetTextColor();
    // The cell's own colour goes in unresolved beside the default one: the layout compares the two
    // to decide whether the cell gets a background.
    printed.backColor = cell->GetBackColor();
    printed.defaultBackColor = defaultCell ? defaultCell->GetBackColor() : CLR_DEFAULT;
    if (measured && !printed.text.isEmpty())
        printed.extent = cell->GetCellExtent(nullptr);
    return printed;
}

} // namespace

GridPrintout CGridCtrl::TakePrintout()
{
    GridPrintout printout;
    printout.rowCount = m_rowCount;
    printout.colCount = m_colCount;
    printout.fixedRowCount = m_fixedRowCount;
    printout.fixedColCount = m_fixedColCount;
    printout.rowHeights = m_rowHeights;
    // One entry for each row, and below one for each column, so that the layout can index them
    // without a check.
    printout.rowHeights.Resize(size_t(m_rowCount));
    printout.colWidths = m_colWidths;
    printout.colWidths.resize(size_t(m_colCount));
    // Pixmaps are bound to the window's thread; a QImage can be drawn on another one.
    if (m_imageList)
        for (const QPixmap &image : *m_imageList)
            printout.images.append(image.toImage());
    printout.gridLines = m_gridLines;
    printout.wysiwyg = m_wysiwygPrinting;
    printout.shaded = m_shadedPrinting;
    printout.title = m_printTitle;
    // Without a title of its own the printout takes the first one found going up through the
    // parent windows, and stays untitled if none has one.
    for (QWidget *window = parentWidget(); printout.title.isEmpty() && window; window = window->parentWidget())
        printout.title = window->windowTitle();
    printout.headerRight = m_printHeaderRight;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        printout.screenDpi = QSize(int(screen->logicalDotsPerInchX()), int(screen->logicalDotsPerInchY()));
    printout.edgeLight = GetSystemColor(SystemColor::ButtonHighlight);
    printout.edgeDark = GetSystemColor(SystemColor::DarkShadow);

    const int fixedRows = m_fixedRowCount, fixedCols = m_fixedColCount;
    // Here no cell is read yet. The function made by m_printCellsCopy on this thread and the four
    // sets of defaults are copied into the lambda, which builds each cell when the layout asks for
    // it.
    if (m_virtualMode && m_printCellsCopy) {
        const GridCellDefaults defaults[4] = {CellDefaults(false, false), CellDefaults(false, true),
                                              CellDefaults(true, false), CellDefaults(true, true)};
        printout.cell = [fill = m_printCellsCopy(), defaults, fixedRows, fixedCols](int row, int col) {
            const bool fixedRow = row < fixedRows, fixedCol = col < fixedCols;
            // Follows the order of the array above: 0 for a plain cell, 1 in a fixed column, 2 in
            // a fixed row, 3 in a corner where both meet.
            const GridCellDefaults &kind = defaults[(fixedRow ? 2 : 0) + (fixedCol ? 1 : 0)];
            GridItem item;
            // Start overwrites the whole item, so the state flags come after it; fill comes last
            // and finds position, state and defaults in place.
            kind.Start(item, row, col);
            if (fixedRow)
                item.state |= GIS_FIXED | GIS_FIXEDROW;
            if (fixedCol)
                item.state |= GIS_FIXED | GIS_FIXEDCOL;
            fill(item);
            return kind.PrintCellOf(item);
        };
        return printout;
    }

    // Every cell read now, through the owner's callback for a virtual grid.
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(0, 0, m_rowCount - 1, m_colCount - 1));
    auto cells = std::make_shared<std::vector<GridPrintCell>>();
    // Widened before multiplying, so that the product is not formed in int.
    cells->reserve(size_t(m_rowCount) * size_t(m_colCount));
    for (int row = 0; row < m_rowCount; row++)
        for (int col = 0; col < m_colCount; col++)
            cells->push_back(PrintCellOf(GetCell(row, col), printout.colWidths[size_t(col)] > 0));
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
    const int cols = m_colCount;
    // The cells lie row after row as the loop above pushed them: with 5 columns, row 2 and column
    // 3 is entry 13. The column count is captured by value, so the lambda does not reach back into
    // the grid.
    printout.cell = [cells, cols](int row, int col) { return (*cells)[size_t(row) * size_t(cols) + size_t(col)]; };
    return printout;
}
