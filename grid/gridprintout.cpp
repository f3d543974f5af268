// The pages of a grid's printout, laid out from what was taken of the grid.

#include "grid/gridprintout.h"

#include "grid/gridpainting.h"

#include "platform/cformat.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <ctime>
#include <utility>

// Replaces all that the item held, so one that was used before carries nothing over.
void GridCellDefaults::Start(GridItem &cell, int row, int col) const
{
    cell = item;
    cell.row = row;
    cell.col = col;
}

// Here item holds the defaults and cell what the owner made of them. The extent stays unset, which
// leaves the measuring to PageLayout::Extent.
GridPrintCell GridCellDefaults::PrintCellOf(const GridItem &cell) const
{
    GridPrintCell printed;
    printed.text = cell.text;
    printed.format = cell.format;
    printed.font = cell.font;
    printed.margin = cell.margin;
    printed.image = cell.image;
    printed.fixed = (cell.state & GIS_FIXED) != 0;
    printed.textColor = cell.textColor == CLR_DEFAULT ? item.textColor : cell.textColor;
    printed.backColor = cell.backColor;
    printed.defaultBackColor = item.backColor;
    return printed;
}

namespace {

// In characters of the print font.
constexpr int kHeaderHeight = 2;
constexpr int kFooterHeight = 2;
constexpr int kLeftMargin = 4;
constexpr int kRightMargin = 4;
// Left free once between the header and the column headings; the page height sets a second one
// aside above the footer.
constexpr int kGap = 1;

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Counts the pages the rows from first up to end take: a row that overflows the page starts the
// next one, unless it is alone on its page (it is then printed clipped).
int PagesFor(const RowSizes &sizes, int first, int end, int pageSize)
{
    int pages = 1;
    int total = 0;
    for (size_t i = size_t(first); i < size_t(end); i++) {
        total += sizes[i];
        // The total equals the row's own size only when nothing stands before it on the page,
        // which is how a row too tall for any page avoids an empty page ahead of it. With a page
        // of 100, rows of 40, 40 and 40 take two pages, the third row starting the second. A total
        // of exactly 100 still fits, and no rows at all count as one page.
        if (total > pageSize && total != sizes[i]) {
            pages++;
            total = sizes[i];
        }
    }
    return pages;
}

// One printout on one painter: the sizes measured from the cells, then page after page.
class PageLayout
{
public:
    PageLayout(const GridPrintout &printout, QPainter &painter, const std::stop_token &stop);
    // Settled once the constructor has run, as all the measures are.
    int Pages() const { return m_lastPage; }
    void PrintPage(int page);

private:
    void Measure();
    int RowHeight(int row) const { return m_printout.rowHeights[size_t(row)]; }
    int ColumnWidth(int col) const { return m_colWidths[size_t(col)]; }
    int Width(int firstCol, int endCol) const;
    int FixedRowsHeight() const;
    // Made on this thread once for each description: a font is never shared with the window's.
    const QFont &FontOf(const GridLogFont &logFont);
    const QFont &PrintedFontOf(const GridLogFont &logFont);
    QSize Extent(const GridPrintCell &cell);
    void PrintCell(int row, int col, GridRect rect);
    void PrintCellLines(const GridRect &rect, int row, int col, bool raiseTop, std::optional<int> leftLine);
    void PrintRowCells(int firstCol, int endCol, int row, GridRect &rect, bool &firstCell, int pageWidth);
    void PrintColumnHeadings(int firstCol, int pageWidth);
    void PrintRowHeadings(int firstRow);
    void PrintHeader(const GridRect &rect);
    void PrintFooter(const GridRect &rect, int page);

