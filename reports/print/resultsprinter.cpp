/*
 * Prints one results report, chosen by a number, on a printer or into a file. Print(int) sets up
 * the printer through the hook, or through the print dialog when there is none, starts a painter
 * and wraps it in a CPrintDC. It then hands over to Print(CPrintDC &, int), which takes a snapshot
 * of the race data and calls the routine for that kind.
 */
#include "reports/print/resultsprinter.h"

#include "platform/messagebox.h"
#include "reports/print/printdc.h"
#include "reports/print/printsnapshot.h"
#include "reports/print/reportpage.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

CResultsPrinter::PrintSetupHook &CurrentPrintSetupHook()
{
    // Built on first use and shared by all CResultsPrinter objects, so a hook set once serves each
    // of them.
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
    // Copied before it is overwritten, so that the caller can put it back later; setting an empty
    // hook brings the dialog back.
    PrintSetupHook previous = CurrentPrintSetupHook();
    CurrentPrintSetupHook() = std::move(hook);
    return previous;
}

// Gives -1 when the setup is refused or cancelled or the painter cannot start, otherwise 0. Only
// the failed start shows a message.
int CResultsPrinter::Print(int kind)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(m_strDocName.empty() ? "Session - xxxx" : m_strDocName.c_str()));
    if (const PrintSetupHook &hook = CurrentPrintSetupHook()) {
        if (!hook(printer))
            return -1;
    } else {
        // The system's printers, and printing to a PDF file for a desk without one.
        QPrintDialog dialog(&printer, nullptr);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox("The printout could not be started: check the printer or the file chosen.",
                       "Print", MB_OK, MB_ICONWARNING);
        return -1;
    }
    // The device context gets its page breaks from the printer through this callback, so the
    // printer and painter have to outlive it.
    CPrintDC dc(painter, [&printer] { return printer.newPage(); }, PrinterOrientation(printer));
    Print(dc, kind);
    painter.end();
    return 0;
}

void CResultsPrinter::Print(CPrintDC &dc, int kind)
{
    m_layout = Layout();
    // Held only for this call: taken before drawing starts and dropped at the end.
    m_data = std::make_unique<PrintSnapshot>(TakePrintSnapshot(m_race, kind));
    CReportPage page(0, 0, dc.HorzRes(), dc.VertRes(), dc);
    switch (kind) {
    case 1:
    case 2:
        // Kinds 1 and 2 share a routine, as do 6 and 7; the flag is true for the first of each
        // pair.
        PrintPlace(dc, page, kind == 1);
        break;
    case 3:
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
    // Read after drawing, when the number of pages is known.
    m_layout.pages = dc.Pages();
    m_data.reset();
}
