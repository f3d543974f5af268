/*
 * Serves user-interface code with a shared icon list and with waits that keep handling events.
 * GetShellIconIndex turns a path into a kind, and the list creates an icon the first time that
 * kind is asked for; GetShellIcon reads it back by index. WaitWithMessages alternates PumpMessages
 * with short waits on the event until it is set or the time is up.
 */
#include "widgets/uiutilities.h"

#include "platform/namedsync.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QStyle>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace {

// The icon list shared by every tree and list that shows paths, filled as kinds are asked for.
struct ShellIcons
{
    std::map<QString, int> indexByKind;
    std::vector<QIcon> icons;

    int IndexOf(const QString &kind, const std::function<QIcon()> &make)
    {
        // Icons are only appended, so an index once given stays valid: the first kind gets 0, the
        // second 1, and a repeated kind gets its old index without calling make.
        const auto found = indexByKind.find(kind);
        if (found != indexByKind.end())
            return found->second;
        icons.push_back(make());
        const int index = static_cast<int>(icons.size()) - 1;
        indexByKind.emplace(kind, index);
        return index;
    }
};

ShellIcons &Icons()
{
    static ShellIcons icons;
    return icons;
}

QIcon StandardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style() ? QApplication::style()->standardIcon(which) : QIcon();
}

constexpr auto kWaitSlice = std::chrono::milliseconds(10);

} // namespace

int GetShellIconIndex(const QString &path, bool folder, bool open)
{
    if (folder) {
        if (open)
            return Icons().IndexOf(QStringLiteral("folder-open"), [] { return StandardIcon(QStyle::SP_DirOpenIcon); });
        return Icons().IndexOf(QStringLiteral("folder"), [] { return StandardIcon(QStyle::SP_DirClosedIcon); });
    }
    // By the name alone: the file is never opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The prefix keeps file types apart from the two folder keys. Files of the same MIME type
    // share one entry, whatever their names.
    return Icons().IndexOf(QStringLiteral("file:") + type.name(), [type] {
        return QIcon::fromTheme(type.iconName(), StandardIcon(QStyle::SP_FileIcon));
    });
}

QIcon GetShellIcon(int index)
{
    const std::vector<QIcon> &icons = Icons().icons;
    return index >= 0 && index < static_cast<int>(icons.size()) ? icons[index] : QIcon();
}

int PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

int WaitWithMessages(const NamedEvent &event, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    // A negative timeout counts as 0, which still handles waiting events once and checks the event
    // again before giving up.
    const auto timeout = std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (event.IsSet())
            return 1;
        PumpMessages();
        // Measured afresh each turn because handlers use up time too. If they take none, a 25 ms
        // timeout is waited as slices of 10, 10 and 5.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (elapsed >= timeout)
            return event.IsSet() ? 1 : 0;
        // Input cannot be waited for together with the event, so the wait comes in short slices.
        if (event.Wait(std::min<std::chrono::milliseconds>(timeout - elapsed, kWaitSlice)))
            return 1;
    }
}
