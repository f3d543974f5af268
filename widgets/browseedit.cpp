/*
 * Keeps the path of a browse control, whether chosen through the file chooser or typed into the
 * edit child, and answers questions about it. A browse builds a request from the stored settings,
 * shows the chooser and hands the answer to TakeChosen, which packs the paths into one
 * NUL-separated buffer and clears the typed state. Typing leaves that buffer alone and only
 * records the text beside it, so the path getters first ask IsPathEdited which of the two counts.
 * The name, title and extension getters then run SplitPath on that one path.
 */
#include "widgets/browseedit.h"

#include "platform/controlnotify.h"
#include "platform/filechooser.h"
#include "platform/qt/filechooserhook.h"
#include "widgets/ownernotify.h"

#include <QDir>
#include <QLineEdit>

namespace {

constexpr int kEditChildId = 12345;
constexpr int kMaxPathLength = 2048;
constexpr QChar kNul(u'\0');

} // namespace

CBrowseEdit::CBrowseEdit(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a mouse button is down, and the hover look
    // in mouseMoveEvent would not work.
    setMouseTracking(true);
    m_edit->setObjectName(QStringLiteral("id%1").arg(kEditChildId));
    m_edit->setTextMargins(1, 0, 1, 0);
    m_edit->installEventFilter(this);
    // textEdited fires for the operator's typing but not for setText, so SetPathName and
    // TakeChosen do not mark the path as typed.
    connect(m_edit, &QLineEdit::textEdited, this, &CBrowseEdit::OnEditChange);
    ApplyEditStyle();
    LayoutParts();
}

bool CBrowseEdit::Create(const QRect &rect, QWidget *parent, int id, std::uint32_t style,
                         std::uint32_t notifyMessage)
{
    if (!parent)
        return false;
    m_notifyMessage = notifyMessage;
    setParent(parent);
    setObjectName(QStringLiteral("id%1").arg(id));
    setGeometry(rect);
    SetBrowseStyle(style);
    show();
    return true;
}

void CBrowseEdit::SetBrowseStyle(std::uint32_t style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The style decides the button's side and whether its width comes from a glyph or the caption,
    // so the parts are laid out again before the repaint.
    LayoutParts();
    ApplyEditStyle();
    updateGeometry();
    update();
}

void CBrowseEdit::ModifyBrowseStyle(std::uint32_t remove, std::uint32_t add)
{
    // Bits are removed before others are added, so a bit in both arguments ends up set. From 0x0A,
    // removing 0x08 and adding 0x10 gives 0x12: the closed folder replaces the arrow.
    SetBrowseStyle((m_style & ~remove) | add);
}

void CBrowseEdit::SetFileDialogFlags(std::uint32_t flags)
{
    m_fileFlags = flags | FC_EXPLORER;
}

void CBrowseEdit::SetPathName(const QString &path)
{
    m_edit->setText(path);
    // A null path empties the buffer; any other is stored in the same form as a chosen one, ended
    // by one NUL and closed by a second.
    m_buffer = path.isNull() ? QString() : path + kNul + kNul;
}

QString CBrowseEdit::GetPathName() const
{
    return IsPathEdited() ? m_typedText : FirstPath();
}

void CBrowseEdit::SetButtonText(const QString &text)
{
    m_caption = text;
    // With a glyph showing, the caption is only stored: it affects neither the layout nor the
    // picture until the style changes.
    if (!(m_style & BES_GLYPH)) {
        LayoutParts();
        updateGeometry();
        update();
    }
}

