/*
 * Turns a table description into device units, rules the table on the page and sets text into its
 * cells afterwards. The constructor works out the edges, the widths and the top of the data rows;
 * PrintAll settles the final widths and the bottom and draws, and PrintCellText finds its cell
 * from the same numbers, so it belongs after PrintAll. Row height and the row and column counts
 * are read from the description at each call, so changing those settings in between would put text
 * off the rules.
 */
#include "print/reporttable.h"

#include "print/printdc.h"
#include "print/reportflags.h"
#include "print/reportpage.h"

#include <algorithm>

void ReportColumn::Set(double width, const std::string &heading, int fill)
{
    m_width = width;
    m_heading = heading;
    m_fill = fill;
}

// Defaulted here, where CReportTable is a complete type: the description's unique_ptr needs that
// to delete its table.
ReportTableSpec::ReportTableSpec() = default;
ReportTableSpec::~ReportTableSpec() = default;

namespace {

// size / 72 inch x LOGPIXELSY x factor, truncated.
int LineHeight(int pointSize, int logPixelsY, double factor)
{
    // 10 points at 300 units per inch with factor 1.5 come to 62.5, which gives 62.
    return static_cast<int>(pointSize / 72.0 * logPixelsY * factor);
}

} // namespace

CReportTable::CReportTable(ReportTableSpec &spec, CReportPage &page)
    : m_spec(spec), m_context(page.Context()), m_page(page)
{
    const auto horizontal = [&](double value) {
        return spec.m_bInches ? page.InchesToDevice(value, HORZRES) : static_cast<int>(value);
    };
    m_top = spec.m_bInches ? page.InchesToDevice(spec.m_top, VERTRES) : static_cast<int>(spec.m_top);
    m_left = horizontal(spec.m_left);
    m_right = horizontal(spec.m_right);
    for (int column = 0; column < Columns(); ++column)
        m_widths[column] = horizontal(spec.m_column[column].m_width);
    m_headingRows = spec.m_bNoHeading ? 0 : spec.m_headingRows;
    const int logPixelsY = m_context.dc->LogPixelsY();
    // A single heading row is 1.5 times the point size high; with any other count each row gets
    // the plain point size.
    m_headingHeight = LineHeight(spec.m_pointSize, logPixelsY, m_headingRows == 1 ? 1.5 : 1.0);
    m_dataTop = spec.m_bNoHeading ? m_top : m_top + m_headingHeight * m_headingRows;
}

int CReportTable::Columns() const
{
    // The clamp keeps loops over the columns inside the 25 entries of m_widths and m_column,
    // whatever count the description holds.
    return std::clamp(m_spec.m_columns, 0, ReportTableSpec::kMaxColumns);
}

int CReportTable::RowHeight() const
{
    // Each line is truncated before the multiplication: two lines of 62 units make 124, even if
    // the exact height is 125.
    return m_spec.m_linesPerRow * LineHeight(m_spec.m_pointSize, m_context.dc->LogPixelsY(), 1.5);
}

int CReportTable::ColumnLeft(int column) const
{
    // Passing Columns() is allowed and gives the right end of the last column, which DrawHeadings
    // relies on.
    int left = m_left;
    for (int c = 0; c < column; ++c)
        left += m_widths[c];
    return left;
}

int CReportTable::PrintAll()
{
    // DrawHeadings sets the point size outside its own push, so this pair keeps that from reaching
    // the caller.
    m_page.PushContext();
    // The division truncates: 1000 units in 3 columns give 333 each, and DrawHeadings adds the
    // missing 1 to the last. The headings therefore come before the lines and boxes, which use the
    // final widths.
    if (m_spec.m_bEqualWidths && Columns() > 0)
        std::fill_n(m_widths.begin(), Columns(), (m_right - m_left) / Columns());
    m_bottom = m_dataTop + RowHeight() * std::max(m_spec.m_rows, 0);
    if (!m_spec.m_bNoHeading)
        DrawHeadings();
    DrawFrame();
    DrawRowLines();
    DrawColumnLines();
    if (m_spec.m_rowGroup == 0)
        for (int column = 0; column < Columns(); ++column)
            for (int row = 0; row < m_spec.m_rows; ++row)
                DrawCellBox(row, column);
    m_page.PopContext();
    return m_bottom;
}

