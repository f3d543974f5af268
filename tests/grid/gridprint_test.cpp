// Printing to a PDF file: page counts, header and footer.

#include "grid/gridctrl.h"
#include "platform/qt/printjob.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/printdialogdriver.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

struct PrintedPdf
{
    int pages = 0;
    QString text;
};

PrintedPdf ReadPdf(const std::string &path)
{
    PrintedPdf printed;
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(path)});
    info.waitForFinished(20000);
    for (const QString &line : QString::fromLatin1(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            printed.pages = line.mid(6).trimmed().toInt();
    QProcess text;
    text.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    text.waitForFinished(20000);
    printed.text = QString::fromUtf8(text.readAllStandardOutput());
    return printed;
}

// The print started, its pages written on the job's thread, and what it tells the operator
// after shown.
void PrintAndWait(CGridCtrl &grid)
{
    grid.PrintGrid();
    WaitForPrintJobs();
    QCoreApplication::processEvents();
}

PrintedPdf PrintToPdf(CGridCtrl &grid, const std::string &path)
{
    const auto previous = CGridCtrl::SetPrintSetupHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
    PrintAndWait(grid);
    CGridCtrl::SetPrintSetupHook(previous);
    return ReadPdf(path);
}

void Fill(CGridCtrl &grid, int rows, int cols)
{
    grid.SetRowCount(rows);
    grid.SetColumnCount(cols);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++)
            grid.SetItemText(row, col, QString("R%1C%2").arg(row).arg(col));
}

TEST(GridPrint, GridThatFitsPrintsOnePageWithItsFooterAndTitle)
{
    TempDir dir;
    QWidget window;
    window.setWindowTitle("Line-up Heat 2");
    CGridCtrl grid(&window);
    Fill(grid, 6, 4);
    grid.SetPrintHeaderRight("Round 3");
    const PrintedPdf pdf = PrintToPdf(grid, dir.File("one.pdf"));
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.text.contains("Page 1 of 1")) << pdf.text.toStdString();
    EXPECT_TRUE(pdf.text.contains("Line-up Heat 2"));
    EXPECT_TRUE(pdf.text.contains("Round 3"));
    EXPECT_TRUE(pdf.text.contains("R5C3"));

    grid.SetPrintTitle("Results");
    EXPECT_TRUE(PrintToPdf(grid, dir.File("titled.pdf")).text.contains("Results"));
}

// A grid twice as wide as the page at screen scale is scaled onto the page's width: every page
// shows every column beside the first, under the header and the headings.
TEST(GridPrint, WysiwygGridTwiceThePageWidthIsScaledOntoIt)
{
    TempDir dir;
    CGridCtrl grid;
    Fill(grid, 5, 9);
    // A4 at screen scale is about 450 logical units wide: eight 100-unit columns need twice that.
    for (int col = 1; col < 9; col++)
        grid.SetColumnWidth(col, 100);
    grid.SetColumnWidth(0, 60);
    grid.SetWysiwygPrinting(true);
    grid.SetShadedPrinting(false);
    grid.SetPrintTitle("Wide");
    const PrintedPdf pdf = PrintToPdf(grid, dir.File("wide.pdf"));
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.text.contains(QRegularExpression("R4C0 +R4C1 +R4C2 +R4C3 +R4C4 +R4C5 +R4C6 +R4C7 +R4C8")))
        << pdf.text.toStdString();

    Fill(grid, 300, 9);
    const PrintedPdf longer = PrintToPdf(grid, dir.File("long.pdf"));
    ASSERT_GE(longer.pages, 2);
    for (int page = 1; page <= longer.pages; page++)
        EXPECT_TRUE(longer.text.contains(QString("Page %1 of %2").arg(page).arg(longer.pages)));
    EXPECT_EQ(longer.text.count("R0C0"), longer.pages) << "the headings on every page";
    EXPECT_EQ(longer.text.count("R0C8"), longer.pages);
    EXPECT_EQ(longer.text.count("Wide"), longer.pages) << "the title on every page";

    grid.SetWysiwygPrinting(false);
    EXPECT_EQ(PrintToPdf(grid, dir.File("scaled.pdf")).pages, longer.pages);
}

// A column narrower on screen than its texts prints them whole, and the spare rows after the
// last one with a text are not printed (no page of empty ruled rows).
TEST(GridPrint, ColumnsPrintTheirTextsWholeAndSpareRowsAreLeftOut)
{
    TempDir dir;
    CGridCtrl grid;
    Fill(grid, 4, 3);
    grid.SetItemText(2, 2, "Kawasaki ZX-6R Team Blue");
    grid.SetColumnWidth(2, 12);
    grid.SetWysiwygPrinting(true);
    const PrintedPdf one = PrintToPdf(grid, dir.File("misc.pdf"));
    EXPECT_TRUE(one.text.contains("Kawasaki ZX-6R Team Blue")) << one.text.toStdString();
    const int lines = one.text.count('\n');

    grid.SetRowCount(200);
    const PrintedPdf spare = PrintToPdf(grid, dir.File("spare.pdf"));
    EXPECT_EQ(spare.pages, 1);
    EXPECT_EQ(spare.text.count('\n'), lines);
}

