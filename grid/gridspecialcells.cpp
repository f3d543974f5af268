// The special cells: numeric, combo, check, date-time and link cells.

#include "grid/gridcellcheck.h"
#include "grid/gridcellcombo.h"
#include "grid/gridcelldatetime.h"
#include "grid/gridcelleditor.h"
#include "grid/gridcellnumeric.h"
#include "grid/gridcombolist.h"
#include "grid/gridctrl.h"
#include "grid/griddatetimeeditor.h"
#include "grid/gridurlcell.h"

#include "platform/cformat.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>

// Gives special cells their own drawing, measuring, editing and clicking on top of CGridCellBase.
// The Edit methods set m_editing and create an editor in m_editWnd; while m_editing is set, a
// further call opens no second one. Check and link cells remember in m_rect where they were last
// drawn, and their click and cursor code depends on it, so Draw has to come first. For a link
// cell, LinkAt finds the word under a point, SafeUrlOf decides whether it may be opened, and the
// opener set with SetUrlOpener receives it.
bool CGridCellNumeric::Edit(int row, int col, GridRect rect, QPoint, int id, int character)
{
    if (m_editing) {
        // A key that arrives while the editor is open is typed into it, so that fast typing is not
        // lost.
        if (auto *editor = qobject_cast<CGridCellEditor *>(m_editWnd))
            editor->TypeCharacter(character);
        return true;
    }
    m_editing = true;
    m_editWnd = new CGridCellEditor(m_grid, rect, Qt::AlignLeft, true, id, row, col, GetText(),
                                    character);
    return true;
}

// The cell can only take a text from the options: any other text empties it and gives -1.
int CGridCellCombo::SelectOptionByText(const QString &text)
{
    const int index = int(m_options.indexOf(text));
    SetText(index >= 0 ? text : QString());
    return index;
}

// An index past the end changes nothing, while a negative one clears the text; both return -1, so
// the result alone does not tell them apart.
int CGridCellCombo::SelectOptionByIndex(int index)
{
    if (index >= int(m_options.size()))
        return -1;
    if (index < 0) {
        SetText(QString());
        return -1;
    }
    SetText(m_options.at(index));
    return index;
}

QWidget *CGridCellCombo::GetEditWnd() const
{
    // The low two bits of the style hold the kind of list. A plain drop-down list has no text
    // field to hand out, so the result is null for it, as it is when no editor is open.
    if (!m_editing || (m_style & 3) == CGridComboList::kDropDownList)
        return nullptr;
    auto *list = qobject_cast<QComboBox *>(m_editWnd);
    return list ? list->lineEdit() : nullptr;
}

static int ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool CGridCellCombo::Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground)
{
    const int extent = ScrollBarExtent();
    // The button is a square in the top right corner, drawn only if the cell is larger than it
    // both ways. In a cell from 0 to 100 with an extent of 16 it covers 84 to 100.
    if (painter && rect.Width() > extent && rect.Height() > extent) {
        const GridRect button(rect.right - extent, rect.top, rect.right, rect.top + extent);
        QStyleOptionButton option;
        option.rect = button.ToQRect();
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, painter);
        QStyleOption arrow;
        arrow.rect = button.ToQRect().adjusted(3, 3, -3, -3);
        arrow.state = QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter);
        // Narrows the area for the base class, so that the text ends where the button begins.
        rect.right = button.left;
    }
    if (!m_editing)
        return CGridCellBase::Draw(painter, row, col, rect, eraseBackground);
    // While the list is open the cell is drawn without its text, which would otherwise show around
    // the editor. The text is put back right after, so GetText gives the same value as before.
    const QString text = m_text;
    m_text.clear();
    const bool drawn = CGridCellBase::Draw(painter, row, col, rect, eraseBackground);
    m_text = text;
    return drawn;
}

QSize CGridCellCombo::GetCellExtent(QPainter *painter)
{
    const QSize size = CGridCellBase::GetCellExtent(painter);
    // Adds room for the button in height as well as width, or a row fitted to its cells could be
    // too low for Draw to show it.
    return size + QSize(ScrollBarExtent(), ScrollBarExtent());
}