void CReportTable::DrawHeadings()
{
    m_context.pointSize = m_spec.m_pointSize;
    const int bandBottom = m_top + m_headingHeight * m_headingRows;
    m_page.DrawRectDevice(m_top, m_left, bandBottom, m_right, m_spec.m_penWidth, 0, kPenKeep);
    if (Columns() == 0)
        return;
    // The last column takes up the difference, so that the table ends at its right edge.
    m_widths[Columns() - 1] += m_right - ColumnLeft(Columns());
    for (int column = 0; column < Columns(); ++column) {
        const std::string &heading = m_spec.m_column[column].m_heading;
        m_page.PushContext();
        m_context.x = ColumnLeft(column);
        m_context.right = m_context.x + m_widths[column];
        m_context.y = m_top;
        m_context.bottom = bandBottom;
        m_context.text = heading.empty() ? "Col " + std::to_string(column + 1) : heading;
        m_context.flags = TF_BOLD | TF_BOX | TF_CENTER | TF_VCENTER;
        m_context.fill = m_spec.m_headingFill;
        m_page.Painter().DrawText(m_context);
        m_page.PopContext();
    }
}

void CReportTable::DrawFrame()
{
    if (m_spec.m_bFrame && !m_spec.m_bListMode)
        m_page.DrawRectDevice(m_top, m_left, m_bottom, m_right, m_spec.m_penWidth, 0, kPenKeep);
}

void CReportTable::DrawRowLines()
{
    if (!m_spec.m_bRowLines || m_spec.m_bListMode)
        return;
    for (int row = 1; row <= m_spec.m_rows; ++row) {
        // With groups of 3 and 7 rows the rules fall below rows 3 and 6; group 0 rules below each
        // row.
        if (m_spec.m_rowGroup > 0 && row % m_spec.m_rowGroup != 0)
            continue;
        const int y = m_dataTop + row * RowHeight();
        m_page.DrawLineDevice(y, m_left, y, m_right, m_spec.m_penWidth, kPenKeep);
    }
}

void CReportTable::DrawColumnLines()
{
    if (!m_spec.m_bColumnLines || m_spec.m_bListMode)
        return;
    // Starts at 1 because the table's left edge is the frame's, and at the data top so that no
    // rule crosses the heading band.
    for (int column = 1; column < Columns(); ++column) {
        const int x = ColumnLeft(column);
        m_page.DrawLineDevice(m_dataTop, x, m_bottom, x, m_spec.m_penWidth, kPenKeep);
    }
}

void CReportTable::DrawCellBox(int row, int column)
{
    const int top = m_dataTop + row * RowHeight();
    const int left = ColumnLeft(column);
    m_page.DrawRectDevice(top, left, top + RowHeight(), left + m_widths[column], 1,
                          m_spec.m_column[column].m_fill, kPenKeep);
}

void CReportTable::PrintCellText(const std::string &text, int row, int column, int size, int flags)
{
    if (row < 0 || row >= m_spec.m_rows || column < 0 || column >= Columns())
        return;
    const int tableSize = m_spec.m_pointSize;
    // A size below 1 means the table's own. A larger one is held to the table's size while row
    // lines are drawn, since the row height is made for that size: 12 in a 10 point table becomes
    // 10.
    if (size < 1 || (size > tableSize && m_spec.m_bRowLines && !m_spec.m_bListMode))
        size = tableSize;
    const int fill = m_spec.m_column[column].m_fill;
    const int top = m_dataTop + row * RowHeight();
    const int left = ColumnLeft(column);

    m_page.PushContext();
    // The inset of 2 units on each side keeps the text and its fill off the rules.
    m_context.x = left + 2;
    m_context.right = left + m_widths[column] - 2;
    m_context.y = top + 2;
    m_context.bottom = top + RowHeight() - 2;
    m_context.pointSize = size;
    m_context.text = text.substr(0, CReportPage::kCellTextLimit);
    // With more than one line per row the caller's flags alone decide how the text is set.
    m_context.flags = flags | (m_spec.m_linesPerRow == 1 ? TF_SINGLELINE | TF_VCENTER : 0);
    m_context.fill = fill;
    CPrintDC &dc = *m_context.dc;
    dc.SaveState();
    if (fill > 0)
        dc.SetTransparentBackground(true);
    if (fill > 2)
        dc.SetTextColor(MakeColorRef(255, 255, 255));
    m_page.Painter().DrawText(m_context);
    dc.RestoreState();
    m_page.PopContext();
}
