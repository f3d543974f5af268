/*
 * Measures the texts of a shown window against the room their controls give them, and the controls
 * against one another, and returns a line of text per fault. LayoutFaults gathers the window and
 * its visible descendants, then passes each to CheckText, which picks the measurement by the
 * widget's type, and to CheckOverlaps, which looks at its direct children. The checks append to
 * one shared list, so faults come in the order the widgets were gathered. GridCellFaults is a
 * separate entry for the cells below the fixed rows and shares TextNeed with the heading check.
 */
#include "tests/support/layoutfaults.h"

#include "grid/gridcellbase.h"
#include "grid/gridctrl.h"
#include "widgets/iconbutton.h"
#include "widgets/styledlabel.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace {

// Line breaks become a visible \n, so that a fault stays on one line.
QString Shown(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return shown;
}

// Gives for example: QPushButton okButton "Save". The quoted part is left out when there is no
// text.
std::string Describe(const QWidget &widget, const QString &text)
{
    const QString name = widget.objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget.objectName();
    QString line = QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char(' ') + name;
    if (!text.isEmpty())
        line += QStringLiteral(" \"") + Shown(text) + QLatin1Char('"');
    return line.toStdString();
}

// The tail of a fault, such as " needs 120x16, has 100x16"; its leading space joins it to the
// words before.
std::string Size(const QSize &need, const QSize &room)
{
    return " needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has "
        + std::to_string(room.width()) + "x" + std::to_string(room.height());
}

