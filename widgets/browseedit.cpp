#include "widgets/browseedit.h"

#include "platform/controlnotify.h"
#include "platform/filechooser.h"
#include "widgets/browseglyphs.h"
#include "widgets/glyphpen.h"
#include "widgets/ownernotify.h"

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kEditChildId = 12345;
constexpr int kGlyphSize = 16;
constexpr int kButtonPadding = 11;
constexpr int kMaxPathLength = 2048;
constexpr QChar kNul(u'\0');

std::string PathBytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString PathText(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Qt draws one-pixel edges as two lines each: top and left, then bottom and right.
void Edge(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

CBrowseEdit::CBrowseEdit(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_edit->setObjectName(QStringLiteral("id%1").arg(kEditChildId));
    m_edit->setTextMargins(1, 0, 1, 0);
    m_edit->installEventFilter(this);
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
    LayoutParts();
    ApplyEditStyle();
    update();
}

void CBrowseEdit::ModifyBrowseStyle(std::uint32_t remove, std::uint32_t add)
{
    SetBrowseStyle((m_style & ~remove) | add);
}

void CBrowseEdit::SetFileDialogFlags(std::uint32_t flags)
{
    m_fileFlags = flags | FC_EXPLORER;
}

void CBrowseEdit::SetPathName(const QString &path)
{
    m_edit->setText(path);
    m_buffer = path.isNull() ? QString() : path + kNul + kNul;
}

QString CBrowseEdit::GetPathName() const
{
    return IsPathEdited() ? m_typedText : FirstPath();
}

void CBrowseEdit::SetButtonText(const QString &text)
{
    m_caption = text;
    if (!(m_style & BES_GLYPH)) {
        LayoutParts();
        update();
    }
}

int CBrowseEdit::GetButtonText(char *buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const QByteArray text = m_caption.toLatin1().left(size - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

BrowsePosition CBrowseEdit::GetStartPosition() const
{
    if (IsPathEdited())
        return m_typedText.isEmpty() ? kNoBrowsePosition : kTypedTextPosition;
    return FirstPath().isEmpty() ? kNoBrowsePosition : 0;
}

QString CBrowseEdit::GetNextPathName(BrowsePosition &position) const
{
    if (position == kNoBrowsePosition)
        return QString();
    if (IsPathEdited()) {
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
    return m_edited && m_typedText.compare(FirstPath(), Qt::CaseInsensitive) != 0;
}

int CBrowseEdit::Browse()
{
    if (m_browsing)
        return BROWSE_CANCELLED;
    m_browsing = true;
    const int result = (m_style & BES_FOLDER) ? BrowseForFolder() : BrowseForFile();
    if (m_notifyMessage != 0)
        SendToOwner(this, m_notifyMessage, static_cast<WPARAM>(result), reinterpret_cast<LPARAM>(this));
    m_browsing = false;
    return result;
}

bool CBrowseEdit::SplitPath(const QString &path, QString *drive, QString *folder,
                            QString *fileName, QString *title, QString *ext)
{
    if (path.isEmpty() || path.size() > kMaxPathLength)
        return false;
    QString full = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    const bool endsInSeparator = full.endsWith(u'/');
    full = QDir::cleanPath(full);
    if (endsInSeparator && !full.endsWith(u'/'))
        full += u'/';
    if (full.size() > kMaxPathLength)
        return false;

    const qsizetype slash = full.lastIndexOf(u'/');
    QString directory = full.left(slash + 1);
    const QString nameAndExt = full.mid(slash + 1);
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

bool CBrowseEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_buttonRect.contains(help->pos()) && !m_toolTipText.isEmpty())
            QToolTip::showText(help->globalPos(), m_toolTipText, this, m_buttonRect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

bool CBrowseEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OnBrowseButton();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // After the click that brought the focus has placed the caret.
            QTimer::singleShot(0, m_edit, [edit = m_edit] {
                if (edit->hasFocus())
                    edit->selectAll();
            });
            break;
        case QEvent::FocusOut:
            m_edit->deselect();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBrowseEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawButtonFrame(painter);
    const QRect content = m_pressed ? m_contentRect.translated(1, 1) : m_contentRect;
    if (m_style & BES_GLYPH)
        DrawGlyph(painter, content);
    else
        DrawButtonCaption(painter, content);
}

void CBrowseEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

void CBrowseEdit::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_buttonRect.contains(event->position().toPoint()))
        return;
    m_edit->deselect();
    m_capturing = true;
    m_pressed = true;
    repaint();
    event->accept();
}

void CBrowseEdit::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const bool over = m_buttonRect.contains(event->position().toPoint());
    if (over && !m_hovered) {
        m_hovered = true;
        m_pressed = m_capturing;
        update(m_buttonRect);
    } else if (!over && m_hovered) {
        m_hovered = false;
        m_pressed = false;
        update(m_buttonRect);
    }
}

void CBrowseEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!m_capturing || event->button() != Qt::LeftButton)
        return;
    m_capturing = false;
    m_pressed = false;
    update(m_buttonRect);
    if (m_buttonRect.contains(event->position().toPoint()))
        OnBrowseButton();
}

void CBrowseEdit::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hovered) {
        m_hovered = false;
        m_pressed = false;
        update(m_buttonRect);
    }
}

void CBrowseEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnBrowseButton();
        return;
    }
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spacePressed = true;
        m_pressed = true;
        update(m_buttonRect);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CBrowseEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_spacePressed) {
        m_spacePressed = false;
        m_pressed = false;
        update(m_buttonRect);
        OnBrowseButton();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CBrowseEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
        if (event->type() == QEvent::FontChange)
            LayoutParts();
        update();
    }
}

