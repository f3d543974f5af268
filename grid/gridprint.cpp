// Printing: the rows laid out on pages, every column on the page's width (at screen scale when
// they fit it, scaled down when they do not), with a header, the headings and a page footer.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"
#include "grid/gridpainting.h"

#include "platform/cformat.h"
#include "platform/qt/printjob.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include <ctime>
#include <optional>

static CGridCtrl::PrintSetupHook &CurrentPrintSetupHook()
{
    static CGridCtrl::PrintSetupHook hook;
    return hook;
}

CGridCtrl::PrintSetupHook CGridCtrl::SetPrintSetupHook(PrintSetupHook hook)
{
    PrintSetupHook previous = CurrentPrintSetupHook();
    CurrentPrintSetupHook() = std::move(hook);
    return previous;
}

void CGridCtrl::PrintGrid(QPrinter *printer)
{
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
        printer->setDocName(m_printDocName);
        if (const PrintSetupHook &hook = CurrentPrintSetupHook()) {
            if (!hook(*printer))
                return;
        } else if (!ChoosePrinter(*printer, this)) {
            return;
        }
    }
    printer->setDocName(m_printDocName);
    PrintDocument(*printer, [this](QPainter &painter, const std::function<bool()> &newPage) {
        PrintInfo info;
        OnBeginPrinting(&painter, info);
        bool whole = true;
        for (int page = 1; page <= info.lastPage && whole; page++) {
            whole = page == 1 || newPage();
            if (whole) {
                info.currentPage = page;
                OnPrint(&painter, info);
            }
        }
        OnEndPrinting();
        return whole;
    });
}

// Counts the pages a run of sizes takes: a size that overflows the page starts the next one,
// unless it is alone on its page (it is then printed clipped).
static int PagesFor(const std::vector<int> &sizes, int first, int pageSize)
{
    int pages = 1;
    int total = 0;
    for (size_t i = size_t(first); i < sizes.size(); i++) {
        total += sizes[i];
        if (total > pageSize && total != sizes[i]) {
            pages++;
            total = sizes[i];
        }
    }
    return pages;
}

void CGridCtrl::MeasureForPrinting()
{
    m_printRowEnd = m_fixedRowCount;
    m_printColWidths = m_colWidths;
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(0, 0, m_rowCount - 1, m_colCount - 1));
    for (int row = 0; row < m_rowCount; row++) {
        bool texts = false;
        for (int col = 0; col < m_colCount; col++) {
            CGridCellBase *cell = GetCell(row, col);
            if (!cell || cell->GetText().isEmpty() || m_colWidths[size_t(col)] <= 0)
                continue;
            texts = true;
            int &width = m_printColWidths[size_t(col)];
            width = std::max(width, cell->GetCellExtent(nullptr).width());
        }
        // The spare rows after the last one that holds a text are no part of the printout.
        if (texts && row >= m_fixedRowCount)
            m_printRowEnd = row + 1;
    }
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
}

int CGridCtrl::PrintColumnWidth(int col) const
{
    return col >= 0 && size_t(col) < m_printColWidths.size() ? m_printColWidths[size_t(col)] : GetColumnWidth(col);
}

int CGridCtrl::PrintWidth(int firstCol, int endCol) const
{
    int width = 0;
    for (int col = firstCol; col < endCol; col++)
        width += PrintColumnWidth(col);
    return width;
}

void CGridCtrl::OnBeginPrinting(QPainter *painter, PrintInfo &info)
{
    if (!painter)
        return;
    MeasureForPrinting();
    m_printFont = QFont(QStringLiteral("Arial"));
    m_printFont.setPixelSize(10);
    m_printFont.setWeight(QFont::Normal);
    const QFontMetrics metrics(m_printFont);
    static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    m_charSize = QSize(metrics.horizontalAdvance(sample.left(52)) / 52, metrics.height());

    const int margins = (m_leftMargin + m_rightMargin) * m_charSize.width();
    QPaintDevice *device = painter->device();
    m_paperSize = QSize(device->width(), device->height());
    // The columns all on the page's width: at screen scale when they fit it, scaled down to it
    // when they do not, so that every page shows what orders its rows beside the names.
    const int width = PrintWidth(0, m_colCount) + margins;
    const int paperHeight = int((double(width) * m_paperSize.height()) / m_paperSize.width() + 0.5);
    m_logicalPageSize = QSize(width, paperHeight);
    if (m_wysiwygPrinting) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int screenX = screen ? int(screen->logicalDotsPerInchX()) : 96;
        const int screenY = screen ? int(screen->logicalDotsPerInchY()) : 96;
        const QSize screenScale(screenX * m_paperSize.width() / device->logicalDpiX() * 3 / 4,
                                screenY * m_paperSize.height() / device->logicalDpiY() * 3 / 4);
        if (screenScale.width() >= width)
            m_logicalPageSize = screenScale;
    }
    m_pageHeight = m_logicalPageSize.height() - GetFixedRowsHeight()
        - (m_headerHeight + m_footerHeight + 2 * m_gap) * m_charSize.height();
    m_pageWidth = m_logicalPageSize.width() - PrintWidth(0, m_fixedColCount) - margins;
    std::vector<int> rows = m_rowHeights.Sizes();
    rows.resize(size_t(m_printRowEnd));
    info.lastPage = PagesFor(rows, m_fixedRowCount, m_pageHeight);
    info.currentPage = 1;
}

