#include "widgets/shellopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

OpenDocumentHook &Hook()
{
    static OpenDocumentHook hook;
    return hook;
}

} // namespace

OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook)
{
    std::swap(Hook(), hook);
    return hook;
}

bool OpenDocument(const QString &target, const QString &verb)
{
    if (Hook())
        return Hook()(target, verb);
    // Addresses and mail links are URLs; anything else is taken as a file of this machine.
    const QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}