    // This and the next two are references, so the printout, the painter and the stop token must
    // outlive the layout; Print keeps it as a local for that reason.
    const GridPrintout &m_printout;
    QPainter &m_painter;
    const std::stop_token &m_stop;
    // Both lists are searched from the front and grow by one entry for each new description.
    // Growing can move the fonts, so a reference handed out holds only until the next new one is
    // added: use it at once or copy it.
    std::vector<std::pair<GridLogFont, QFont>> m_fonts;
    std::vector<std::pair<GridLogFont, QFont>> m_printedFonts;
    // The widths as printed, in contrast to the screen widths in m_printout.colWidths, which tell
    // which columns are hidden.
    std::vector<int> m_colWidths;
    // One past the last row printed, and never below the count of fixed rows.
    int m_rowEnd = 0;
    QFont m_printFont;
    QSize m_charSize;
    QSize m_paperSize;
    QSize m_logicalPageSize;
    // Room for the scrolling rows alone, with header, footer, gaps and fixed rows already taken
    // off; m_pageWidth leaves out the fixed columns and margins likewise.
    int m_pageHeight = 0;
    int m_pageWidth = 0;
    int m_lastPage = 1;
};

PageLayout::PageLayout(const GridPrintout &printout, QPainter &painter, const std::stop_token &stop)
    : m_printout(printout), m_painter(painter), m_stop(stop)
{
    // Must come first: the page width below is the sum of the column widths found here, and the
    // page count needs m_rowEnd.
    Measure();
    m_printFont = QFont(QStringLiteral("Arial"));
    m_printFont.setPixelSize(10);
    m_printFont.setWeight(QFont::Normal);
    const QFontMetrics metrics(m_printFont);
    static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    // The mean width of 52 letters, rounded down. The metrics are the screen's, in keeping with
    // the units the page is laid out in.
    m_charSize = QSize(metrics.horizontalAdvance(sample.left(52)) / 52, metrics.height());

    const int margins = (kLeftMargin + kRightMargin) * m_charSize.width();
    const QPaintDevice *device = painter.device();
    m_paperSize = QSize(device->width(), device->height());
    // The columns all on the page's width: at screen scale when they fit it, scaled down to it
    // when they do not, so that every page shows what orders its rows beside the names.
    const int width = Width(0, printout.colCount) + margins;
    // Keeps the paper's proportions, rounded to the nearest unit: columns and margins of 800 on a
    // paper of 4800 by 6600 dots give a page of 800 by 1100. As the width follows the columns, a
    // narrow grid is enlarged to fill the paper unless the screen scale below replaces it.
    const int paperHeight = int((double(width) * m_paperSize.height()) / m_paperSize.width() + 0.5);
    m_logicalPageSize = QSize(width, paperHeight);
    if (printout.wysiwyg) {
        // The paper's size in inches times the screen's resolution, then three quarters of that. A
        // paper 4800 dots wide at 600 dpi with a 96 dpi screen gives 768, then 576 units.
        // Multiplying before dividing keeps the integer arithmetic from losing the fraction of an
        // inch.
        const QSize screenScale(printout.screenDpi.width() * m_paperSize.width() / device->logicalDpiX() * 3 / 4,
                                printout.screenDpi.height() * m_paperSize.height() / device->logicalDpiY() * 3 / 4);
        // Taken only when all columns and margins fit it; a wider grid keeps the scaled page from
        // above.
        if (screenScale.width() >= width)
            m_logicalPageSize = screenScale;
    }
    // On a page 792 high with 20 of fixed rows and characters 12 high, six lines or 72 units go to
    // header, footer and gaps, which leaves 700.
    m_pageHeight = m_logicalPageSize.height() - FixedRowsHeight()
        - (kHeaderHeight + kFooterHeight + 2 * kGap) * m_charSize.height();
    m_pageWidth = m_logicalPageSize.width() - Width(0, printout.fixedColCount) - margins;
    m_lastPage = PagesFor(printout.rowHeights, printout.fixedRowCount, m_rowEnd, m_pageHeight);
}

// Each column as wide as its texts (never narrower than on screen), and the rows up to the last
// that holds a text: the spare rows after it are no part of the printout.
void PageLayout::Measure()
{
    // A grid with no text below its headings thus has no rows to print, yet PagesFor still gives
    // it one page with the headings.
    m_rowEnd = m_printout.fixedRowCount;
    m_colWidths = m_printout.colWidths;
    // A requested stop leaves the widths and m_rowEnd half measured; Print tests the token again
    // before it draws a page from them.
    for (int row = 0; row < m_printout.rowCount && !m_stop.stop_requested(); row++) {
        bool texts = false;
        for (int col = 0; col < m_printout.colCount; col++) {
            // A column hidden on screen stays at its width, and its texts neither widen it nor
            // keep a row in the printout.
            if (m_printout.colWidths[size_t(col)] <= 0)
                continue;
            const GridPrintCell cell = m_printout.cell(row, col);
            if (cell.text.isEmpty())
                continue;
            texts = true;
            int &width = m_colWidths[size_t(col)];
            width = std::max(width, Extent(cell).width());
        }
        // Texts in fixed rows widen their columns but do not move the end. Blank rows between two
        // rows with text stay in, since only the last such row counts.
        if (texts && row >= m_printout.fixedRowCount)
            m_rowEnd = row + 1;
    }
}

int PageLayout::Width(int firstCol, int endCol) const
{
    int width = 0;
    for (int col = firstCol; col < endCol; col++)
        width += ColumnWidth(col);
    return width;
}

int PageLayout::FixedRowsHeight() const
{
    int height = 0;
    for (int row = 0; row < m_printout.fixedRowCount; row++)
        height += RowHeight(row);
    return height;
}

const QFont &PageLayout::FontOf(const GridLogFont &logFont)
{
    for (const auto &[description, font] : m_fonts)
        if (description == logFont)
            return font;
    return m_fonts.emplace_back(logFont, LogFontToQFont(logFont)).second;
}

// The page is laid out in screen-sized units that the printer scales: a cell's font keeps its
// screen size in those units.
const QFont &PageLayout::PrintedFontOf(const GridLogFont &logFont)
{
    for (const auto &[description, font] : m_printedFonts)
        if (description == logFont)
            return font;
    QFont printed = FontOf(logFont);
    // A size in points would be resolved at the printer's resolution and then scaled by the page's
    // window as well. A size in pixels counts in the painter's units, so the text keeps its
    // proportion to the columns measured for it.
    printed.setPixelSize(QFontInfo(FontOf(logFont)).pixelSize());
    return m_printedFonts.emplace_back(logFont, printed).second;
}

QSize PageLayout::Extent(const GridPrintCell &cell)
{
    // What the cell's class measured goes first; the rest of this function serves cells that come
    // without an extent, such as those a virtual grid's owner fills in.
    if (cell.extent)
        return *cell.extent;
    // Escapement counts tenths of a degree, so these are the two quarter turns.
    const bool vertical = cell.font && (cell.font->escapement == 900 || cell.font->escapement == -900);
    const QSize text = CellTextExtent(cell.text, cell.font ? FontOf(*cell.font) : QFont(), cell.format,
                                      int(cell.margin), vertical, nullptr);
    // An index outside the image list counts as no image, here and in PrintCell alike.
    if (cell.image < 0 || cell.image >= m_printout.images.size())
        return text;
    return WithCellImage(text, m_printout.images.at(cell.image).size());
}

// The rectangle is a copy, so shrinking it for edge, margin and image leaves the caller's intact
// for the lines drawn around the cell afterwards.
void PageLayout::PrintCell(int row, int col, GridRect rect)
{
    // Leaves before the cell is fetched, which spares a hidden column of width 0 the work of
    // building it.
    if (rect.Width() < 1 || rect.Height() < 1)
        return;
    const GridPrintCell cell = m_printout.cell(row, col);
    if (!cell.exists)
        return;
    QPainter *painter = &m_painter;
    bool hasBack = false;
    COLORREF backColor = 0;
    COLORREF textColor = kBlack;
    // Without shading no background is filled and the text is black, whatever colours the cell
    // has.
    if (m_printout.shaded) {
        // A fixed cell is always filled, with the default colour if it has none of its own.
        // Another cell is filled only when its colour differs from the default, so ordinary cells
        // leave the paper bare.
        if (cell.fixed) {
            backColor = cell.backColor == CLR_DEFAULT ? cell.defaultBackColor : cell.backColor;
            hasBack = true;
        } else if (cell.backColor != CLR_DEFAULT && cell.backColor != cell.defaultBackColor) {
            backColor = cell.backColor;
            hasBack = true;
        }
        textColor = cell.textColor;
        // On a device with two colours, text on bare paper is darkened channel by channel: white
        // becomes RGB(76, 150, 28). Text on a fill keeps its colour, to stand out from the
        // background chosen with it.
        if (painter->device()->colorCount() == 2 && !hasBack)
            textColor = RGB(int(GetRValue(textColor) * 0.30), int(GetGValue(textColor) * 0.59),
                            int(GetBValue(textColor) * 0.11));
    }
    painter->save();
    if (hasBack) {
        GridRect fill = rect;
        // The callers' rectangles include their last pixel, while a fill leaves out right and
        // bottom: a column 50 wide runs from 0 to 49 and needs a fill up to 50.
        fill.right++;
        fill.bottom++;
        FillSolidRect(painter, fill, backColor);
    }
    if (cell.font)
        painter->setFont(PrintedFontOf(*cell.font));
    if (m_printout.gridLines != 0 && cell.fixed) {
        DrawRaisedEdge(painter, rect, m_printout.edgeLight, m_printout.edgeDark);
        // Moves the content inside the edge just drawn, so that neither text nor image covers it.
        rect.DeflateRect(1, 1, 1, 1);
    }
    const int margin = int(cell.margin);
    rect.DeflateRect(margin, 0, margin, 0);
    if (cell.image >= 0 && cell.image < m_printout.images.size()) {
        const QImage &image = m_printout.images.at(cell.image);
        painter->drawImage(rect.left, rect.top, image);
        // The text begins a further margin after the image, in what is left of the rectangle.
        rect.left += image.width() + margin;
    }
    painter->setPen(ColorRefToQColor(textColor));
    DrawCellText(painter, rect, cell.text, cell.format | DT_NOPREFIX);
    painter->restore();
}

void PageLayout::PrintPage(int page)
{
    QPainter *painter = &m_painter;
    const GridPrintout &p = m_printout;
    painter->save();
    painter->setFont(m_printFont);
    const int charWidth = m_charSize.width();
    const int charHeight = m_charSize.height();
    const int margins = (kLeftMargin + kRightMargin) * charWidth;
    // Window and viewport together do all the scaling: layout units on one side, the paper's dots
    // on the other. The window starts left of 0 by the margin, so that x 0 is where the first
    // column begins; with characters 6 wide it starts at -24.
    painter->setWindow(QRect(-kLeftMargin * charWidth, 0, m_logicalPageSize.width(), m_logicalPageSize.height()));
    painter->setViewport(0, 0, m_paperSize.width(), m_paperSize.height());

    PrintHeader(GridRect(0, 0, m_logicalPageSize.width() - margins, kHeaderHeight * charHeight));

    // Which band of rows this page shows; every page shows every column.
    int firstRow = p.fixedRowCount;
    int bandCount = 1;
    int total = 0;
    // Walks the rows by the rule of PagesFor until the wanted band begins, and must change along
    // with it. With rows of 40 on a page of 100, the third row brings the total to 120 and opens
    // band 2. The loop then breaks before firstRow moves on, so that row is the first on page 2.
    // For page 1 it does not run at all.
    while (firstRow < m_rowEnd && bandCount < page) {
        total += RowHeight(firstRow);
        if (total > m_pageHeight && total != RowHeight(firstRow)) {
            if (++bandCount == page)
                break;
            total = RowHeight(firstRow);
        }
        firstRow++;
    }
    const int firstCol = p.fixedColCount;

    const int headingsTop = (kHeaderHeight + kGap) * charHeight;
    // Each part shifts the origin for itself and is put back afterwards; without that the shifts
    // would add up.
    painter->save();
    painter->translate(0, headingsTop + FixedRowsHeight());
    PrintRowHeadings(firstRow);
    painter->restore();

    painter->save();
    painter->translate(0, headingsTop);
    // firstCol equals the count of fixed columns here, so the strip starts at column 0 and takes
    // in the corner; its width therefore includes the fixed columns again.
    PrintColumnHeadings(firstCol == p.fixedColCount ? 0 : firstCol, m_pageWidth + Width(0, p.fixedColCount));
    painter->restore();

    painter->save();
    painter->translate(Width(0, p.fixedColCount), headingsTop + FixedRowsHeight());
    GridRect rect;
    // With -1 the first row starts at 0, and each later one just past the last pixel of the row
    // before: rows of 20 run from 0 to 19, then from 20 to 39. The columns work the same way.
    rect.bottom = -1;
    for (int r = firstRow; r < m_rowEnd; r++) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + RowHeight(r) - 1;
        // The first row is drawn however tall it is, as the paging gives such a row a page of its
        // own.
        if (rect.bottom > m_pageHeight && r != firstRow)
            break;
        rect.right = -1;
        for (int c = firstCol; c < p.colCount; c++) {
            rect.left = rect.right + 1;
            rect.right = rect.left + ColumnWidth(c) - 1;
            if (rect.right > m_pageWidth && c != firstCol)
                break;
            PrintCell(r, c, rect);
            // Column 0 comes by here only in a grid without fixed columns; otherwise
            // PrintRowHeadings draws the line at the left.
            PrintCellLines(rect, r, c, r != firstRow, c == 0 ? std::optional<int>(rect.left) : std::nullopt);
        }
    }
    painter->restore();