void CGridCtrl::OnEndPrinting()
{
    m_printFont = QFont();
    m_printColWidths.clear();
}

void CGridCtrl::OnPrint(QPainter *painter, PrintInfo &info)
{
    painter->save();
    painter->setFont(m_printFont);
    const int charWidth = m_charSize.width();
    const int charHeight = m_charSize.height();
    const int margins = (m_leftMargin + m_rightMargin) * charWidth;
    painter->setWindow(QRect(-m_leftMargin * charWidth, 0, m_logicalPageSize.width(),
                             m_logicalPageSize.height()));
    painter->setViewport(0, 0, m_paperSize.width(), m_paperSize.height());

    PrintHeader(painter, GridRect(0, 0, m_logicalPageSize.width() - margins, m_headerHeight * charHeight));

    // Which band of rows this page shows; every page shows every column.
    const int band = info.currentPage;
    int row = m_fixedRowCount;
    int bandCount = 1;
    int total = 0;
    while (row < m_printRowEnd && bandCount < band) {
        total += GetRowHeight(row);
        if (total > m_pageHeight && total != GetRowHeight(row)) {
            if (++bandCount == band)
                break;
            total = GetRowHeight(row);
        }
        row++;
    }
    m_printRow = row;
    m_printCol = m_fixedColCount;

    const int headingsTop = (m_headerHeight + m_gap) * charHeight;
    painter->save();
    painter->translate(0, headingsTop + GetFixedRowsHeight());
    PrintRowHeadings(painter);
    painter->restore();

    painter->save();
    painter->translate(0, headingsTop);
    m_pageWidth += PrintWidth(0, m_fixedColCount);
    PrintColumnHeadings(painter, m_printCol == m_fixedColCount ? 0 : m_printCol);
    m_pageWidth -= PrintWidth(0, m_fixedColCount);
    painter->restore();

    painter->save();
    painter->translate(PrintWidth(0, m_fixedColCount), headingsTop + GetFixedRowsHeight());
    GridRect rect;
    rect.bottom = -1;
    for (int r = m_printRow; r < m_printRowEnd; r++) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(r) - 1;
        if (rect.bottom > m_pageHeight && r != m_printRow)
            break;
        rect.right = -1;
        for (int c = m_printCol; c < m_colCount; c++) {
            rect.left = rect.right + 1;
            rect.right = rect.left + PrintColumnWidth(c) - 1;
            if (rect.right > m_pageWidth && c != m_printCol)
                break;
            if (CGridCellBase *cell = GetCell(r, c)) {
                cell->SetCoords(r, c);
                cell->PrintCell(painter, r, c, rect);
            }
            PrintCellLines(painter, rect, r, c, r != m_printRow, c == 0 ? std::optional<int>(rect.left) : std::nullopt);
        }
    }
    painter->restore();

    PrintFooter(painter,
                GridRect(0, m_logicalPageSize.height() - m_footerHeight * charHeight,
                         m_logicalPageSize.width() - margins, m_logicalPageSize.height()),
                info);
    painter->restore();
}