void CBrowseEdit::OnBrowseButton()
{
    Browse();
    if (parentWidget())
        PostToOwner(this, WM_COMMAND, MakeCommandParam(static_cast<std::uint32_t>(ControlId(this))), 0);
}

void CBrowseEdit::OnEditChange(const QString &text)
{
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
    request.initialPath = PathBytes(GetPathName());
    request.flags = m_folderFlags;
    request.owner = parentWidget();
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return BROWSE_CANCELLED;
    const QString path = PathText(answer.paths.front());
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
    request.initialPath = PathBytes(GetPathName());
    request.owner = parentWidget();
    const FileChooserAnswer answer = ShowFileChooser(request);
    if (!answer.chosen || answer.paths.empty())
        return BROWSE_CANCELLED;
    QStringList paths;
    qsizetype length = 1;
    for (const std::string &bytes : answer.paths) {
        paths << PathText(bytes);
        length += paths.back().size() + 1;
    }
    TakeChosen(paths, length, answer.readOnly);
    return BROWSE_CHOSEN;
}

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
    m_edited = false;
    m_typedText = paths.front();
}

QString CBrowseEdit::FirstPath() const
{
    const qsizetype stop = m_buffer.indexOf(kNul);
    return stop < 0 ? m_buffer : m_buffer.left(stop);
}

void CBrowseEdit::LayoutParts()
{
    const QRect client = rect();
    QSize content(kGlyphSize, kGlyphSize);
    if (!(m_style & BES_GLYPH))
        content = fontMetrics().size(Qt::TextSingleLine, m_caption);
    const int buttonWidth = std::max(content.width(), kGlyphSize) + kButtonPadding;

    m_buttonRect = client;
    if (buttonWidth < client.width()) {
        if (m_style & BES_BUTTON_LEFT)
            m_buttonRect.setWidth(buttonWidth);
        else
            m_buttonRect.setLeft(client.right() + 1 - buttonWidth);
    }

    const QRect reduced = m_buttonRect.adjusted(2, 2, -2, -2);
    m_contentRect = reduced;
    if (content.width() < reduced.width()) {
        m_contentRect.setLeft(reduced.left() + (reduced.width() - content.width()) / 2);
        m_contentRect.setWidth(content.width());
    }
    if (content.height() < reduced.height()) {
        m_contentRect.setTop(reduced.top() + (reduced.height() - content.height()) / 2);
        m_contentRect.setHeight(content.height());
    }

    if (m_buttonRect == client)
        m_editRect = QRect();
    else if (m_style & BES_BUTTON_LEFT)
        m_editRect = QRect(QPoint(m_buttonRect.right() + 1, client.top()), client.bottomRight());
    else
        m_editRect = QRect(client.topLeft(), QPoint(m_buttonRect.left() - 1, client.bottom()));
    m_edit->setGeometry(m_editRect);
    m_edit->setVisible(!m_editRect.isEmpty());
    // The focus goes on to the path; a control that is all button keeps it for its keys.
    setFocusProxy(m_editRect.isEmpty() ? nullptr : m_edit);
}

void CBrowseEdit::ApplyEditStyle()
{
    m_edit->setReadOnly(!(m_style & BES_EDITABLE));
}

void CBrowseEdit::DrawButtonFrame(QPainter &painter)
{
    const QPalette &colours = palette();
    painter.fillRect(m_buttonRect, colours.color(QPalette::Button));
    const QColor highlight = colours.color(QPalette::Light);
    const QColor light = colours.color(QPalette::Midlight);
    const QColor shadow = colours.color(QPalette::Dark);
    const QColor darkShadow = colours.color(QPalette::Shadow);
    const QRect outer = m_buttonRect;
    if (m_style & BES_FLAT) {
        if (m_pressed)
            Edge(painter, outer, darkShadow, highlight);
        else if (m_hovered)
            Edge(painter, outer, highlight, shadow);
        return;
    }
    Edge(painter, outer, m_pressed ? darkShadow : highlight, darkShadow);
    Edge(painter, outer.adjusted(1, 1, -1, -1), m_pressed ? shadow : light, shadow);
}

void CBrowseEdit::DrawButtonCaption(QPainter &painter, const QRect &content)
{
    if (m_caption.isEmpty() || content.isEmpty())
        return;
    QPixmap canvas(content.size());
    canvas.fill(palette().color(QPalette::Button));
    QPainter text(&canvas);
    text.setFont(font());
    const QRect area(QPoint(0, 0), content.size());
    if (!isEnabled()) {
        text.setPen(palette().color(QPalette::Light));
        text.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, m_caption);
        text.setPen(palette().color(QPalette::Dark));
    } else {
        text.setPen(palette().color(QPalette::ButtonText));
    }
    text.drawText(area, Qt::AlignLeft | Qt::AlignTop, m_caption);
    text.end();
    painter.drawPixmap(content.topLeft(), canvas);
}

void CBrowseEdit::DrawGlyph(QPainter &painter, const QRect &content)
{
    if (content.isEmpty())
        return;
    QPixmap canvas(content.size());
    canvas.fill(palette().color(QPalette::Button));
    QPainter glyph(&canvas);
    CGlyphPen pen;
    pen.Begin(&glyph, QPoint(0, 0));
    const bool enabled = isEnabled();
    if (m_style & BES_GLYPH_ARROW)
        DrawOpenFolderGlyph(pen, enabled);
    else if (m_style & BES_GLYPH_FOLDER)
        DrawClosedFolderGlyph(pen, enabled);
    else if (m_style & BES_GLYPH_SEARCH)
        DrawSearchFolderGlyph(pen, enabled);
    glyph.end();
    painter.drawPixmap(content.topLeft(), canvas);
}
