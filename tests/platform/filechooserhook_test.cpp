#include "platform/qt/filechooserhook.h"

#include "platform/filechooser.h"
#include "tests/support/patience.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

TEST(FileChooserHook, FiltersBecomeNameFiltersWithTheirOwnPatterns)
{
    EXPECT_EQ(ChooserNameFilters("BMP Files (*.bmp)|*.bmp|"),
              QStringList({"BMP Files (*.bmp)"}));
    EXPECT_EQ(ChooserNameFilters("All Files (*.*)|*.*||"), QStringList({"All Files (*)"}));
    EXPECT_EQ(ChooserNameFilters("Text|*.txt;*.csv|MDB Files (*.mdb)|*.mdb|"),
              QStringList({"Text (*.txt *.csv)", "MDB Files (*.mdb)"}));
    EXPECT_TRUE(ChooserNameFilters("").isEmpty());
}

TEST(FileChooserHook, WithoutAHookEveryChooserIsCancelled)
{
    const FileChooserHook previous = SetFileChooserHook({});
    FileChooserRequest request;
    request.title = "Pick";
    EXPECT_FALSE(ShowFileChooser(request).chosen);
    SetFileChooserHook(previous);
}

// The open chooser of a results folder as the operator sees it: the size, type and date of each
// file whole in their columns, as their texts need them in the view's own font.
TEST(FileChooserHook, TheOpenChooserShowsSizeTypeAndDateWhole)
{
    TempDir folder;
    for (const char *name : {"heat 1.csv", "a long feature final of the day.csv"})
        std::ofstream(folder.File(name)) << std::string(14500, 'x');
    const FileChooserHook previous = SetFileChooserHook({});
    InstallQtFileChooserHook();
    std::vector<std::string> faults;
    bool looked = false;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
        auto *model = dialog ? dialog->findChild<QFileSystemModel *>() : nullptr;
        if (!view || !model)
            return;
        const QModelIndex root = model->index(QString::fromStdString(folder.Path()));
        const bool listed = model->rowCount(root) >= 2 && !model->data(model->index(0, 1, root)).toString().isEmpty();
        faults.clear();
        // A cell's text as the view's delegate draws it: the view's font, a margin each side.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int row = 0; listed && row < model->rowCount(root); ++row)
            for (int section = 1; section < view->header()->count(); ++section) {
                const QString text = model->data(model->index(row, section, root)).toString();
                const int need = view->fontMetrics().horizontalAdvance(text) + margins;
                if (need > view->header()->sectionSize(section))
                    faults.push_back(text.toStdString() + " needs " + std::to_string(need) + ", has "
                                     + std::to_string(view->header()->sectionSize(section)));
            }
        // And the columns are in sight, with no scrolling to reach them.
        const int shown = view->viewport()->width();
        for (int section = 1; listed && section < view->header()->count(); ++section)
            if (view->header()->sectionViewportPosition(section) + view->header()->sectionSize(section) > shown)
                faults.push_back("column " + std::to_string(section) + " ends past the view's " + std::to_string(shown));
        // The folder is listed and its columns sized as its texts come in.
        if ((!listed || !faults.empty()) && std::chrono::steady_clock::now() < giveUp)
            return;
        looked = listed;
        dialog->reject();
    });
    look.start(20);
    FileChooserRequest request;
    request.kind = ChooserKind::OpenFile;
    request.initialPath = folder.Path();
    request.filter = "Results Files (*.csv)|*.csv||";
    EXPECT_FALSE(ShowFileChooser(request).chosen);
    SetFileChooserHook(previous);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}
