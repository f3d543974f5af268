#pragma once

#include "print/reporttable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CPrintDC;
class CReportPage;
struct PrintSnapshot;
struct RacerRecord;

// What every printout of the results printer shares: the page frames, the footer, and the
// ruled tables that run over pages.

// The printable height in inches, from the device's height in millimetres.
double PageHeightInches(CPrintDC &dc);

// "Date/Time: ...\nSession: ...\nElapsed Time: ..., Elapsed Green: ...\n" and the notes.
std::string HeaderText(const PrintSnapshot &data, const std::string &session);

// Starts the first page and draws its frame: header frame with the organisation name and the
// header text, the rules, the title centred from titleX and the picture. Returns the table top.
double DrawPageFrame(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data,
                     const std::string &session, const std::string &title, double titleX);
// The lighter frame of the lap chart and the race order, on the page already started: header
// frame and text without the organisation, the title, the picture. Returns the grid top.
double DrawChartFrame(CReportPage &page, const PrintSnapshot &data, const std::string &session,
                      const std::string &title);

// "By ..." with the maker's web address, at its place near the foot of the page, or below the
// page's table (whose bottom is given, in inches) when the table reaches further down.
void PrintFooter(CReportPage &page, const PrintSnapshot &data, double tableBottom);

// "Last, First" when either name is there, else "---".
std::string RacerName(const RacerRecord &racer);

struct TableColumn
{
    const char *heading;
    double width; // inches
};

// A table of the printout's columns under the frame, as many rows on the first page as fit
// above the bottom margin, then pages that carry the table from 1 inch down and the footer.
// The table ends at 8 inches, or narrower in steps until it fits the paper; its last column
// takes up the difference.
class CTablePrintout
{
public:
    CTablePrintout(CPrintDC &dc, CReportPage &page, const PrintSnapshot &data,
                   std::vector<TableColumn> columns, double narrowingStep);
    ~CTablePrintout();

    // The columns sized to the texts they are to show (each row's cells at their sizes, the
    // headings bold at the table's size), within the table's width: the room left over goes
    // to the columns in the proportion of their widths as given; where the texts need more
    // than the width, each column is narrowed in that proportion to its need.
    void FitColumns(const std::vector<std::vector<std::string>> &rows, const std::vector<int> &sizes);
    // Fits the table at the top, works out the rows per page for count rows and prints the
    // first page's empty grid.
    void Start(double top, std::size_t count);
    // The row of the current page that the next row goes to, after breaking the page when the
    // first page or a later page is full.
    int NextRow();
    void Cell(int row, int column, int size, int flags, const std::string &text);
    // The footer and the end of the last page.
    void Finish();

    int RowsFirst() const { return m_rowsFirst; }
    int RowsLater() const { return m_rowsLater; }

private:
    std::unique_ptr<ReportTableSpec> PrintGrid(double top, int rows, double right);

    CPrintDC &m_dc;
    CReportPage &m_page;
    const PrintSnapshot &m_data;
    std::vector<TableColumn> m_columns;
    double m_step;
    double m_right = 8.0;
    int m_rowsFirst = 0;
    int m_rowsLater = 0;
    bool m_morePages = false;
    std::size_t m_printed = 0;
    int m_rowInPage = 0;
    std::unique_ptr<ReportTableSpec> m_table;
};
