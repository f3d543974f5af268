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

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

const char *const kCaption = "Print";
// The pieces a PDF file is written in: a job given up meanwhile stops between two of them.
constexpr std::size_t kFilePiece = std::size_t(1) << 20;

// What a print job ends with: 0 printed, -1 not, and the text of the box that tells why.
struct PrintOutcome
{
    int result = 0;
    std::string failure;
};

// The document in place of the file, flushed to the disk before it takes the name; a job given
// up before the end writes nothing under it. 0, or the errno value of the failure.
int WriteDocument(const std::string &path, std::string_view bytes, const std::stop_token &stop)
{
    FileReplacement file(path, 0644, true);
    for (std::size_t at = 0; at < bytes.size(); at += kFilePiece) {
        if (stop.stop_requested())
            return ECANCELED;
        if (const int error = file.Write(bytes.substr(at, kFilePiece)))
            return error;
    }
    return stop.stop_requested() ? ECANCELED : file.Commit();
}

PrintOutcome PrintToFile(QPrinter &printer, const DrawDocument &draw, const std::stop_token &stop)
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
        const bool whole =
            draw(painter, [&writer, &stop] { return !stop.stop_requested() && writer.newPage(); }, stop);
        painter.end();
        if (!whole || stop.stop_requested())
            return {-1, {}};
    }
    const std::string path = printer.outputFileName().toLocal8Bit().toStdString();
    const QByteArray &bytes = document.data();
    const int error =
        WriteDocument(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), stop);
    if (error == ECANCELED)
        return {-1, {}};
    if (error)
        return {-1, "The printout could not be written to " + path + ": " + FileErrorText(error) +
                        "\r\nThe file there before is as it was."};
    return {};
}

PrintOutcome PrintOn(QPrinter &printer, const DrawDocument &draw, const std::stop_token &stop)
{
    if (!printer.outputFileName().isEmpty())
        return PrintToFile(printer, draw, stop);
    QPainter painter;
    if (!painter.begin(&printer))
        return {-1, "The printout could not be started: check the printer or the file chosen."};
    const bool whole =
        draw(painter, [&printer, &stop] { return !stop.stop_requested() && printer.newPage(); }, stop) &&
        !stop.stop_requested();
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

// Process-wide, as the application object whose painting and fonts the jobs use: the jobs
// printing on threads of their own. A job's thread is joined once its outcome has been told on
// the application's loop, and every one before the application ends (a job still under way at
// the end of main is given up), so that no thread outlives the application nor waits unjoined.
class PrintJobs
{
public:
    using Job = std::function<void(std::stop_token stop, std::uint64_t id)>;

    static PrintJobs &Instance()
    {
        static PrintJobs jobs;
        return jobs;
    }
    ~PrintJobs()
    {
        CancelAll();
        WaitForAll();
    }

    void Start(Job job)
    {
        std::lock_guard lock(m_mutex);
        if (!m_quitFollowed && QCoreApplication::instance()) {
            // Qt's painting and its fonts must not outlive the application object.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [] { Instance().WaitForAll(); });
            m_quitFollowed = true;
        }
        const std::uint64_t id = ++m_lastId;
        m_jobs.emplace(id, std::jthread([job = std::move(job), id](std::stop_token stop) { job(stop, id); }));
    }

    // The job's outcome has been told: its thread, which ends once it has handed the outcome
    // over, is joined.
    void Finished(std::uint64_t id)
    {
        std::jthread thread;
        {
            std::lock_guard lock(m_mutex);
            const auto job = m_jobs.find(id);
            if (job == m_jobs.end())
                return;
            thread = std::move(job->second);
            m_jobs.erase(job);
        }
        thread.join();
    }

    bool UnderWay() const
    {
        std::lock_guard lock(m_mutex);
        return !m_jobs.empty();
    }

    void CancelAll()
    {
        std::lock_guard lock(m_mutex);
        for (auto &[id, thread] : m_jobs)
            thread.request_stop();
    }

    // Joins every job, those started while it waits among them.
    void WaitForAll()
    {
        for (;;) {
            std::map<std::uint64_t, std::jthread> jobs;
            {
                std::lock_guard lock(m_mutex);
                jobs.swap(m_jobs);
            }
            if (jobs.empty())
                return;
            for (auto &[id, thread] : jobs)
                thread.join();
        }
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, std::jthread> m_jobs;
    std::uint64_t m_lastId = 0;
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
    const PrintOutcome outcome = PrintOn(printer, draw, {});
    ShowFailure(outcome);
    return outcome.result;
}

void PrintDocumentApart(std::unique_ptr<QPrinter> printer, DrawDocument draw, std::function<void(int)> done)
{
    std::shared_ptr<QPrinter> job(std::move(printer));
    PrintJobs::Instance().Start([job, draw = std::move(draw), done = std::move(done)](std::stop_token stop,
                                                                                       std::uint64_t id) mutable {
        auto outcome = std::make_shared<PrintOutcome>(PrintOn(*job, draw, stop));
        const std::string file = job->outputFileName().toLocal8Bit().toStdString();
        // What the draw was given (a long race's copy) goes with it here, so that the join on the
        // application's loop waits for nothing more than the thread's return.
        draw = nullptr;
        job.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [outcome, file, done, id] {
            ShowFailure(*outcome);
            if (outcome->result == 0)
                ShowMessageBox(file.empty() ? std::string("The printout is on the printer.")
                                            : "The printout is in " + file + ".",
                               kCaption, MB_OK, MB_ICONINFORMATION);
            if (done)
                done(outcome->result);
            PrintJobs::Instance().Finished(id);
        }, Qt::QueuedConnection);
    });
}

bool PrintJobsUnderWay()
{
    return PrintJobs::Instance().UnderWay();
}

void CancelPrintJobs()
{
    PrintJobs::Instance().CancelAll();
}

void WaitForPrintJobs()
{
    PrintJobs::Instance().WaitForAll();
}
