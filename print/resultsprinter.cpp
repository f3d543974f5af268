#include "print/resultsprinter.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "print/printdc.h"
#include "print/printsnapshot.h"
#include "print/reportpage.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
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
    } else {
        // The system's printers, and printing to a PDF file for a desk without one.
        QPrintDialog dialog(&printer, nullptr);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
    }
    if (!printer.outputFileName().isEmpty())
        return PrintToFile(printer, kind);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox("The printout could not be started: check the printer or the file chosen.",
                       "Print", MB_OK, MB_ICONWARNING);
        return -1;
    }
    CPrintDC dc(painter, [&printer] { return printer.newPage(); }, PrinterOrientation(printer));
    Print(dc, kind);
    painter.end();
    return 0;
}

int CResultsPrinter::PrintToFile(const QPrinter &printer, int kind)
{
    // The document is made whole in memory, with the printer's page and resolution, and only
    // then put in place of the file (written beside it and renamed over it): a disk that fills
    // up, or any other failure, leaves the earlier file as it was and is told.
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&document);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        writer.setPdfVersion(printer.pdfVersion());
        QPainter painter;
        if (!painter.begin(&writer)) {
            ShowMessageBox("The printout could not be started.", "Print", MB_OK, MB_ICONWARNING);
            return -1;
        }
        CPrintDC dc(painter, [&writer] { return writer.newPage(); }, PrinterOrientation(printer));
        Print(dc, kind);
        painter.end();
    }
    const std::string path = printer.outputFileName().toLocal8Bit().toStdString();
    const QByteArray &bytes = document.data();
    if (const int error = WriteFileAtomically(path, std::string_view(bytes.constData(),
                                                                    static_cast<std::size_t>(bytes.size())))) {
        ShowMessageBox("The printout could not be written to " + path + ": " +
                           FileErrorText(error) + "\r\nThe file there before is as it was.",
                       "Print", MB_OK, MB_ICONWARNING);
        return -1;
    }
    return 0;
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