void CGridCtrl::PrintCellLines(QPainter *painter, const GridRect &rect, int row, int col,
                               bool raiseTop, std::optional<int> leftLine)
{
    const COLORREF black = RGB(0, 0, 0);
    if (m_gridLines == GL_HORZ || m_gridLines == GL_BOTH) {
        const int left = col > 0 ? rect.left - 1 : rect.left;
        DrawGridLine(painter, QPoint(left, rect.bottom), QPoint(rect.right + 1, rect.bottom), black);
        if (row == 0)
            DrawGridLine(painter, QPoint(left, rect.top), QPoint(rect.right + 1, rect.top), black);
    }
    if (m_gridLines == GL_VERT || m_gridLines == GL_BOTH) {
        const int top = raiseTop ? rect.top - 1 : rect.top;
        DrawGridLine(painter, QPoint(rect.right, top), QPoint(rect.right, rect.bottom + 1), black);
        if (leftLine)
            DrawGridLine(painter, QPoint(*leftLine, top), QPoint(*leftLine, rect.bottom + 1), black);
    }
}

void CGridCtrl::PrintRowCells(int firstCol, int endCol, int row, GridRect &rect, QPainter *painter,
                              bool &firstCell)
{
    for (int col = firstCol; col < endCol; col++) {
        rect.left = rect.right + 1;
        rect.right = rect.left + PrintColumnWidth(col) - 1;
        if (rect.right > m_pageWidth)
            break;
        if (CGridCellBase *cell = GetCell(row, col)) {
            cell->SetCoords(row, col);
            cell->PrintCell(painter, row, col, rect);
        }
        const bool vertical = m_gridLines == GL_VERT || m_gridLines == GL_BOTH;
        PrintCellLines(painter, rect, row, col, row > 0, vertical && firstCell ? std::optional<int>(rect.left - 1) : std::nullopt);
        if (vertical)
            firstCell = false;
    }
}

void CGridCtrl::PrintColumnHeadings(QPainter *painter, int firstCol)
{
    GridRect rect;
    rect.bottom = -1;
    bool firstCell = true;
    for (int row = 0; row < m_fixedRowCount; row++) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        if (firstCol >= m_fixedColCount) {
            bool cornerFirst = firstCell;
            PrintRowCells(0, m_fixedColCount, row, rect, painter, cornerFirst);
        }
        PrintRowCells(firstCol, m_colCount, row, rect, painter, firstCell);
    }
}

void CGridCtrl::PrintRowHeadings(QPainter *painter)
{
    const COLORREF black = RGB(0, 0, 0);
    GridRect rect;
    rect.right = -1;
    bool firstCell = true;
    for (int col = 0; col < m_fixedColCount; col++) {
        rect.left = rect.right + 1;
        rect.right = rect.left + PrintColumnWidth(col) - 1;
        rect.bottom = -1;
        for (int row = m_printRow; row < m_printRowEnd; row++) {
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + GetRowHeight(row) - 1;
            if (rect.bottom > m_pageHeight && row != m_printRow)
                break;
            if (CGridCellBase *cell = GetCell(row, col)) {
                cell->SetCoords(row, col);
                cell->PrintCell(painter, row, col, rect);
            }
            PrintCellLines(painter, rect, row, col, row > 0, col == 0 ? std::optional<int>(rect.left) : std::nullopt);
            if (firstCell && (m_gridLines == GL_HORZ || m_gridLines == GL_BOTH)) {
                const int left = col > 0 ? rect.left - 1 : rect.left;
                DrawGridLine(painter, QPoint(left, rect.top - 1), QPoint(rect.right + 1, rect.top - 1), black);
                firstCell = false;
            }
        }
    }
}

void CGridCtrl::PrintHeader(QPainter *painter, const GridRect &rect)
{
    QString title = m_printTitle;
    for (QWidget *window = parentWidget(); title.isEmpty() && window; window = window->parentWidget())
        title = window->windowTitle();
    painter->save();
    QFont bold = m_printFont;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(Qt::black);
    if (!title.isEmpty())
        DrawCellText(painter, rect, title, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (!m_printHeaderRight.isEmpty())
        DrawCellText(painter, rect, m_printHeaderRight, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    painter->restore();
    DrawGridLine(painter, QPoint(rect.left, rect.bottom), QPoint(rect.right, rect.bottom), RGB(0, 0, 0));
}

void CGridCtrl::PrintFooter(QPainter *painter, const GridRect &rect, const PrintInfo &info)
{
    const QString left = QString::asprintf("Page %d of %d", info.currentPage, info.lastPage);
    // The C locale's date and time, the same on every desk.
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const QString right = QString::fromStdString(FormatTimeC("%c", local));
    DrawGridLine(painter, QPoint(rect.left, rect.top), QPoint(rect.right, rect.top), RGB(0, 0, 0));
    painter->save();
    QFont bold = m_printFont;
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(Qt::black);
    DrawCellText(painter, rect, left, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawCellText(painter, rect, right, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    painter->restore();
}