int CBrowseEdit::GetButtonText(char *buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    // One byte per character, cut to leave room for the terminator: "Browse" into a buffer of 5
    // gives "Brow" and returns 4.
    const QByteArray text = m_caption.toLatin1().left(size - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

BrowsePosition CBrowseEdit::GetStartPosition() const
{
    // Typed text counts as a list of one path with its own position; a field the operator has
    // emptied gives no position at all.
    if (IsPathEdited())
        return m_typedText.isEmpty() ? kNoBrowsePosition : kTypedTextPosition;
    return FirstPath().isEmpty() ? kNoBrowsePosition : 0;
}

// Returns the path at the position and moves the position to the next one, or to kNoBrowsePosition
// after the last. With "/a" and "/bc" stored, position 0 gives "/a" and becomes 3; position 3
// gives "/bc" and, as a NUL stands at 7, the walk ends.
QString CBrowseEdit::GetNextPathName(BrowsePosition &position) const
{
    if (position == kNoBrowsePosition)
        return QString();
    if (IsPathEdited()) {
        // A position taken from the chosen list before the operator typed ends the walk here
        // instead of mixing the two sources.
        const bool own = position == kTypedTextPosition;
        position = kNoBrowsePosition;
        return own ? m_typedText : QString();
    }
    // The stored length may be older than the buffer (SetPathName keeps it), so the walk never
    // goes past the paths actually held.
    const qsizetype end = std::min<qsizetype>(m_bufferLength, m_buffer.size());
    if (m_buffer.isEmpty() || m_count == 0 || position < 0 || position >= end) {
        position = kNoBrowsePosition;
        return QString();
    }
    qsizetype stop = m_buffer.indexOf(kNul, position);
    if (stop < 0)
        stop = m_buffer.size();
    const QString path = m_buffer.mid(position, stop - position);
    position = stop + 1;
    if (path.isEmpty() || position >= m_buffer.size() || m_buffer.at(position) == kNul)
        position = kNoBrowsePosition;
    return path;
}

QString CBrowseEdit::GetFileName() const
{
    QString name;
    // In folder style there is no file part, so the name stays empty; the title and extension
    // getters do the same.
    if (!(m_style & BES_FOLDER))
        SplitPath(GetPathName(), nullptr, nullptr, &name, nullptr, nullptr);
    return name;
}

QString CBrowseEdit::GetFileTitle() const
{
    QString title;
    if (!(m_style & BES_FOLDER))
        SplitPath(GetPathName(), nullptr, nullptr, nullptr, &title, nullptr);
    return title;
}

QString CBrowseEdit::GetFileExt() const
{
    QString ext;
    if (!(m_style & BES_FOLDER))
        SplitPath(GetPathName(), nullptr, nullptr, nullptr, nullptr, &ext);
    return ext;
}

QString CBrowseEdit::GetDrive() const
{
    QString drive;
    SplitPath(GetPathName(), &drive, nullptr, nullptr, nullptr, nullptr);
    return drive;
}

QString CBrowseEdit::GetFolder() const
{
    if (m_style & BES_FOLDER)
        return GetPathName();
    QString folder;
    SplitPath(GetPathName(), nullptr, &folder, nullptr, nullptr, nullptr);
    return folder;
}

bool CBrowseEdit::IsPathEdited() const
{
    // Typing the chosen path back, even in another letter case, counts as unedited, and
    // GetPathName then gives the stored spelling.
    return m_edited && m_typedText.compare(FirstPath(), Qt::CaseInsensitive) != 0;
}

int CBrowseEdit::Browse()
{
    if (m_browsing)
        return BROWSE_CANCELLED;
    m_browsing = true;
    const int result = (m_style & BES_FOLDER) ? BrowseForFolder() : BrowseForFile();
    // A notify message of 0 means the owner is not told. The browsing flag is still set here, so a
    // Browse call made during the notification returns BROWSE_CANCELLED at once.
    if (m_notifyMessage != 0)
        SendToOwner(this, m_notifyMessage, static_cast<WPARAM>(result), reinterpret_cast<LPARAM>(this));
    m_browsing = false;
    return result;
}

bool CBrowseEdit::SplitPath(const QString &path, QString *drive, QString *folder,
                            QString *fileName, QString *title, QString *ext)
{
    // Both failure exits come before the first write to an output, so on false the caller's
    // strings keep what they held.
    if (path.isEmpty() || path.size() > kMaxPathLength)
        return false;
    QString full = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    // cleanPath drops a trailing slash, so it is remembered and put back: "/data/runs/" is folder
    // "/data/runs" with no name, while "/data/runs" is folder "/data" with name "runs".
    const bool endsInSeparator = full.endsWith(u'/');
    full = QDir::cleanPath(full);
    if (endsInSeparator && !full.endsWith(u'/'))
        full += u'/';
    // Checked again because making a relative path absolute can lengthen it past the limit.
    if (full.size() > kMaxPathLength)
        return false;

    const qsizetype slash = full.lastIndexOf(u'/');
    QString directory = full.left(slash + 1);
    const QString nameAndExt = full.mid(slash + 1);
    // The last dot divides: "race.tar.gz" has title "race.tar" and extension "gz", and ".profile"
    // has an empty title and extension "profile".
    const qsizetype dot = nameAndExt.lastIndexOf(u'.');
    const QString name = dot < 0 ? nameAndExt : nameAndExt.left(dot);
    QString extension = dot < 0 ? QString() : nameAndExt.mid(dot);

    if (drive)
        drive->clear(); // POSIX paths have no drive
    if (folder) {
        // The root stays "/": without it the folder of "/Race.csv" would be empty.
        while (directory.size() > 1 && (directory.endsWith(u'\\') || directory.endsWith(u'/')))
            directory.chop(1);
        *folder = directory;
    }
    if (fileName)
        *fileName = nameAndExt;
    if (title)
        *title = name;
    if (ext) {
        while (extension.startsWith(u'.'))
            extension.remove(0, 1);
        *ext = extension;
    }
    return true;
}

void CBrowseEdit::OnBrowseButton()
{
    Browse();
    // Follows the notify message from Browse and is posted after a cancel too; a Browse called
    // directly from code posts no command.
    if (parentWidget())
        PostToOwner(this, WM_COMMAND, MakeCommandParam(static_cast<std::uint32_t>(ControlId(this))), 0);
}

void CBrowseEdit::OnEditChange(const QString &text)
{
    // Text changes during a browse are ignored, because TakeChosen sets the path itself if
    // something is chosen.
    if (m_browsing || !(m_style & BES_EDITABLE))
        return;
    m_typedText = text;
    m_edited = true;
}

int CBrowseEdit::BrowseForFolder()
{
    FileChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.title = m_dialogTitle.toLatin1().toStdString();
    request.prompt = m_folderPrompt.toLatin1().toStdString();
    request.initialPath = ChooserPathBytes(GetPathName());
    request.flags = m_folderFlags;
    request.owner = parentWidget();
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return BROWSE_CANCELLED;
    const QString path = ChooserPathText(answer.paths.front());
    // The length only limits where a path may start, and a single folder starts at 0, so its NULs
    // need not be counted.
    TakeChosen({path}, path.size(), false);
    return BROWSE_CHOSEN;
}

int CBrowseEdit::BrowseForFile()
{
    FileChooserRequest request;
    request.kind = m_openMode ? ChooserKind::OpenFile : ChooserKind::SaveFile;
    request.title = m_dialogTitle.toLatin1().toStdString();
    request.defaultExt = m_defaultExt.toLatin1().toStdString();
    request.filter = m_filter.toLatin1().toStdString();
    request.flags = m_fileFlags;
    // The chooser starts at the current path, where the operator most likely looks again.
    request.initialPath = ChooserPathBytes(GetPathName());
    request.owner = parentWidget();
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return BROWSE_CANCELLED;
    QStringList paths;
    // Starts at 1 for the closing NUL, then adds each path with its own: "/a" and "/bc" give 1 + 3
    // + 4 = 8, the size of the buffer TakeChosen builds.
    qsizetype length = 1;
    for (const std::string &bytes : answer.paths) {
        paths << ChooserPathText(bytes);
        length += paths.back().size() + 1;
    }
    TakeChosen(paths, length, answer.readOnly);
    return BROWSE_CHOSEN;
}

// Needs at least one path, since front() is read; both callers return early on an empty answer.
void CBrowseEdit::TakeChosen(const QStringList &paths, qsizetype length, bool readOnly)
{
    m_count = static_cast<int>(paths.size());
    m_buffer.clear();
    for (const QString &path : paths)
        m_buffer += path + kNul;
    m_buffer += kNul;
    m_bufferLength = length;
    m_readOnlyChosen = readOnly;
    m_edit->setText(paths.front());
    m_edit->selectAll();
    // From here the buffer is the source again, until the operator types.
    m_edited = false;
    m_typedText = paths.front();
}

QString CBrowseEdit::FirstPath() const
{
    const qsizetype stop = m_buffer.indexOf(kNul);
    // A buffer without a NUL is an empty one, so this returns an empty string before anything has
    // been set.
    return stop < 0 ? m_buffer : m_buffer.left(stop);
}

void CBrowseEdit::ApplyEditStyle()
{
    // A read-only field can still take the focus, so Enter in it reaches the event filter and
    // opens the chooser.
    m_edit->setReadOnly(!(m_style & BES_EDITABLE));
}

