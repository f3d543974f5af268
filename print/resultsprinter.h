#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPrintDC;
class CRaceData;
class CReportPage;
class QPrinter;
struct PrintSnapshot;

// The session's results on paper in the system's own page layout. The caller makes one for a
// print, sets its names and calls Print with a printout kind:
//   1 PLACE (every racer), 2 PLACE (up to the first racer without a valid crossing),
//   3 QUALIFY, 4 Crossings - All, 5 Crossings - Single (m_selectedTx), 6 PLACE - Overall (every
//   entry), 7 PLACE - Overall (up to the first without a valid crossing), 8 QUALIFY - Overall,
//   9 Lap Chart, 10 Race Order by Lap.
// The race data is copied under its mutex when printing starts and printed from the copy.
class CResultsPrinter
{
public:
    explicit CResultsPrinter(CRaceData &race);
    virtual ~CResultsPrinter();
    CResultsPrinter(const CResultsPrinter &) = delete;
    CResultsPrinter &operator=(const CResultsPrinter &) = delete;

    std::int32_t m_selectedTx = 0; // the racer of kind 5
    std::string m_strSession;      // the "Session:" line of the header
    std::string m_strDocName;      // the print job's name; "Session - xxxx" when empty

    // Lets the operator choose a printer (or a PDF file) in the print dialog, or the print
    // setup hook set the printer up, and prints the kind. -1 when the dialog was cancelled or
    // printing could not start (nothing printed), or the file could not be written (a box
    // tells why; the file there before stays as it was), else 0, also for a kind outside 1 to
    // 10, which gives an empty document.
    int Print(int kind);
    // The same with the pages laid out and written on a thread of their own (the window goes
    // on meanwhile): the race data is copied at once, and the operator is told in a box when
    // the file or the printer has the printout, or why not. False when the dialog was cancelled.
    bool PrintApart(int kind);
    // Prints the kind on a device whose first page is open.
    void Print(CPrintDC &dc, int kind);

    // What the last printout laid out: the pages it printed and the rows of its first and later
    // pages (for the lap chart and the race order: the positions a page holds).
    struct Layout
    {
        int pages = 0;
        int rowsFirst = 0;
        int rowsLater = 0;
    };
    const Layout &LastLayout() const { return m_layout; }

    // In place of the print dialog: sets the printer up (a PDF file for the tests, the test
    // shell and a desk without printers) and answers whether to print. Returns the previous one.
    using PrintSetupHook = std::function<bool(QPrinter &printer)>;
    static PrintSetupHook SetPrintSetupHook(PrintSetupHook hook);

private:
    bool SetUpPrinter(QPrinter &printer) const;
    void PrintCopy(CPrintDC &dc, int kind, std::unique_ptr<PrintSnapshot> data);
    void PrintPlace(CPrintDC &dc, CReportPage &page, bool all);
    void PrintQualify(CPrintDC &dc, CReportPage &page, bool all);
    void PrintPlaceOverall(CPrintDC &dc, CReportPage &page, bool all);
    void PrintQualifyOverall(CPrintDC &dc, CReportPage &page);
    void PrintCrossingsAll(CPrintDC &dc, CReportPage &page);
    void PrintCrossingsSingle(CPrintDC &dc, CReportPage &page);
    void PrintLapChart(CPrintDC &dc, CReportPage &page);
    void PrintRaceOrder(CPrintDC &dc, CReportPage &page);

    CRaceData &m_race;
    std::unique_ptr<PrintSnapshot> m_data; // while a printout runs
    Layout m_layout;
};
