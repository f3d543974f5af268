// Printouts into a PDF file go in place of the file only once they are whole: into a disk
// that fills up, the printout is told of and the PDF that stood there is kept as it was.

#include "tests/print/printoutfixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/smallfilesystem.h"

#include <gtest/gtest.h>

#include <filesystem>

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

    MessageBoxRecorder m_boxes;
};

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
