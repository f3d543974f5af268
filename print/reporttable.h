#pragma once

#include <array>
#include <memory>
#include <string>

class CReportPage;
class CReportTable;
struct ReportContext;

// One column of a table description.
struct ReportColumn
{
    double m_width = 0.0; // inches when the description says so, else device units
    std::string m_heading; // "Col <n>" is printed when it is empty
    int m_fill = 0;        // fill style of the column's cells

    void Set(double width, const std::string &heading, int fill);
};

// The description of one ruled table with an optional heading row. Its user fills it, prints it
// once with CReportPage::PrintTable and then prints cells into it; the table made when it was
// printed lives and dies with the description.
struct ReportTableSpec
{
    static constexpr int kMaxColumns = 25;

    ReportTableSpec();
    ~ReportTableSpec();
    ReportTableSpec(const ReportTableSpec &) = delete;
    ReportTableSpec &operator=(const ReportTableSpec &) = delete;

    // 0: a rule between all rows and a ruled box round every cell; n > 0: a rule after every n
    // rows and no cell boxes.
    int m_rowGroup = 0;
    int m_bInches = 0; // edges and widths in inches (else device units)
    int m_bEqualWidths = 1;
    int m_headingFill = 0;
    int m_pointSize = 10;
    int m_penWidth = 1;
    int m_columns = 2; // at most 25
    int m_rows = 2;
    int m_bFrame = 1;
    int m_bColumnLines = 1;
    int m_bRowLines = 1;
    int m_bListMode = 0; // no frame, no row or column lines
    int m_bNoHeading = 0;
    int m_headingRows = 1; // 0 or 1; 1 makes the heading row 1.5 times the point size high
    int m_linesPerRow = 1; // 1 also prints cells on one vertically centred line
    double m_top = 0.0;
    double m_left = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0; // set by printing; stays 0 when the table was not printed
    std::array<ReportColumn, kMaxColumns> m_column;
    std::unique_ptr<CReportTable> m_table;
};

// A printed table: its geometry in device units, fixed when it was printed, so that cells can
// be printed into it afterwards.
class CReportTable
{
public:
    CReportTable(ReportTableSpec &spec, CReportPage &page);

    // Draws the heading row, the frame, the rule lines and the cell boxes; returns the bottom.
    int PrintAll();
    // Nothing for a row or column outside the table.
    void PrintCellText(const std::string &text, int row, int column, int size, int flags);

private:
    void DrawHeadings();
    void DrawFrame();
    void DrawRowLines();
    void DrawColumnLines();
    int RowHeight() const;
    void DrawCellBox(int row, int column);
    int ColumnLeft(int column) const;
    int Columns() const;

    ReportTableSpec &m_spec; // not owned
    ReportContext &m_context;
    CReportPage &m_page;
    int m_top;
    int m_left;
    int m_right;
    std::array<int, ReportTableSpec::kMaxColumns> m_widths{};
    int m_headingRows;
    int m_headingHeight;
    int m_dataTop;
    int m_bottom = 0;
};