    PrintFooter(GridRect(0, m_logicalPageSize.height() - kFooterHeight * charHeight,
                         m_logicalPageSize.width() - margins, m_logicalPageSize.height()),
                page);
    painter->restore();
}

// The lines of a printed cell: along its bottom (and its top in row 0), along its right edge
// from one pixel higher when raiseTop, and down at leftLine when there is one.
void PageLayout::PrintCellLines(const GridRect &rect, int row, int col, bool raiseTop, std::optional<int> leftLine)
{
    const int lines = m_printout.gridLines;
    // Lines are horizontal for 1, vertical for 2 and both for 3. The end points lie one past the
    // cell because DrawGridLine leaves out its end.
    if (lines == 1 || lines == 3) {
        // After the first column the line starts one pixel early, on the right edge of the
        // neighbour, so that the two join.
        const int left = col > 0 ? rect.left - 1 : rect.left;
        DrawGridLine(&m_painter, QPoint(left, rect.bottom), QPoint(rect.right + 1, rect.bottom), kBlack);
        if (row == 0)
            DrawGridLine(&m_painter, QPoint(left, rect.top), QPoint(rect.right + 1, rect.top), kBlack);
    }
    if (lines == 2 || lines == 3) {
        const int top = raiseTop ? rect.top - 1 : rect.top;
        DrawGridLine(&m_painter, QPoint(rect.right, top), QPoint(rect.right, rect.bottom + 1), kBlack);
        if (leftLine)
            DrawGridLine(&m_painter, QPoint(*leftLine, top), QPoint(*leftLine, rect.bottom + 1), kBlack);
    }
}

