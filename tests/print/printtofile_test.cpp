// Printouts into a PDF file go in place of the file only once they are whole: into a disk
// that fills up, the printout is told of and the PDF that stood there is kept as it was; a
// printout given up writes nothing. A printout's thread is joined once its outcome is told.

#include "platform/qt/printjob.h"
#include "tests/print/printoutfixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/smallfilesystem.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

class PrintToFileTest : public PrintoutFixture
{
protected:
    // Prints the kind into the file; Print's result.
    int PrintInto(const std::string &path, int kind)
    {
        CResultsPrinter printer(race);
        printer.m_strSession = "Heat 1";
        const auto previous = CResultsPrinter::SetPrintSetupHook([&path](QPrinter &pdf) {
            SetUpPdfPrinter(pdf, path);
            return true;
        });
        const int result = printer.Print(kind);
        CResultsPrinter::SetPrintSetupHook(previous);
        return result;
    }

    // Prints apart into the file what the draw draws, and runs the window's loop until done is
    // called; done's result.
    int PrintApartAndWait(const std::string &path, DrawDocument draw)
    {
        auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
        SetUpPdfPrinter(*pdf, path);
        int result = 1;
        QEventLoop loop;
        PrintDocumentApart(std::move(pdf), std::move(draw), [&](int printed) {
            result = printed;
            loop.quit();
        });
        loop.exec();
        return result;
    }

    // The names in the test's folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    MessageBoxRecorder m_boxes;
};

// The process's address space, in kB.
long AddressSpaceKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stol(line.substr(7));
    return 0;
}

// The stack a new thread gets, in kB.
long ThreadStackKb()
{
    pthread_attr_t attributes;
    std::size_t bytes = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &bytes);
        pthread_attr_destroy(&attributes);
    }
    return static_cast<long>(bytes / 1024);
}

} // namespace

TEST_F(PrintToFileTest, APrintIntoAFullDiskIsToldAndKeepsTheEarlierPdf)
{
    SmallFileSystem disk(512 * 1024);
    if (!disk.Unavailable().empty())
        GTEST_SKIP() << disk.Unavailable();
    Race(3, 2);
    const std::string path = disk.File("results.pdf");
    ASSERT_EQ(PrintInto(path, 1), 0);
    const std::string good = ReadFileBytes(path);
    ASSERT_EQ(ReadPdf(path).pages, 1);

    Race(40, 30);
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(PrintInto(path, 4), -1);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "The printout could not be written to " + path +
                                      ": File Open Error.\r\nThe file there before is as it was.");
    EXPECT_EQ(ReadFileBytes(path), good);
    // Nothing of the printout is left beside it.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "results.pdf"}));

    // With room again the new printout takes the file's place whole.
    std::filesystem::remove(disk.File("filler"));
    EXPECT_EQ(PrintInto(path, 4), 0);
    EXPECT_GT(ReadPdf(path).pages, 1);
}

// A printout laid out apart leaves the window's loop free: the pages are drawn only once the
// window has answered a call posted to it while they wait, which a printout on the window's
// own thread could never see. The file is whole when the operator is told.
TEST_F(PrintToFileTest, APrintoutDoesNotHoldTheWindow)
{
    const std::string path = m_dir.File("apart.pdf");
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    SetUpPdfPrinter(*pdf, path);
    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<bool> windowAnswered = false;
    int result = 1;
    QEventLoop loop;
    PrintDocumentApart(
        std::move(pdf),
        [&](QPainter &painter, const std::function<bool()> &, std::stop_token) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
                std::lock_guard lock(mutex);
                windowAnswered = true;
                answered.notify_all();
            }, Qt::QueuedConnection);
            std::unique_lock lock(mutex);
            // The give-up only ends a printout that holds the window, so that the test fails
            // rather than hangs.
            if (!answered.wait_for(lock, std::chrono::minutes(1), [&] { return windowAnswered.load(); }))
                return false;
            painter.drawText(100, 100, QStringLiteral("drawn apart"));
            return true;
        },
        [&](int printed) {
            result = printed;
            loop.quit();
        });
    loop.exec();
    WaitForPrintJobs();
    EXPECT_TRUE(windowAnswered);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The printout is in " + path + "."});
    EXPECT_NE(ReadPdf(path).AllText().find("drawn apart"), std::string::npos);
}

