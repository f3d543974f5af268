/*
 * Lays out the parts of a printout around its data: the page frame, the footer and ruled tables
 * that run over pages. DrawPageFrame returns the table top that CTablePrintout::Start takes. A
 * table follows a fixed order: FitColumns if wanted, Start, then NextRow and its Cell calls for
 * each row, then Finish. The steps after Start work on m_table, the grid of the current page,
 * which a page break replaces.
 */
#include "print/printoutframe.h"

#include "engine/racerrecord.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "print/printdc.h"
#include "print/printsnapshot.h"
#include "print/reportflags.h"
#include "print/reportpage.h"
#include "print/reportregion.h"

#include <algorithm>
#include <ctime>

namespace {

// Has to equal the starting value of m_right in the class, because Start counts its narrowing
// steps from it.
constexpr double kLayoutRight = 8.0;
constexpr double kBottomMargin = 0.7;
constexpr double kLaterPagesTop = 1.0;
constexpr double kFooterY = 10.2;
// Room between the table's last rule and the footer below it.
constexpr double kFooterGap = 0.1;

void PrintPicture(CReportPage &page, const PrintSnapshot &data)
{
    if (data.printImage && !data.imagePath.empty())
        page.PrintBitmap(0.5, 5.5, 1.75, 8.0, data.imagePath);
}

} // namespace

double PageHeightInches(CPrintDC &dc) { return dc.VertSizeMm() / 25.4; }

std::string HeaderText(const PrintSnapshot &data, const std::string &session)
{
    std::string date;
    if (data.raceDate.m_valid) {
        struct tm parts {};
        localtime_r(&data.raceDate.m_time, &parts);
        date = FormatTimeC("%B %d, %Y - %I:%M%p", parts);
    }
    // Put together piece by piece: the session name and the notes are printed as typed.
    return "Date/Time: " + date + "\nSession: " + (session.empty() ? std::string("????") : session)
        + "\nElapsed Time: " + FormatElapsedHms(data.elapsed, 0)
        + ", Elapsed Green: " + FormatElapsedHms(data.finishTime - data.startTime, 0) + "\n"
        + data.notes;
}

double DrawPageFrame(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data,
                     const std::string &session, const std::string &title, double titleX)
{
    dc.StartPage();
    // Paper too small for the header frame gets none, and no organisation or header text.
    CReportRegion *header = page.CreateRegion(0.5, 0.0, 2.0, 3.9, 0);
    if (header) {
        header->DrawFrame();
        header->PrintText(data.orgName, 14, TF_BOLD | TF_BOX | TF_CENTER, 0);
    }
    page.SetLineSpacing(1.0);
    if (header)
        page.PrintInRegion(header, 0.0, 0.01, 0, 11, HeaderText(data, session));
    page.DrawLine(2.1, 0.5, 2.1, 7.5, 3, 0);
    // The box runs from titleX to the page's right limit. A long title wraps, and the rule below
    // follows the returned y.
    const double y = page.PrintAt(2.2, titleX, TF_CENTER, 24, title);
    page.DrawLine(y, 0.5, y, 7.5, 3, 0);
    PrintPicture(page, data);
    return y + 0.1;
}

double DrawChartFrame(CReportPage &page, const PrintSnapshot &data, const std::string &session,
                      const std::string &title)
{
    CReportRegion *header = page.CreateRegion(0.5, 0.0, 1.75, 3.9, 0);
    if (header)
        header->DrawFrame();
    page.SetLineSpacing(1.0);
    if (header)
        page.PrintInRegion(header, 0.0, 0.01, 0, 11, HeaderText(data, session));
    const double y = page.PrintAt(1.8, 0.0, TF_CENTER, 24, title);
    PrintPicture(page, data);
    return y;
}

// With a table bottom of 6.0 inches the footer stays at 10.2; with 10.3 it moves down to 10.4.
void PrintFooter(CReportPage &page, const PrintSnapshot &data, double tableBottom)
{
    std::string footer = "By Corvanel";
    if (!data.makerWebAddress.empty())
        footer += " (" + data.makerWebAddress + ")";
    // The table runs down to the bottom margin, past the footer's place on longer paper: the
    // footer goes below it, never through its rules.
    page.PrintAt(std::max(kFooterY, tableBottom + kFooterGap), 0.5, TF_LEFT, 10, footer);
}

std::string RacerName(const RacerRecord &racer)
{
    if (racer.m_lastName.empty() && racer.m_firstName.empty())
        return "---";
    return racer.m_lastName + ", " + racer.m_firstName;
}

// The device, page and snapshot are held by reference and must outlive the table. narrowingStep is
// in inches and must be above 0, since Start divides by it.
CTablePrintout::CTablePrintout(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data,
                               std::vector<TableColumn> columns, double narrowingStep)
    : m_dc(dc), m_page(page), m_data(data), m_columns(std::move(columns)), m_step(narrowingStep)
{
}

CTablePrintout::~CTablePrintout() = default;