// Carries on from rect.right and leaves it at the last column reached, so that a second call can
// continue the same row. The caller sets the top and bottom, and sets right to -1 to begin a row.
void PageLayout::PrintRowCells(int firstCol, int endCol, int row, GridRect &rect, bool &firstCell, int pageWidth)
{
    const bool vertical = m_printout.gridLines == 2 || m_printout.gridLines == 3;
    for (int col = firstCol; col < endCol; col++) {
        rect.left = rect.right + 1;
        rect.right = rect.left + ColumnWidth(col) - 1;
        if (rect.right > pageWidth)
            break;
        PrintCell(row, col, rect);
        PrintCellLines(rect, row, col, row > 0,
                       vertical && firstCell ? std::optional<int>(rect.left - 1) : std::nullopt);
        if (vertical)
            firstCell = false;
    }
}

void PageLayout::PrintColumnHeadings(int firstCol, int pageWidth)
{
    GridRect rect;
    rect.bottom = -1;
    bool firstCell = true;
    for (int row = 0; row < m_printout.fixedRowCount; row++) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + RowHeight(row) - 1;
        rect.right = -1;
        // With firstCol at 0 and fixed columns present, the call below prints corner and headings
        // in one run. Otherwise the corner goes first, with a copy of the flag, so that the
        // headings after it still find firstCell as it was.
        if (firstCol >= m_printout.fixedColCount) {
            bool cornerFirst = firstCell;
            PrintRowCells(0, m_printout.fixedColCount, row, rect, cornerFirst, pageWidth);
        }
        PrintRowCells(firstCol, m_printout.colCount, row, rect, firstCell, pageWidth);
    }
}

