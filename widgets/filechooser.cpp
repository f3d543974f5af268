/*
 * Runs modal file and folder choosers through the platform hook and keeps the answers as text.
 * DoModal packs the chosen paths into one buffer, which the path getters and the GetNextPathName
 * walk read back, so both sides must agree on Separator(). That buffer starts as the initial name,
 * so the getters also work before DoModal runs. BrowseForFolder keeps its answer in a separate
 * buffer and leaves the chosen files alone.
 */
#include "widgets/filechooser.h"

#include "platform/filechooser.h"
#include "platform/qt/filechooserhook.h"

#include <QFileInfo>

namespace {

// Only the initial name is cut to this; a path the chooser returns is stored at full length.
constexpr int kNameBufferLength = 260;


} // namespace

CFileChooser::CFileChooser() = default;

// FC_EXPLORER is added whatever the caller passes, so the items are separated by a null character,
// which no POSIX path can contain.
CFileChooser::CFileChooser(bool open, const QString &defaultExt, const QString *initialName,
                           std::uint32_t flags, const QString &filter, QWidget *parent)
    : m_open(open), m_defaultExt(defaultExt), m_flags(flags | FC_EXPLORER), m_filter(filter),
      m_owner(parent)
{
    if (initialName)
        m_nameBuffer = initialName->left(kNameBufferLength - 1);
}

CFileChooser::~CFileChooser() = default;

int CFileChooser::DoModal()
{
    FileChooserRequest request;
    request.kind = m_open ? ChooserKind::OpenFile : ChooserKind::SaveFile;
    request.initialPath = ChooserPathBytes(GetPathName());
    request.defaultExt = m_defaultExt.toLatin1().toStdString();
    request.filter = m_filter.toLatin1().toStdString();
    request.flags = m_flags;
    request.owner = m_owner;
    // Cancelling returns before any buffer is touched, so the earlier choice stays.
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return 2;

    QStringList paths;
    for (const std::string &bytes : answer.paths)
        paths << ChooserPathText(bytes);
    const QChar separator = Separator();
    m_titleBuffer = QFileInfo(paths.front()).fileName();
    const QString folder = QFileInfo(paths.front()).path();
    // The packed form stores the folder once, so it can hold only files that share it; with mixed
    // folders just the first path is kept.
    bool oneFolder = true;
    for (const QString &path : paths)
        oneFolder = oneFolder && QFileInfo(path).path() == folder;
    if ((m_flags & FC_ALLOWMULTISELECT) && paths.size() > 1 && oneFolder) {
        // Several files: the folder, then every name.
        m_nameBuffer = folder + separator;
        for (const QString &path : paths)
            m_nameBuffer += QFileInfo(path).fileName() + separator;
    } else {
        m_nameBuffer = paths.front() + separator;
    }
    return 1;
}

QString CFileChooser::GetPathName() const
{
    const qsizetype stop = m_nameBuffer.indexOf(QChar(u'\0'));
    return stop < 0 ? m_nameBuffer : m_nameBuffer.left(stop);
}

QString CFileChooser::GetFileTitle() const
{
    const QString name = QFileInfo(GetPathName()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The last dot counts: a.tar.gz gives .gz here and a.tar from GetFileTitle.
QString CFileChooser::GetFileExt() const
{
    const QString name = QFileInfo(GetPathName()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString CFileChooser::GetFolder() const
{
    const QString path = GetPathName();
    return path.left(path.lastIndexOf(u'/') + 1);
}

// With /d, a and b packed with null separators (7 characters), position 0 skips to 3, gives /d/a
// and leaves 5; the next call gives /d/b, reaches 7 and sets -1.
QString CFileChooser::GetNextPathName(qsizetype &position) const
{
    if (position < 0)
        return QString();
    const QChar separator = Separator();
    const qsizetype size = m_nameBuffer.size();
    const auto itemEnd = [&](qsizetype from) {
        const qsizetype end = m_nameBuffer.indexOf(separator, from);
        return end < 0 ? size : end;
    };
    if (position == 0) {
        const qsizetype folderEnd = itemEnd(0);
        if (!(m_flags & FC_ALLOWMULTISELECT) || folderEnd + 1 >= size ||
            m_nameBuffer.at(folderEnd + 1) == separator) {
            position = -1;
            return m_nameBuffer.left(folderEnd); // a single file
        }
        position = folderEnd + 1;
    }
    const QString folder = m_nameBuffer.left(itemEnd(0));
    const qsizetype end = itemEnd(position);
    const QString name = m_nameBuffer.mid(position, end - position);
    position = end + 1;
    if (position >= size || m_nameBuffer.at(position) == separator)
        position = -1;
    // The root folder already ends in a slash, so none is added.
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

int CFileChooser::BrowseForFolder(const QString &prompt, const QString *initialFolder,
                                  std::uint32_t flags, QWidget *parent)
{
    FileChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.prompt = prompt.toLatin1().toStdString();
    if (initialFolder)
        request.initialPath = ChooserPathBytes(*initialFolder);
    request.flags = flags;
    request.owner = parent;
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return 2;
    m_folderBuffer = ChooserPathText(answer.paths.front());
    return 1;
}

QChar CFileChooser::Separator() const
{
    return (m_flags & FC_EXPLORER) ? QChar(u'\0') : QChar(u' ');
}