// Call it before Start, whose grids read the widths. With needs of 2 and 4 inches, given widths of
// 1 and 3 and an edge at 8, the spare 2 inches are split 1 to 3, giving 2.5 and 5.5. Needs of 6
// and 10 shrink by 8/16 to 3 and 5.
void CTablePrintout::FitColumns(const std::vector<std::vector<std::string>> &rows, const std::vector<int> &sizes)
{
    // A cell's text stands a little inside its rules.
    constexpr double kCellPadding = 0.1;
    // Must stay equal to m_pointSize in PrintGrid, or the headings are measured at another size
    // than they are printed.
    constexpr int kHeadingSize = 10;
    std::vector<double> needs;
    double needed = 0.0;
    double given = 0.0;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        double need = m_page.TextWidth(m_columns[c].heading, kHeadingSize, TF_BOLD);
        for (const std::vector<std::string> &row : rows)
            if (c < row.size())
                need = std::max(need, m_page.TextWidth(row[c], c < sizes.size() ? sizes[c] : kHeadingSize, 0));
        needs.push_back(need + kCellPadding);
        needed += needs.back();
        given += m_columns[c].width;
    }
    // No columns, or given widths that add up to 0, would leave a zero divisor below; the widths
    // then stay as they are.
    if (needed <= 0.0 || given <= 0.0)
        return;
    const double spare = m_right - needed;
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].width = spare >= 0.0 ? needs[c] + spare * m_columns[c].width / given
                                          : needs[c] * m_right / needed;
}

std::unique_ptr<ReportTableSpec> CTablePrintout::PrintGrid(double top, int rows, double right)
{
    auto spec = std::make_unique<ReportTableSpec>();
    spec->m_bInches = 1;
    spec->m_bEqualWidths = 0;
    spec->m_pointSize = 10;
    spec->m_columns = static_cast<int>(std::min<std::size_t>(m_columns.size(), ReportTableSpec::kMaxColumns));
    for (int c = 0; c < spec->m_columns; ++c)
        spec->m_column[c].Set(m_columns[c].width, m_columns[c].heading, 0);
    spec->m_rows = rows;
    spec->m_top = top;
    spec->m_right = right;
    m_page.PrintTable(spec.get());
    return spec;
}

void CTablePrintout::Start(double top, std::size_t count)
{
    // Narrower in steps until the table fits the paper; at the latest an edge of 0 fits.
    const int tries = static_cast<int>(kLayoutRight / m_step) + 1;
    // Each try prints a grid without data rows. PrintTable leaves m_bottom alone when the edge
    // lies beyond the page, so 0 means it did not fit. With a step of 0.5, tries is 17, enough to
    // bring the edge from 8 to 0.
    for (int attempt = 0;; ++attempt) {
        m_table = PrintGrid(top, 0, m_right);
        if (m_table->m_bottom != 0.0 || attempt >= tries)
            break;
        m_right -= m_step;
    }
    // The trial grid's height stands for the height of each row. On a 10.5 inch page with the top
    // at 2.7 and rows of 0.25, the first page takes 6.85 / 0.25 = 27 rows and later ones 8.55 /
    // 0.25 = 34.
    const double rowHeight = m_table->m_bottom - top;
    const double height = PageHeightInches(m_dc);
    if (rowHeight > 0.0) {
        m_rowsFirst = std::max(0, static_cast<int>((height - top - kBottomMargin - rowHeight) / rowHeight));
        // At least one row a page, so that paper too short for the layout still ends.
        if (static_cast<std::size_t>(m_rowsFirst) < count)
            m_rowsLater =
                std::max(1, static_cast<int>((height - rowHeight - kLaterPagesTop - kBottomMargin) / rowHeight));
    } else if (count > 0) {
        // No grid could be measured: m_rowsFirst stays 0 and each row gets a page of its own.
        m_rowsLater = 1;
    }
    m_morePages = static_cast<std::size_t>(m_rowsFirst) < count;
    m_table = PrintGrid(top, m_rowsFirst, m_right);
}

int CTablePrintout::NextRow()
{
    // With 27 rows on the first page, the 28th call finds m_printed at 27 and breaks; after that
    // m_rowInPage against m_rowsLater decides.
    if (m_printed == static_cast<std::size_t>(m_rowsFirst) || (m_morePages && m_rowInPage >= m_rowsLater)) {
        // The footer needs the old page's m_bottom, so it comes before m_table is replaced.
        PrintFooter(m_page, m_data, m_table->m_bottom);
        m_dc.EndPage();
        m_dc.StartPage();
        m_rowInPage = 0;
        m_table = PrintGrid(kLaterPagesTop, m_rowsLater, m_right);
    }
    ++m_printed;
    return m_rowInPage++;
}

void CTablePrintout::Cell(int row, int column, int size, int flags, const std::string &text)
{
    m_page.PrintCell(m_table.get(), row, column, size, flags, text);
}

void CTablePrintout::Finish()
{
    PrintFooter(m_page, m_data, m_table->m_bottom);
    m_dc.EndPage();
}