// A text as a control shows it: "&&" is an ampersand, a single "&" marks the mnemonic.
QString WithoutMnemonic(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the character after it as it is: "&Save" gives "Save" and
        // "R&&D" gives "R&D". An ampersand at the very end has nothing to mark and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// What a composite control of Qt's own (or the grid) is made of is its business, not the
// layout's.
bool IsComposite(const QWidget &widget)
{
    return qobject_cast<const QAbstractSpinBox *>(&widget) || qobject_cast<const QComboBox *>(&widget)
        || qobject_cast<const QTabBar *>(&widget) || qobject_cast<const CGridCtrl *>(&widget)
        || qobject_cast<const QCalendarWidget *>(&widget);
}

// Tells the parts of composites from the composites themselves: the walk starts at the parent, so
// a combo box is still checked while the line edit inside it is not. Names beginning with "qt_"
// are those Qt gives to its own helper widgets.
bool IsInternal(const QWidget &widget)
{
    if (widget.objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QSizeGrip *>(&widget))
        return true;
    for (const QWidget *parent = widget.parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget())
        if (IsComposite(*parent))
            return true;
    return false;
}

// Compares sizes and ignores positions, so an aligned text that starts elsewhere in the room is no
// fault. A text exactly as large as its room fits.
void CheckFits(std::vector<std::string> &faults, const QWidget &widget, const QString &text,
               const QRect &need, const QRect &room)
{
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(Describe(widget, text) + " is cut:" + Size(need.size(), room.size()));
}

void CheckLabel(std::vector<std::string> &faults, const QLabel &label)
{
    const QString text = label.text();
    // Markup would be measured with its tags as if they were text, so rich text is passed over,
    // including what Qt would recognise as rich by itself.
    if (text.isEmpty() || label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    // The margin of a QLabel lies within its contents rectangle: contents of 100x20 with a margin
    // of 2 leave 96x16 for the text.
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    // With word wrap the lines break at the width of the room, so too long a text shows as too
    // much height; without it, as too much width.
    const int flags = static_cast<int>(label.alignment()) | Qt::TextShowMnemonic
        | (label.wordWrap() ? Qt::TextWordWrap : 0);
    CheckFits(faults, label, text, label.fontMetrics().boundingRect(room, flags, text), room);
}

void CheckStyledLabel(std::vector<std::string> &faults, const CStyledLabel &label)
{
    // The window text stands in when the label has no text of its own.
    const QString text = label.GetText().isEmpty() ? label.GetWindowText() : label.GetText();
    if (text.isEmpty())
        return;
    const QRect room = label.contentsRect();
    const QFontMetrics metrics(label.GetLabelFont());
    CheckFits(faults, label, text, metrics.boundingRect(room, label.TextFlags(), text), room);
}

void CheckIconButton(std::vector<std::string> &faults, const CIconButton &button)
{
    const QString text = button.text();
    if (text.isEmpty())
        return;
    // The caption has to fit its own area, which is the room the button class reports and not the
    // whole widget.
    const QRect room = button.CaptionArea();
    CheckFits(faults, button, text,
              button.fontMetrics().boundingRect(room, CIconButton::kCaptionFlags, text), room);
}

void CheckButton(std::vector<std::string> &faults, const QAbstractButton &button)
{
    const QString text = button.text();
    if (text.isEmpty())
        return;
    // The style works from this option alone for the state, icon and text, so it is filled in
    // before the contents rectangle is asked for.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The indicator of a check box or radio button takes up room beside the text, so each has its
    // own contents element; other buttons are measured as push buttons.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(&button))
        contents = QStyle::SE_RadioButtonContents;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    // Its lines as the button shows them.
    QSize need = button.fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, text).size();
    // An icon takes its width and 4 pixels more: a text 60 wide with a 16 pixel icon needs 80. The
    // height of the icon is not counted.
    if (!option.icon.isNull())
        need.rwidth() += option.iconSize.width() + 4;
    CheckFits(faults, button, text, QRect(QPoint(), need), room);
}

// Asks the style where it draws the title, in the box's own coordinates. Callers that compare it
// with siblings of the box must move it by the box's position first.
QRect GroupTitle(const QGroupBox &box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The label's place depends on whether there is a check box before it, so the style has to be
    // told.
    if (box.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
}

void CheckGroupBox(std::vector<std::string> &faults, const QGroupBox &box)
{
    const QString title = box.title();
    if (title.isEmpty())
        return;
    const QRect label = GroupTitle(box);
    const QFontMetrics metrics = box.fontMetrics();
    // The full title is measured from where the label starts, without the mnemonic marker, which
    // horizontalAdvance would count as a character. QRect::right() is left + width - 1: a title
    // 100 wide starting at 9 ends at 108, past a box 100 wide, whose right is 99.
    const QRect need(label.topLeft(), QSize(metrics.horizontalAdvance(WithoutMnemonic(title)), metrics.height()));
    if (need.right() > box.rect().right() || label.height() < metrics.height())
        faults.push_back(Describe(box, title) + " has its title cut: needs up to x "
                         + std::to_string(need.right()) + ", has " + std::to_string(box.rect().right()));
}

// What the text of a cell needs of its column as the cell draws it: in the cell's own font,
// with its margins, a heading's edge and the image before it; 0 for a cell without text.
int TextNeed(const CGridCtrl &grid, int row, int col, QString &text)
{
    auto &cells = const_cast<CGridCtrl &>(grid);
    // The text is handed back even when the need is 0, for the caller's message.
    text = cells.GetItemText(row, col);
    CGridCellBase *cell = cells.GetCell(row, col);
    if (text.isEmpty() || !cell)
        return 0;
    const QFont *font = cell->GetFontObject();
    const QFontMetrics metrics(font ? *font : grid.font());
    const GridImageList *images = grid.GetImageList();
    const int image = cell->GetImage();
    // An image number outside the list, or a grid without a list, adds no width.
    const int imageWidth = images && image >= 0 && image < images->size() ? images->at(image).width() : 0;
    return ColumnWidthForText(metrics.horizontalAdvance(text), static_cast<int>(cell->GetMargin()),
                              cell->IsFixed(), imageWidth);
}

void CheckGridHeadings(std::vector<std::string> &faults, const CGridCtrl &grid, bool mayScroll)
{
    // Without a fixed row, or with the first row closed, there is no heading to read, and the
    // width of the columns is not checked either.
    if (grid.GetFixedRowCount() < 1 || grid.GetRowHeight(0) <= 0)
        return;
    int total = 0;
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        const int width = grid.GetColumnWidth(col);
        // A negative width must not make up for the other columns in the sum.
        total += std::max(width, 0);
        QString text;
        const int need = TextNeed(grid, 0, col, text);
        // A column of width 0 is closed, so its heading cannot be cut.
        if (width > 0 && need > width)
            faults.push_back(Describe(grid, text) + " heading of column " + std::to_string(col)
                             + " is cut: needs " + std::to_string(need) + ", has " + std::to_string(width));
    }
    // A column that can only be reached with the scroll bar is hidden from the operator; one
    // that cannot be reached at all is cut.
    const int room = grid.viewport()->width();
    // Columns of 100, 0 and 80 need 180. In a viewport of 150 that is a fault for a grid that may
    // not scroll; one that may scroll is at fault only while its scroll bar is not visible.
    if (total > room && !mayScroll)
        faults.push_back(Describe(grid, QString()) + " hides columns behind its scroll bar: they need "
                         + std::to_string(total) + ", it has " + std::to_string(room));
    else if (total > room && !grid.horizontalScrollBar()->isVisible())
        faults.push_back(Describe(grid, QString()) + " cuts its columns with no scroll bar to reach them: they need "
                         + std::to_string(total) + ", it has " + std::to_string(room));
}

// A calendar smaller than it asks for cuts its weekday headings and its days.
void CheckCalendar(std::vector<std::string> &faults, const QCalendarWidget &calendar)
{
    const QSize need = calendar.minimumSizeHint();
    if (calendar.width() < need.width() || calendar.height() < need.height())
        faults.push_back(Describe(calendar, QString()) + " is cut:" + Size(need, calendar.size()));
}

// The first match wins, so CStyledLabel and CIconButton are tried before the general label and
// button, which would measure them against another room. A widget of no listed kind has no text
// check, but its children are still compared by CheckOverlaps.
void CheckText(std::vector<std::string> &faults, const QWidget &widget, bool mayScroll)
{
    if (const auto *calendar = qobject_cast<const QCalendarWidget *>(&widget))
        CheckCalendar(faults, *calendar);
    else if (const auto *grid = qobject_cast<const CGridCtrl *>(&widget))
        CheckGridHeadings(faults, *grid, mayScroll);
    else if (const auto *styled = dynamic_cast<const CStyledLabel *>(&widget))
        CheckStyledLabel(faults, *styled);
    else if (const auto *label = qobject_cast<const QLabel *>(&widget))
        CheckLabel(faults, *label);
    else if (const auto *iconButton = dynamic_cast<const CIconButton *>(&widget))
        CheckIconButton(faults, *iconButton);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        CheckButton(faults, *button);
    else if (const auto *box = qobject_cast<const QGroupBox *>(&widget))
        CheckGroupBox(faults, *box);
}

// Serves the wording of the faults only; a widget of another kind gives an empty text, and
// Describe then names it by class and object name.
QString TextOf(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(&widget))
        return box->title();
    if (const auto *styled = dynamic_cast<const CStyledLabel *>(&widget))
        return styled->GetText();
    return {};
}

