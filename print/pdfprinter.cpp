/*
 * Points a Qt printer at a PDF file and fixes its resolution and page layout, reading the path as
 * bytes in the local 8-bit encoding.
 */
#include "print/pdfprinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

void SetUpPdfPrinter(QPrinter &printer, const std::string &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(path.c_str()));
    printer.setResolution(600);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
}
