/*
 * Sets up a printer, copies the race data and sends the copy to the layout routine of the chosen
 * printout. Both ways of printing meet in PrintCopy, which holds the copy in m_data while the
 * pages are drawn. Print does this before it returns; PrintApart hands the work to a second
 * CResultsPrinter, so the caller's object can be changed or destroyed meanwhile.
 */
#include "print/resultsprinter.h"

#include "platform/qt/printjob.h"
#include "print/printdc.h"
#include "print/printsnapshot.h"
#include "print/reportpage.h"

#include <QPrinter>

namespace {

CResultsPrinter::PrintSetupHook &CurrentPrintSetupHook()
{
    // One hook serves all printers of the program; being local, it is constructed at first use.
    static CResultsPrinter::PrintSetupHook hook;
    return hook;
}

int PrinterOrientation(const QPrinter &printer)
{
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

} // namespace

CResultsPrinter::CResultsPrinter(CRaceData &race) : m_race(race) {}

CResultsPrinter::~CResultsPrinter() = default;

CResultsPrinter::PrintSetupHook CResultsPrinter::SetPrintSetupHook(PrintSetupHook hook)
{
    PrintSetupHook previous = CurrentPrintSetupHook();
    CurrentPrintSetupHook() = std::move(hook);
    return previous;
}

bool CResultsPrinter::SetUpPrinter(QPrinter &printer) const
{
    // The name is set before the hook or the dialog runs, so both find it on the printer.
    printer.setDocName(QString::fromLatin1(m_strDocName.empty() ? "Session - xxxx" : m_strDocName.c_str()));
    if (const PrintSetupHook &hook = CurrentPrintSetupHook())
        return hook(printer);
    return ChoosePrinter(printer, nullptr);
}

int CResultsPrinter::Print(int kind)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!SetUpPrinter(printer))
        return -1;
    return PrintDocument(printer, [this, &printer, kind](QPainter &painter, const std::function<bool()> &newPage,
                                                         std::stop_token) {
        CPrintDC dc(painter, newPage, PrinterOrientation(printer));
        Print(dc, kind);
        return true;
    });
}

bool CResultsPrinter::PrintApart(int kind)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!SetUpPrinter(*printer))
        return false;
    // The race data is copied here, on the caller's thread; the pages are laid out from the
    // copy by a printer of the job's own.
    auto job = std::make_shared<CResultsPrinter>(m_race);
    job->m_selectedTx = m_selectedTx;
    job->m_strSession = m_strSession;
    job->m_strDocName = m_strDocName;
    // A lambda holding a unique_ptr directly could not be copied, as a std::function requires; the
    // shared pointer around it makes draw copyable.
    auto data = std::make_shared<std::unique_ptr<PrintSnapshot>>(
        std::make_unique<PrintSnapshot>(TakePrintSnapshot(m_race, kind)));
    // Read after the setup, which may change the page layout, and before the printer is moved
    // away.
    const int orientation = PrinterOrientation(*printer);
    const auto draw = [job, data, kind, orientation](QPainter &painter, const std::function<bool()> &newPage,
                                                     std::stop_token stop) {
        CPrintDC dc(painter, newPage, orientation, std::move(stop));
        // Moves the snapshot out, so draw can run only once. The layout is recorded in job, and
        // LastLayout of the calling object stays as it was.
        job->PrintCopy(dc, kind, std::move(*data));
        return !dc.GivenUp();
    };
    PrintDocumentApart(std::move(printer), draw);
    return true;
}

void CResultsPrinter::Print(CPrintDC &dc, int kind)
{
    PrintCopy(dc, kind, std::make_unique<PrintSnapshot>(TakePrintSnapshot(m_race, kind)));
}

void CResultsPrinter::PrintCopy(CPrintDC &dc, int kind, std::unique_ptr<PrintSnapshot> data)
{
    // Cleared first, so a kind without a printout reports no rows from an earlier one.
    m_layout = Layout();
    m_data = std::move(data);
    CReportPage page(0, 0, dc.HorzRes(), dc.VertRes(), dc);
    switch (kind) {
    case 1:
    case 2:
        PrintPlace(dc, page, kind == 1);
        break;
    case 3:
        // With false the list ends at the first racer without a valid crossing, as for kinds 2 and
        // 7.
        PrintQualify(dc, page, false);
        break;
    case 4:
        PrintCrossingsAll(dc, page);
        break;
    case 5:
        PrintCrossingsSingle(dc, page);
        break;
    case 6:
    case 7:
        PrintPlaceOverall(dc, page, kind == 6);
        break;
    case 8:
        PrintQualifyOverall(dc, page);
        break;
    case 9:
        PrintLapChart(dc, page);
        break;
    case 10:
        PrintRaceOrder(dc, page);
        break;
    default:
        break;
    }
    // Read after the printout, when all its pages have been started.
    m_layout.pages = dc.Pages();
    m_data.reset();
}
