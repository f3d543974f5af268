/*
 * Answers the program's file and folder requests with a modal QFileDialog, and converts paths and
 * filters between the requests' byte strings and Qt's text. The installed hook sets the dialog up
 * from the request, runs it and turns the selection back into bytes. Paths go through the file
 * system's encoding both ways, while titles, prompts, extensions and filters are read as Latin-1.
 * While the dialog runs, a folder it has loaded may widen it.
 */
#include "platform/qt/filechooserhook.h"

#include "platform/filechooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// Widens a window by the width given, or as far as the screen it is on allows, keeping it on
// that screen.
void GrowWithinScreen(QWidget &window, int width)
{
    const QScreen *screen = window.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QRect frame = window.frameGeometry();
    // On a screen 1920 wide, a frame of 1800 asked to grow by 300 gets 120; without a known screen
    // it gets the whole 300.
    const int extra = room.isValid() ? std::min(width, room.width() - frame.width()) : width;
    if (extra <= 0)
        return;
    // resize takes the size without the window's frame, so the same extra is added to the inner
    // width here and to the frame's below.
    window.resize(window.width() + extra, window.height());
    frame.setWidth(frame.width() + extra);
    if (room.isValid() && frame.right() > room.right())
        window.move(window.x() - (frame.right() - room.right()), window.y());
}

FileChooserAnswer ShowQtChooser(const FileChooserRequest &request)
{
    // The owner comes untyped, so it must be null or a pointer that was a QWidget * when it was
    // stored.
    auto *owner = static_cast<QWidget *>(const_cast<void *>(request.owner));
    QFileDialog dialog(owner);
    if (!request.title.empty())
        dialog.setWindowTitle(QString::fromLatin1(request.title));
    const QString initial = ChooserPathText(request.initialPath);

    if (request.kind == ChooserKind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!request.prompt.empty())
            dialog.setLabelText(QFileDialog::LookIn, QString::fromLatin1(request.prompt));
        if (!initial.isEmpty())
            dialog.setDirectory(initial);
    } else {
        const std::uint32_t flags = request.flags;
        if (request.kind == ChooserKind::SaveFile) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & FC_OVERWRITEPROMPT));
        } else if (flags & FC_ALLOWMULTISELECT) {
            dialog.setFileMode(QFileDialog::ExistingFiles);
        } else {
            dialog.setFileMode((flags & FC_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        }
        const QStringList filters = ChooserNameFilters(request.filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.defaultExt.empty())
            dialog.setDefaultSuffix(QString::fromLatin1(request.defaultExt));
        if (!initial.isEmpty()) {
            const QFileInfo info(initial);
            // A path that is no folder on the disk counts as a file: "/data/a.txt" opens "/data"
            // with "a.txt" filled in, even when there is no such file yet.
            dialog.setDirectory(info.isDir() ? initial : info.absolutePath());
            if (!info.isDir())
                dialog.selectFile(info.fileName());
        }
    }

    // The detail view's size, type and date are read whole: each folder listed gives them the
    // width their texts need, and the chooser grows to show them as far as its screen allows.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    // Either lookup gives null when the dialog has no Qt widgets of its own, as with a native one;
    // the widths are then left alone.
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (view && model)
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view, &dialog] {
            for (int section = 1; section < view->header()->count(); ++section)
                view->resizeColumnToContents(section);
            const int missing = view->header()->length() - view->viewport()->width();
            if (missing > 0)
                GrowWithinScreen(dialog, missing);
        });

    FileChooserAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    for (const QString &path : dialog.selectedFiles())
        answer.paths.push_back(ChooserPathBytes(path));
    answer.chosen = !answer.paths.empty();
    return answer;
}

} // namespace

std::string ChooserPathBytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString ChooserPathText(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QStringList ChooserNameFilters(const std::string &filter)
{
    // "Text|*.txt;*.csv|All (*.*)|*.*||" gives "Text (*.txt *.csv)" and "All (*)"; the loop takes
    // the parts in pairs and drops a description that has no patterns after it.
    const QStringList parts = QString::fromLatin1(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break; // the empty pair that ends the filter
        QStringList patterns;
        // In Qt's wildcards "*.*" matches only names with a dot, so it is widened to "*".
        for (const QString &pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                                 : pattern.trimmed());
        // QFileDialog reads the patterns from the parentheses, so the description's own are
        // replaced by the real ones.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        // Both arguments go in at once, so a "%2" within the description is not filled in.
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

void InstallQtFileChooserHook()
{
    SetFileChooserHook(ShowQtChooser);
}