// A desk without a printer: the print dialog offers the PDF file in its place, and the grid is
// printed into the file chosen there.
TEST(GridPrint, ThePrintDialogOffersAPdfFileInPlaceOfAPrinter)
{
    TempDir dir;
    QWidget window;
    window.setWindowTitle("Heat 4 Lineup");
    CGridCtrl grid(&window);
    Fill(grid, 5, 3);
    const std::string path = dir.File("lineup.pdf");
    PrintDialogAnswer answer(path);
    PrintAndWait(grid);
    ASSERT_TRUE(answer.Shown());
    ASSERT_TRUE(answer.OfferedAFile()) << "only printers to choose from";
    const PrintedPdf pdf = ReadPdf(path);
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.text.contains("Heat 4 Lineup"));
    EXPECT_TRUE(pdf.text.contains("R4C2"));
}

// A job that cannot start (a file in a folder that is not there) is told, once; nothing is
// printed.
TEST(GridPrint, AJobThatCannotStartIsToldInOneBox)
{
    TempDir dir;
    CGridCtrl grid;
    Fill(grid, 3, 2);
    MessageBoxRecorder boxes;
    const std::string path = dir.File("missing/lineup.pdf");
    const auto previous = CGridCtrl::SetPrintSetupHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return true;
    });
    PrintAndWait(grid);
    CGridCtrl::SetPrintSetupHook(previous);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind("The printout could not be written to " + path + ": ", 0), 0u)
        << boxes.Texts()[0];
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(GridPrint, RowTallerThanAPageIsStillPrinted)
{
    TempDir dir;
    CGridCtrl grid;
    Fill(grid, 4, 2);
    grid.SetWysiwygPrinting(true);
    grid.SetRowHeight(2, 5000);
    grid.SetItemFormat(2, 0, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    grid.SetItemFormat(2, 1, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    const PrintedPdf pdf = PrintToPdf(grid, dir.File("tall.pdf"));
    EXPECT_TRUE(pdf.text.contains("R2C1"));
    EXPECT_TRUE(pdf.text.contains("R3C1"));
    EXPECT_EQ(pdf.text.count("Page "), pdf.pages);
}

// Holds the print job's thread until the window's loop has answered a call posted to it: a job
// on the window's own thread never sees the answer and gives up (after a minute, so that such a
// test fails rather than hangs).
class WindowAnswer
{
public:
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        if (!m_asked) {
            m_asked = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] {
                std::lock_guard answer(m_mutex);
                m_answered = true;
                m_changed.notify_all();
            }, Qt::QueuedConnection);
        }
        if (!m_gaveUp && !m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_answered.load(); }))
            m_gaveUp = true;
        return m_answered;
    }
    bool Answered() const { return m_answered; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_gaveUp = false;
    // Set under the mutex; read by the window's loop without it.
    std::atomic<bool> m_answered = false;
};

// A printout leaves the window's loop free: a virtual grid's cells are made on the print job's
// thread from what its owner copied when the print was asked for, so that what the grid shows
// after (texts, more rows) is not in it. The operator is told once the file has it.
TEST(GridPrint, APrintoutDoesNotHoldTheWindow)
{
    TempDir dir;
    MessageBoxRecorder boxes;
    CGridCtrl grid;
    grid.SetVirtualMode(true);
    grid.SetRowCount(40);
    grid.SetColumnCount(3);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    std::atomic<int> version = 1;
    auto answer = std::make_shared<WindowAnswer>();
    std::atomic<bool> gaveUp = false;
    grid.SetPrintCellsCopy([&] {
        return [copied = version.load(), answer, &gaveUp](GridItem &item) {
            if (!answer->Wait())
                gaveUp = true;
            item.text = QString("R%1C%2 v%3").arg(item.row).arg(item.col).arg(copied);
        };
    });
    const std::string path = dir.File("apart.pdf");
    const auto previous = CGridCtrl::SetPrintSetupHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return true;
    });
    grid.PrintGrid();
    CGridCtrl::SetPrintSetupHook(previous);
    version = 2;
    grid.SetRowCount(80);
    while (!answer->Answered())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    WaitForPrintJobs();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The printout is in " + path + "."});
    const PrintedPdf pdf = ReadPdf(path);
    EXPECT_TRUE(pdf.text.contains("R39C2 v1")) << pdf.text.toStdString();
    EXPECT_FALSE(pdf.text.contains("v2"));
    EXPECT_FALSE(pdf.text.contains("R40C"));
}

} // namespace