// A group box of a dialog template is the sibling of the controls it frames: they lie inside
// it, below its title.
bool FramedBy(const QWidget &inner, const QWidget &outer)
{
    // Both rectangles are in the coordinates of the common parent, so this holds for siblings
    // only. Partly inside is not framed and counts as an overlap.
    return qobject_cast<const QGroupBox *>(&outer) && outer.geometry().contains(inner.geometry());
}

void CheckOverlaps(std::vector<std::string> &faults, const QWidget &parent)
{
    std::vector<const QWidget *> children;
    for (const QObject *object : parent.children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // Hidden or empty children cover nothing, and a child that is a window of its own is not
        // laid out within this parent.
        if (child && child->isVisible() && !child->isWindow() && !IsInternal(*child)
            && !child->geometry().isEmpty())
            children.push_back(child);
    }
    // A control running past its parent's edge is cut there.
    for (const QWidget *child : children)
        if (!parent.rect().contains(child->geometry()))
            faults.push_back(Describe(*child, TextOf(*child)) + " runs past the edge of "
                             + Describe(parent, TextOf(parent)));
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Starting after i compares each pair once and no control with itself.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const QWidget &a = *children[i];
            const QWidget &b = *children[j];
            // Rectangles that merely touch share no pixel and do not intersect: one covering x 0
            // to 99 and one starting at 100 are no fault.
            if (!a.geometry().intersects(b.geometry()))
                continue;
            const QWidget *box = FramedBy(a, b) ? &b : FramedBy(b, a) ? &a : nullptr;
            if (box) {
                // Framed, but not over the title.
                const QWidget &inner = box == &a ? b : a;
                // The title is moved into the parent's coordinates, where the sibling's geometry
                // lies: a title at (9,0) in a box at (20,30) is compared at (29,30).
                const QRect title = GroupTitle(*static_cast<const QGroupBox *>(box)).translated(box->pos());
                if (!static_cast<const QGroupBox *>(box)->title().isEmpty() && inner.geometry().intersects(title))
                    faults.push_back(Describe(inner, TextOf(inner)) + " is over the title of "
                                     + Describe(*box, TextOf(*box)));
                // A framed control always intersects its box, so the pair must not go on to be
                // reported as an overlap.
                continue;
            }
            faults.push_back(Describe(a, TextOf(a)) + " and " + Describe(b, TextOf(b)) + " overlap");
        }
    }
    // A control inside a group box must not cover the box's title either.
    if (const auto *box = qobject_cast<const QGroupBox *>(&parent); box && !box->title().isEmpty()) {
        // No shift is needed here, as the children's geometry is already in the box's coordinates.
        const QRect title = GroupTitle(*box);
        for (const QWidget *child : children)
            if (child->geometry().intersects(title))
                faults.push_back(Describe(*child, TextOf(*child)) + " is over the title of "
                                 + Describe(*box, box->title()));
    }
}

} // namespace