bool CGridCellCombo::Edit(int row, int col, GridRect rect, QPoint, int id, int character)
{
    if (m_editing)
        return true;
    m_editing = true;
    m_editWnd = new CGridComboList(m_grid, rect, m_style, id, row, col, GetTextColor(),
                                   GetBackColor(), m_options, GetText(), character);
    return true;
}

int CGridCellCheck::BoxSide()
{
    return ScrollBarExtent();
}

// Works from the rectangle of the last Draw, so Draw and OnClick agree on where the box is. With
// the cell at (100, 40), a margin of 3 and a side of 16, the box runs from (103, 43) to (119, 59).
GridRect CGridCellCheck::CheckBoxRect() const
{
    const int margin = int(GetMargin());
    const int side = BoxSide();
    const int left = m_rect.left + margin;
    const int top = m_rect.top + margin;
    return GridRect(left, top, left + side, top + side);
}

// Returns the state before the change. A cell that has not been drawn yet has an empty rectangle
// and needs no repaint; its first Draw shows the new state.
bool CGridCellCheck::SetCheck(bool checked)
{
    const bool previous = m_checked;
    m_checked = checked;
    if (!m_rect.IsRectEmpty() && m_grid)
        m_grid->viewport()->update(m_rect.ToQRect());
    return previous;
}

bool CGridCellCheck::Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground)
{
    // The base class draws first, since its background would otherwise cover the box.
    const bool drawn = CGridCellBase::Draw(painter, row, col, rect, eraseBackground);
    m_rect = rect;
    if (painter) {
        QStyleOptionButton option;
        option.rect = CheckBoxRect().ToQRect();
        option.state = QStyle::State_Enabled | (m_checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter);
    }
    return drawn;
}

bool CGridCellCheck::GetTextRect(GridRect &rect)
{
    const bool result = CGridCellBase::GetTextRect(rect);
    // The text starts after the box and a margin on each side of it: with a left edge of 100, a
    // side of 16 and a margin of 3 it begins at 122. In a narrow cell it stops at the right edge,
    // which gives an empty rectangle and not an inverted one.
    rect.left = std::min(rect.right, rect.left + BoxSide() + 2 * int(GetMargin()));
    return result;
}

QSize CGridCellCheck::GetCellExtent(QPainter *painter)
{
    const int add = BoxSide() + 2 * int(GetMargin());
    return CGridCellBase::GetCellExtent(painter) + QSize(add, add);
}

void CGridCellCheck::OnClick(QPoint pointInCell)
{
    // The point is relative to the cell, while CheckBoxRect is in viewport coordinates, so the
    // cell's corner is added. Clicks beside the box do not change the check.
    const QPoint point = pointInCell + m_rect.TopLeft();
    if (!CheckBoxRect().PtInRect(point))
        return;
    m_checked = !m_checked;
    if (m_grid)
        m_grid->viewport()->update(m_rect.ToQRect());
}

CGridCellDateTime::CGridCellDateTime() : m_time(std::time(nullptr)) {}

CGridCellDateTime::CGridCellDateTime(unsigned style) : m_time(std::time(nullptr))
{
    Init(style);
}