void PageLayout::PrintRowHeadings(int firstRow)
{
    GridRect rect;
    rect.right = -1;
    bool firstCell = true;
    for (int col = 0; col < m_printout.fixedColCount; col++) {
        rect.left = rect.right + 1;
        rect.right = rect.left + ColumnWidth(col) - 1;
        // Goes column by column, so each column begins again at the top of the band.
        rect.bottom = -1;
        for (int row = firstRow; row < m_rowEnd; row++) {
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + RowHeight(row) - 1;
            if (rect.bottom > m_pageHeight && row != firstRow)
                break;
            PrintCell(row, col, rect);
            PrintCellLines(rect, row, col, row > 0, col == 0 ? std::optional<int>(rect.left) : std::nullopt);
            if (firstCell && (m_printout.gridLines == 1 || m_printout.gridLines == 3)) {
                const int left = col > 0 ? rect.left - 1 : rect.left;
                DrawGridLine(&m_painter, QPoint(left, rect.top - 1), QPoint(rect.right + 1, rect.top - 1), kBlack);
                firstCell = false;
            }
        }
    }
}

void PageLayout::PrintHeader(const GridRect &rect)
{
    QPainter *painter = &m_painter;
    painter->save();
    QFont bold = m_printFont;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(Qt::black);
    if (!m_printout.title.isEmpty())
        DrawCellText(painter, rect, m_printout.title, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (!m_printout.headerRight.isEmpty())
        DrawCellText(painter, rect, m_printout.headerRight, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    painter->restore();
    DrawGridLine(painter, QPoint(rect.left, rect.bottom), QPoint(rect.right, rect.bottom), kBlack);
}

void PageLayout::PrintFooter(const GridRect &rect, int page)
{
    QPainter *painter = &m_painter;
    const QString left = QString::asprintf("Page %d of %d", page, m_lastPage);
    // The C locale's date and time, the same on every desk.
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    // Fills the struct given to it, where localtime would use a buffer shared by all threads.
    localtime_r(&now, &local);
    const QString right = QString::fromStdString(FormatTimeC("%c", local));
    DrawGridLine(painter, QPoint(rect.left, rect.top), QPoint(rect.right, rect.top), kBlack);
    painter->save();
    QFont bold = m_printFont;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(Qt::black);
    DrawCellText(painter, rect, left, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawCellText(painter, rect, right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    painter->restore();
}

} // namespace

bool GridPrintout::Print(QPainter &painter, const std::function<bool()> &newPage, const std::stop_token &stop) const
{
    // Measures every cell before the first page, since the page count in each footer must be known
    // by then.
    PageLayout layout(*this, painter, stop);
    for (int page = 1; page <= layout.Pages(); page++) {
        // The painter is already on its first page, so newPage is called only from the second on.
        // The stop is tested before it, so that no further page is begun once a stop is requested.
        if (stop.stop_requested() || (page > 1 && !newPage()))
            return false;
        layout.PrintPage(page);
    }
    // A stop that comes during the last page also counts as not finished.
    return !stop.stop_requested();
}