// The results printer apart prints the race as it stood when asked: crossings that come in
// while its pages are laid out are not in them, and the pages are those it prints in place.
TEST_F(PrintToFileTest, AResultsPrintoutApartPrintsTheRaceAsItWasAsked)
{
    Race(20, 12);
    const std::string inPlace = m_dir.File("inplace.pdf"), apart = m_dir.File("apart.pdf");
    ASSERT_EQ(PrintInto(inPlace, 4), 0);
    CResultsPrinter printer(race);
    printer.m_strSession = "Heat 1";
    const auto previous = CResultsPrinter::SetPrintSetupHook([&apart](QPrinter &pdf) {
        SetUpPdfPrinter(pdf, apart);
        return true;
    });
    ASSERT_TRUE(printer.PrintApart(4));
    CResultsPrinter::SetPrintSetupHook(previous);
    Cross(100, 5000.0);
    WaitForPrintJobs();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The printout is in " + apart + "."});
    const PdfFile printed = ReadPdf(apart), expected = ReadPdf(inPlace);
    EXPECT_EQ(printed.pages, expected.pages);
    EXPECT_EQ(printed.pageTexts, expected.pageTexts);
}

// A printout given up while its pages are drawn stops at its next page: the file there before
// stays as it was with nothing beside it, done hears -1 and no box tells of it.
TEST_F(PrintToFileTest, APrintoutGivenUpWritesNothing)
{
    const std::string path = m_dir.File("results.pdf");
    WriteFileBytes(path, "the printout before");
    std::atomic<bool> drawing = false;
    QTimer giveUp;
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (drawing)
            CancelPrintJobs();
    });
    giveUp.start(1);
    const int result = PrintApartAndWait(path, [&](QPainter &painter, const std::function<bool()> &newPage,
                                                   std::stop_token) {
        // Pages until the job is given up, for at most the patience of a test.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        do {
            painter.drawText(100, 100, QStringLiteral("a page"));
            drawing = true;
        } while (std::chrono::steady_clock::now() < end && newPage());
        return true;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadFileBytes(path), "the printout before");
    EXPECT_EQ(Names(), std::vector<std::string>{"results.pdf"});
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_FALSE(PrintJobsUnderWay());
}

// A day of printouts keeps one printout's thread, not one for each: a thread is joined once its
// outcome is told, so that the next one takes its stack where an unjoined one keeps it mapped.
TEST_F(PrintToFileTest, APrintoutsThreadIsJoinedOnceItsOutcomeIsTold)
{
    const auto print = [&] {
        return PrintApartAndWait(m_dir.File("day.pdf"), [](QPainter &painter, const std::function<bool()> &,
                                                           std::stop_token) {
            painter.drawText(100, 100, QStringLiteral("a printout"));
            return true;
        });
    };
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer maps room of its own as the printouts allocate: the address space
    // then measures that, not the threads' stacks.
    GTEST_SKIP() << "the address space is the sanitizer's";
#endif
    ASSERT_EQ(print(), 0);
    EXPECT_FALSE(PrintJobsUnderWay());
    const long before = AddressSpaceKb();
    constexpr int kPrintouts = 10;
    for (int i = 0; i < kPrintouts; ++i)
        ASSERT_EQ(print(), 0);
    EXPECT_LT(AddressSpaceKb() - before, 3 * ThreadStackKb())
        << kPrintouts << " printouts, a stack of " << ThreadStackKb() << " kB";
    EXPECT_EQ(m_boxes.Texts().size(), std::size_t(kPrintouts + 1));
}