std::vector<std::string> LayoutFaults(const QWidget &window, const std::vector<const QWidget *> &mayScroll)
{
    std::vector<std::string> faults;
    // The window comes first, so its own direct children are compared too; findChildren gives only
    // what lies below it.
    std::vector<const QWidget *> widgets{&window};
    // The search goes through all levels and also finds dialogs owned by the window; comparing
    // window() keeps their controls out.
    for (const QWidget *child : window.findChildren<QWidget *>())
        if (child->isVisible() && child->window() == window.window() && !IsInternal(*child))
            widgets.push_back(child);
    for (const QWidget *widget : widgets) {
        // Widgets are matched by address, so mayScroll must hold the very grids of this window.
        CheckText(faults, *widget, std::find(mayScroll.begin(), mayScroll.end(), widget) != mayScroll.end());
        CheckOverlaps(faults, *widget);
    }
    return faults;
}

std::vector<std::string> GridCellFaults(const CGridCtrl &grid)
{
    std::vector<std::string> faults;
    // Starts below the fixed rows, but takes in fixed columns, whose cells are checked like the
    // others.
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row) {
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            const int width = grid.GetColumnWidth(col);
            QString text;
            const int need = TextNeed(grid, row, col, text);
            // A column of 0 or 1 pixel counts as closed here. A cell without text needs 0 and so
            // is never reported.
            if (width > 1 && need > width)
                faults.push_back(Describe(grid, text) + " in row " + std::to_string(row) + ", column "
                                 + std::to_string(col) + " is cut: needs " + std::to_string(need) + ", has "
                                 + std::to_string(width));
        }
    }
    return faults;
}
