#include "print/resultsprinter.h"

#include "platform/qt/printjob.h"
#include "print/printdc.h"
#include "print/printsnapshot.h"
#include "print/reportpage.h"

#include <QPrinter>

namespace {

CResultsPrinter::PrintSetupHook &CurrentPrintSetupHook()
{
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

int CResultsPrinter::Print(int kind)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(m_strDocName.empty() ? "Session - xxxx" : m_strDocName.c_str()));
    if (const PrintSetupHook &hook = CurrentPrintSetupHook()) {
        if (!hook(printer))
            return -1;
    } else if (!ChoosePrinter(printer, nullptr)) {
        return -1;
    }
    return PrintDocument(printer, [this, &printer, kind](QPainter &painter, const std::function<bool()> &newPage) {
        CPrintDC dc(painter, newPage, PrinterOrientation(printer));
        Print(dc, kind);
        return true;
    });
}

void CResultsPrinter::Print(CPrintDC &dc, int kind)
{
    m_layout = Layout();
    m_data = std::make_unique<PrintSnapshot>(TakePrintSnapshot(m_race, kind));
    CReportPage page(0, 0, dc.HorzRes(), dc.VertRes(), dc);
    switch (kind) {
    case 1:
    case 2:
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
    m_layout.pages = dc.Pages();
    m_data.reset();
}
