#include "platform/qt/printjob.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>

// On a desk without a printer the print dialog proposes a file in the data folder's place for
// printouts, named after the job without the blank a job of no session name begins with.
TEST(PrintJob, TheDialogProposesAFileInTheDataFoldersPrintouts)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this desk has a printer";
    TempDir data;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(data.Path())));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral(" Lineup - 06/01/24 14:35:00"));
    QString proposed;
    QTimer::singleShot(0, [&printer, &proposed] {
        proposed = printer.outputFileName();
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    EXPECT_FALSE(ChoosePrinter(printer, nullptr));
    const QString unnamed = ProposedPdfFile(QStringLiteral("  "));
    QDir::setCurrent(before);
    EXPECT_EQ(proposed, QString::fromStdString(data.Path()) + "/Printouts/Lineup - 06-01-24 14:35:00.pdf");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(data.File("Printouts"))).isDir()) << "the dialog takes a file in a folder there is";
    EXPECT_EQ(unnamed.section(u'/', -1), QStringLiteral("print.pdf"));

    // Kept, the file goes there.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(data.Path())));
    QPrinter kept(QPrinter::HighResolution);
    kept.setDocName(QStringLiteral("Session - xxxx - Place"));
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    EXPECT_TRUE(ChoosePrinter(kept, nullptr));
    QDir::setCurrent(before);
    EXPECT_EQ(kept.outputFileName(), QString::fromStdString(data.File("Printouts/Session - xxxx - Place.pdf")));
}
