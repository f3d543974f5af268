#include "platform/qt/printjob.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <string>
#include <string_view>

namespace {

const char *const kCaption = "Print";

int PrintToFile(QPrinter &printer, const DrawDocument &draw)
{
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
            ShowMessageBox("The printout could not be started.", kCaption, MB_OK, MB_ICONWARNING);
            return -1;
        }
        const bool whole = draw(painter, [&writer] { return writer.newPage(); });
        painter.end();
        if (!whole)
            return -1;
    }
    const std::string path = printer.outputFileName().toLocal8Bit().toStdString();
    const QByteArray &bytes = document.data();
    if (const int error = WriteFileAtomically(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        ShowMessageBox("The printout could not be written to " + path + ": " + FileErrorText(error) +
                           "\r\nThe file there before is as it was.",
                       kCaption, MB_OK, MB_ICONWARNING);
        return -1;
    }
    return 0;
}

} // namespace

QString ProposedPdfFile(const QString &docName)
{
    // The data folder is the working directory. A name with a '/' would name a folder.
    QString name = docName.trimmed();
    name.replace(u'/', u'-');
    return QDir::current().absoluteFilePath(QStringLiteral("Printouts/") +
                                            (name.isEmpty() ? QStringLiteral("print") : name) +
                                            QStringLiteral(".pdf"));
}

bool ChoosePrinter(QPrinter &printer, QWidget *parent)
{
    // A desk without a printer prints to a file: the dialog proposes one in the data folder's
    // place for printouts, made for it (the dialog takes only a file in a folder there is; a
    // printer's desk keeps its printer chosen first).
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        const QString proposed = ProposedPdfFile(printer.docName());
        MakeFolder(QFile::encodeName(QFileInfo(proposed).absolutePath()).toStdString());
        printer.setOutputFileName(proposed);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

int PrintDocument(QPrinter &printer, const DrawDocument &draw)
{
    if (!printer.outputFileName().isEmpty())
        return PrintToFile(printer, draw);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox("The printout could not be started: check the printer or the file chosen.",
                       kCaption, MB_OK, MB_ICONWARNING);
        return -1;
    }
    const bool whole = draw(painter, [&printer] { return printer.newPage(); });
    if (!whole)
        printer.abort();
    if (painter.isActive())
        painter.end();
    return whole ? 0 : -1;
}
