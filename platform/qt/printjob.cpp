#include "platform/qt/printjob.h"

#include "platform/fileerrors.h"
#include "platform/files.h"
#include "platform/messagebox.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

const char *const kCaption = "Print";

// What a print job ends with: 0 printed, -1 not, and the text of the box that tells why.
struct PrintOutcome
{
    int result = 0;
    std::string failure;
};

PrintOutcome PrintToFile(QPrinter &printer, const DrawDocument &draw)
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
        if (!painter.begin(&writer))
            return {-1, "The printout could not be started."};
        const bool whole = draw(painter, [&writer] { return writer.newPage(); });
        painter.end();
        if (!whole)
            return {-1, {}};
    }
    const std::string path = printer.outputFileName().toLocal8Bit().toStdString();
    const QByteArray &bytes = document.data();
    if (const int error = WriteFileAtomically(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return {-1, "The printout could not be written to " + path + ": " + FileErrorText(error) +
                        "\r\nThe file there before is as it was."};
    return {};
}

PrintOutcome PrintOn(QPrinter &printer, const DrawDocument &draw)
{
    if (!printer.outputFileName().isEmpty())
        return PrintToFile(printer, draw);
    QPainter painter;
    if (!painter.begin(&printer))
        return {-1, "The printout could not be started: check the printer or the file chosen."};
    const bool whole = draw(painter, [&printer] { return printer.newPage(); });
    if (!whole)
        printer.abort();
    if (painter.isActive())
        painter.end();
    return {whole ? 0 : -1, {}};
}

void ShowFailure(const PrintOutcome &outcome)
{
    if (!outcome.failure.empty())
        ShowMessageBox(outcome.failure, kCaption, MB_OK, MB_ICONWARNING);
}

// The jobs printing on threads of their own, joined by the next wait for them, and every one
// before the application ends.
class PrintJobs
{
public:
    static PrintJobs &Instance()
    {
        static PrintJobs jobs;
        return jobs;
    }
    ~PrintJobs() { WaitForAll(); }

    void Start(std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        if (!m_quitFollowed && QCoreApplication::instance()) {
            // Qt's painting and its fonts must not outlive the application object.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [] { Instance().WaitForAll(); });
            m_quitFollowed = true;
        }
        m_threads.emplace_back(std::move(job));
    }

    // Joins every job, those started while it waits among them.
    void WaitForAll()
    {
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(m_mutex);
                threads.swap(m_threads);
            }
            if (threads.empty())
                return;
            for (std::thread &thread : threads)
                thread.join();
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    bool m_quitFollowed = false;
};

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
    const PrintOutcome outcome = PrintOn(printer, draw);
    ShowFailure(outcome);
    return outcome.result;
}

void PrintDocumentApart(std::unique_ptr<QPrinter> printer, DrawDocument draw, std::function<void(int)> done)
{
    std::shared_ptr<QPrinter> job(std::move(printer));
    PrintJobs::Instance().Start([job, draw = std::move(draw), done = std::move(done)] {
        auto outcome = std::make_shared<PrintOutcome>(PrintOn(*job, draw));
        const std::string file = job->outputFileName().toLocal8Bit().toStdString();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [outcome, file, done] {
            ShowFailure(*outcome);
            if (outcome->result == 0)
                ShowMessageBox(file.empty() ? std::string("The printout is on the printer.")
                                            : "The printout is in " + file + ".",
                               kCaption, MB_OK, MB_ICONINFORMATION);
            if (done)
                done(outcome->result);
        }, Qt::QueuedConnection);
    });
}

void WaitForPrintJobs()
{
    PrintJobs::Instance().WaitForAll();
}