void CGridCellDateTime::Init(unsigned style)
{
    // The style must be set before SetTime, which chooses the text's format by it.
    m_style = style;
    SetTime(std::time(nullptr));
    SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Keeps the time and the shown text together. The text is in local time, as 14:05:09 for
// kTimeFormat or with the day before the month for kShortDate; with another style the text stays
// as it was.
void CGridCellDateTime::SetTime(std::time_t time)
{
    m_time = time;
    struct tm local {};
    localtime_r(&m_time, &local);
    if (m_style == kTimeFormat)
        SetText(QString::fromStdString(FormatTimeC("%H:%M:%S", local)));
    else if (m_style == kShortDate)
        SetText(QString::fromStdString(FormatTimeC("%d/%m/%Y", local)));
}

bool CGridCellDateTime::Edit(int row, int col, GridRect rect, QPoint, int id, int character)
{
    if (m_editing)
        return true;
    m_editing = true;
    // The editor gets the address of m_time and not a copy. A value written through it would not
    // change the cell's text, which is only rebuilt by SetTime.
    m_editWnd = new CGridDateTimeEditor(m_grid, rect, m_style | 1, id, row, col, GetTextColor(),
                                        GetBackColor(), &m_time, character);
    return true;
}

static UrlOpener &CurrentUrlOpener()
{
    // The opener is created at the first use and returned by reference, so that SetUrlOpener can
    // replace it in place. By default links go to the desktop's handler.
    static UrlOpener opener = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

// Returns the previous opener so that the caller can put it back. An empty opener is allowed:
// OnClick tests for it and then opens nothing.
UrlOpener SetUrlOpener(UrlOpener opener)
{
    UrlOpener previous = CurrentUrlOpener();
    CurrentUrlOpener() = std::move(opener);
    return previous;
}

// Decides what looks like a link, which is more than a click can open: a word starting with
// "telnet:" or "file:" is coloured and gets the hand cursor, but SafeUrlOf returns nothing for it.
static const char *const kLinkPrefixes[] = {"www.",    "http:",   "mailto:", "ftp:",
                                            "https:",  "news:",   "gopher:", "telnet:",
                                            "url:",    "file:",   "ftp."};

static bool HoldsLink(const QString &text)
{
    for (const char *prefix : kLinkPrefixes) {
        // The prefix may stand anywhere in the text, so a cell with words before its link counts
        // too.
        if (text.contains(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString SafeUrlOf(const QString &word)
{
    const QString lower = word.toLower();
    for (const char *scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (lower.startsWith(QLatin1String(scheme)))
            return word;
    }
    if (lower.startsWith(QLatin1String("www.")))
        return QStringLiteral("http://") + word;
    if (lower.startsWith(QLatin1String("ftp.")))
        return QStringLiteral("ftp://") + word;
    return QString();
}

CGridURLCell::CGridURLCell() : m_linkColor(GetSystemColor(SystemColor::Highlight)) {}

bool CGridURLCell::Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground)
{
    if (HoldsLink(GetText()))
        SetTextColor(m_linkColor);
    m_rect = rect;
    return CGridCellBase::Draw(painter, row, col, rect, eraseBackground);
}

// Finds the word under a point from its horizontal position alone, assuming a single line of text.
// The text's start follows from the alignment, the character from the average character width, and
// the word from the spaces around it. The result is empty beside the text or on a word that is no
// link.
QString CGridURLCell::LinkAt(QPoint pointInCell) const
{
    const QString text = GetText();
    if (text.isEmpty())
        return QString();
    const QFont *font = GetFontObject();
    const QFontMetrics metrics = font ? QFontMetrics(*font) : QFontMetrics(QApplication::font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int width = m_rect.Width();
    const int x = pointInCell.x();
    const unsigned format = GetFormat();
    int start = 0;
    if (format & DT_RIGHT) {
        start = width - textWidth;
        if (x < start)
            return QString();
    } else if (format & DT_CENTER) {
        // With a width of 200 and a text of 130 pixels the text starts at 35, and points from 35
        // to 165 count as on it.
        start = (width - textWidth) / 2;
        if (std::abs(x - width / 2) > textWidth / 2)
            return QString();
    } else if (x > textWidth) {
        return QString();
    }
    const double average = double(textWidth) / double(text.size());
    const int index = std::clamp(int((x - start) / average), 0, int(text.size()) - 1);
    int from = int(text.lastIndexOf(QLatin1Char(' '), index));
    int to = int(text.indexOf(QLatin1Char(' '), index));
    from = from < 0 ? 0 : from + 1;
    if (to < 0)
        to = int(text.size());
    const QString word = text.mid(from, to - from);
    return HoldsLink(word) ? word : QString();
}

void CGridURLCell::OnClick(QPoint pointInCell)
{
    if (!m_autoLaunch)
        return;
    const QString url = SafeUrlOf(LinkAt(pointInCell));
    if (!url.isEmpty() && CurrentUrlOpener())
        CurrentUrlOpener()(url);
}

bool CGridURLCell::OnSetCursor()
{
    if (m_grid) {
        // Turns the mouse position into a point relative to the cell, the form that LinkAt expects
        // and OnClick receives. Away from a link the base class chooses the cursor.
        const QPoint point = m_grid->viewport()->mapFromGlobal(QCursor::pos()) - m_rect.TopLeft();
        if (!LinkAt(point).isEmpty()) {
            m_grid->viewport()->setCursor(Qt::PointingHandCursor);
            return true;
        }
    }
    return CGridCellBase::OnSetCursor();
}
