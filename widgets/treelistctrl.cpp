/*
 * Makes a QTreeWidget into a list with columns, a focused cell and rows that ask before they
 * change. Keys, mouse and drops lead to the same methods that code calls, such as Expand,
 * DeleteItem and MoveItem, and these do nothing when the matching Can method refuses. Rows should
 * enter through InsertItem or InsertChild: they are cast to CTreeListItem unchecked and need
 * PrepareItem. The selected row and m_focusedColumn name the cell EditFocusedCell opens, and
 * m_editor holds the one open editor until EndEdit clears it.
 */
#include "widgets/treelistctrl.h"

#include "widgets/ownernotify.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

namespace {

constexpr int kHoverExpandMs = 600;

} // namespace

// Rows of one height, the focused cell in the focus colour and the drop-down glyphs.
class CTreeListCtrl::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CTreeListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *item = static_cast<CTreeListItem *>(m_list->itemFromIndex(index));
        // The focused cell is where the current row meets m_focusedColumn; at -1 no column
        // matches, so no cell is marked.
        const bool focused = item && item == m_list->currentItem() && index.column() == m_list->m_focusedColumn;
        if (!focused) {
            QStyledItemDelegate::paint(painter, option, index);
        } else {
            QStyleOptionViewItem cell(option);
            initStyleOption(&cell, index);
            painter->fillRect(cell.rect, m_list->GetFocusColor());
            // Without these states and the item's own brush, the style leaves the focus colour
            // just filled in uncovered and takes the white Text colour instead of the one for
            // selected text.
            cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
            cell.backgroundBrush = Qt::NoBrush;
            cell.palette.setColor(QPalette::Text, Qt::white);
            m_list->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, m_list);
            // A dotted frame of its own: the style's focus frame would tint the cell.
            painter->save();
            painter->setPen(QPen(Qt::white, 0, Qt::DotLine));
            painter->drawRect(cell.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        if (item && item->HasDropDown(index.column())) {
            QStyleOption arrow;
            // A square as high as the row at the cell's right end, less 3 pixels on each side.
            // With a right edge of 99 and a height of 20 it spans 80 to 99, and the arrow 83 to
            // 96.
            arrow.rect = QRect(option.rect.right() - option.rect.height() + 1, option.rect.top(),
                               option.rect.height(), option.rect.height()).adjusted(3, 3, -3, -3);
            arrow.palette = option.palette;
            m_list->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_list);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows must share one height because setUniformRowHeights lets Qt measure one row and use
        // the result for the others.
        size.setHeight(m_list->RowHeight());
        return size;
    }

private:
    CTreeListCtrl *m_list;
};

CTreeListCtrl::CTreeListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setItemsExpandable(false); // the list expands and collapses rows itself, after asking
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setAutoScroll(true);
    // A QTreeWidget starts with one column; the list starts with none, so that InsertColumn adds
    // the first.
    setColumnCount(0);
    header()->setStretchLastSection(false); // columns keep the widths they are given
    m_hoverExpand.setSingleShot(true);
    m_hoverExpand.setInterval(kHoverExpandMs);
    // The conditions are tested when the time is up, not when it starts, as the row may have been
    // expanded or the target cleared by a drop in between.
    connect(&m_hoverExpand, &QTimer::timeout, this, [this] {
        if (m_autoExpand && m_hoverTarget && !m_hoverTarget->isExpanded())
            Expand(m_hoverTarget);
    });
}

CTreeListCtrl::~CTreeListCtrl()
{
    if (m_editor)
        m_editor->hide();
}

int CTreeListCtrl::InsertColumn(int column, const QString &heading, Qt::Alignment alignment, int width)
{
    QStringList headings;
    for (int i = 0; i < columnCount(); ++i)
        headings << headerItem()->text(i);
    // A position outside the range is moved to the nearest end: with three columns, 10 becomes 3
    // and appends, and -1 becomes 0.
    column = std::clamp(column, 0, static_cast<int>(headings.size()));
    headings.insert(column, heading);
    setColumnCount(static_cast<int>(headings.size()));
    setHeaderLabels(headings);
    // Qt keeps alignment per item, not per column. It is remembered here for PrepareItem to give
    // to later rows, while the walk below gives it to the rows already present.
    m_alignments[column] = alignment;
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    std::function<void(QTreeWidgetItem *)> align = [&](QTreeWidgetItem *item) {
        item->setTextAlignment(column, alignment | Qt::AlignVCenter);
        for (int i = 0; i < item->childCount(); ++i)
            align(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        align(topLevelItem(i));
    // A negative width means fit the heading: one 50 pixels wide gets a column of 66.
    setColumnWidth(column, width >= 0 ? width : fontMetrics().horizontalAdvance(heading) + 16);
    return column;
}

// Switching the boxes off discards the ticks, as PrepareItem removes the stored state; switching
// them on again starts with every row unticked.
void CTreeListCtrl::SetCheckBoxes(bool checkBoxes)
{
    m_checkBoxes = checkBoxes;
    std::function<void(QTreeWidgetItem *)> apply = [&](QTreeWidgetItem *item) {
        PrepareItem(static_cast<CTreeListItem *>(item));
        for (int i = 0; i < item->childCount(); ++i)
            apply(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        apply(topLevelItem(i));
}

CTreeListItem *CTreeListCtrl::InsertItem(const QStringList &texts)
{
    auto *item = new CTreeListItem(texts);
    addTopLevelItem(item);
    PrepareItem(item);
    return item;
}

CTreeListItem *CTreeListCtrl::InsertChild(CTreeListItem *parent, const QStringList &texts)
{
    // Without a parent the row goes to the top level.
    if (!parent)
        return InsertItem(texts);
    auto *item = new CTreeListItem(texts);
    parent->addChild(item);
    PrepareItem(item);
    return item;
}

bool CTreeListCtrl::DeleteItem(CTreeListItem *item)
{
    if (!item || !CanDelete(item))
        return false;
    // Walks up from the edited row to see whether it is the deleted row or lies below it. Such an
    // editor is cancelled before the delete, because EndEdit still reads the editor's row.
    if (m_editor) {
        for (QTreeWidgetItem *up = m_editor->Item(); up; up = up->parent()) {
            if (up == item) {
                m_editor->Finish(true);
                break;
            }
        }
    }
    if (m_hoverTarget == item)
        m_hoverTarget = nullptr;
    delete item; // with its children
    return true;
}

// Counts rows from the top as the list shows them, entering only expanded rows. With A expanded
// over A1 and A2, a following B has index 3; with A collapsed, B has 1 and A1 gives -1, as does a
// null item.
int CTreeListCtrl::GetItemIndex(const CTreeListItem *item) const
{
    int index = 0;
    int found = -1;
    std::function<bool(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *row) {
        if (row == item) {
            found = index;
            return true;
        }
        ++index;
        if (row->isExpanded()) {
            for (int i = 0; i < row->childCount(); ++i)
                if (walk(row->child(i)))
                    return true;
        }
        return false;
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (walk(topLevelItem(i)))
            break;
    return found;
}

// The reverse of GetItemIndex, stepping down row by row, so the time grows with the index. An
// index past the last row gives null.
CTreeListItem *CTreeListCtrl::GetItemAtIndex(int index) const
{
    if (index < 0)
        return nullptr;
    QTreeWidgetItem *row = topLevelItem(0);
    for (int i = 0; row && i < index; ++i)
        row = itemBelow(row);
    return static_cast<CTreeListItem *>(row);
}

bool CTreeListCtrl::Expand(CTreeListItem *item)
{
    if (!item || !CanExpand(item))
        return false;
    item->setExpanded(true);
    OnExpanded(item);
    return true;
}

// Parents open before their children. A refusal ends that branch only, and its siblings go on.
// Children are counted after Expand, so rows that OnExpanded adds are included.
void CTreeListCtrl::ExpandAll(CTreeListItem *item)
{
    if (!item || !Expand(item))
        return;
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(static_cast<CTreeListItem *>(item->child(i)));
}

bool CTreeListCtrl::Collapse(CTreeListItem *item)
{
    if (!item || !CanCollapse(item))
        return false;
    item->setExpanded(false);
    OnCollapsed(item);
    return true;
}

void CTreeListCtrl::SetFocusedColumn(int column)
{
    // Any column out of range becomes -1, which stands for no focused cell.
    m_focusedColumn = column < 0 || column >= columnCount() ? -1 : column;
    viewport()->update();
}

CTreeListItem *CTreeListCtrl::SelectedItem() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<CTreeListItem *>(selected.front());
}

bool CTreeListCtrl::EditFocusedCell()
{
    CTreeListItem *item = SelectedItem();
    // With no focused cell, the first column is edited.
    const int column = m_focusedColumn < 0 ? 0 : m_focusedColumn;
    if (!item || column >= columnCount() || m_editor || !CanEdit(item, column))
        return false;
    scrollToItem(item);
    m_editor = new CTreeListEdit(this, item, column, item->text(column));
    return true;
}

bool CTreeListCtrl::MoveItem(CTreeListItem *dragged, CTreeListItem *target)
{
    if (!dragged || !target || dragged == target)
        return false;
    QTreeWidgetItem *from = dragged->parent();
    // Top-level rows cannot be moved, and a row already under the target stays in its place.
    if (!from || from == target)
        return false;
    // Putting a row below itself would cut its branch off from the tree and close it into a ring.
    for (QTreeWidgetItem *up = target; up; up = up->parent()) {
        if (up == dragged)
            return false; // into its own branch
    }
    if (!CanDrop(dragged, target))
        return false;
    // takeChild detaches the row with its children and does not delete it; addChild then puts it
    // last under the target.
    from->takeChild(from->indexOfChild(dragged));
    target->addChild(dragged);
    return true;
}

int CTreeListCtrl::RowHeight() const
{
    const QFontMetrics metrics = fontMetrics();
    return metrics.height() + metrics.leading() + 4;
}

void CTreeListCtrl::keyPressEvent(QKeyEvent *event)
{
    CTreeListItem *item = SelectedItem();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        if (m_checkBoxes && item)
            item->SetCheck(!item->GetCheck());
        // The key ends here even without check boxes, so the base class never acts on it.
        return;
    case Qt::Key_Delete:
        DeleteItem(item);
        return;
    case Qt::Key_Plus:
        // Only the keypad's plus, minus and asterisk work on branches; the same keys elsewhere go
        // on to the base class.
        if (keypad) {
            Expand(item);
            return;
        }
        break;
    case Qt::Key_Minus:
        if (keypad) {
            Collapse(item);
            return;
        }
        break;
    case Qt::Key_Asterisk:
        if (keypad) {
            ExpandAll(item);
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (columnCount() == 0)
            return;
        // Across the columns as the header shows them, held at the first and the last.
        const int shown = m_focusedColumn < 0 ? -1 : header()->visualIndex(m_focusedColumn);
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // If the header shows columns 2, 0, 1 and column 2 has the focus, its shown position is 0,
        // and Right leads to position 1, which is column 0. With no focused cell, either key goes
        // to the first shown column.
        const int next = std::clamp(shown < 0 ? 0 : shown + step, 0, columnCount() - 1);
        SetFocusedColumn(header()->logicalIndex(next));
        if (item)
            scrollTo(indexFromItem(item, m_focusedColumn));
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EditFocusedCell();
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeListCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    auto *item = static_cast<CTreeListItem *>(itemAt(point));
    // The base class goes first, so the pressed row is already selected when it is toggled or its
    // cell gets the focus.
    QTreeWidget::mousePressEvent(event);
    if (!item)
        return;
    // A click in the box changes the branch only and leaves the focused column as it was.
    if (event->button() == Qt::LeftButton && InExpandBox(item, point)) {
        Toggle(item);
        return;
    }
    const int column = columnAt(point.x());
    if (column >= 0)
        SetFocusedColumn(column);
}

void CTreeListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    auto *item = static_cast<CTreeListItem *>(itemAt(event->position().toPoint()));
    // In the box the first press of a double-click has already toggled the row; toggling here too
    // would undo it.
    if (item && !InExpandBox(item, event->position().toPoint()))
        Toggle(item);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CTreeListCtrl::startDrag(Qt::DropActions actions)
{
    CTreeListItem *item = SelectedItem();
    if (!item || !CanDrag(item))
        return;
    QTreeWidget::startDrag(actions);
}

void CTreeListCtrl::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event);
    auto *target = static_cast<CTreeListItem *>(itemAt(event->position().toPoint()));
    // The timer starts anew only when the row under the mouse changes. Restarted on every move, it
    // would not run out while the mouse trembles over one row.
    if (target != m_hoverTarget) {
        m_hoverTarget = target;
        if (target && !target->isExpanded())
            m_hoverExpand.start();
        else
            m_hoverExpand.stop();
    }
}

void CTreeListCtrl::dropEvent(QDropEvent *event)
{
    m_hoverExpand.stop();
    m_hoverTarget = nullptr;
    // A drop on empty space has no target and MoveItem refuses it; a drag from another widget
    // moves nothing.
    if (event->source() == this)
        MoveItem(SelectedItem(), static_cast<CTreeListItem *>(itemAt(event->position().toPoint())));
    // The list has moved the row itself; Qt must not move or remove anything on its own.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void CTreeListCtrl::EndEdit(CTreeListEdit *editor, bool cancelled, const QString &text)
{
    TreeListEditNotify notify;
    notify.item = editor->Item();
    notify.row = GetItemIndex(editor->Item());
    notify.column = editor->Column();
    // The owner is told before the row changes, so it can still read the old text there. A null
    // text means cancelled. The notice is a local, so an owner must copy what it wants to keep.
    notify.text = cancelled ? nullptr : &text;
    NotifyOwner(this, notify.header, TLN_ENDLABELEDIT);
    if (!cancelled)
        editor->Item()->setText(editor->Column(), text);
    if (m_editor == editor)
        m_editor = nullptr;
    setFocus();
}

// Brings one row in line with the list's settings. It can be run again on the same row, as
// SetCheckBoxes does.
void CTreeListCtrl::PrepareItem(CTreeListItem *item)
{
    for (const auto &[column, alignment] : m_alignments)
        item->setTextAlignment(column, alignment | Qt::AlignVCenter);
    if (m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only a row without a check state is set to unticked, so existing ticks survive.
        if (!item->data(0, Qt::CheckStateRole).isValid())
            item->SetCheck(false);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // Qt draws a box wherever this role holds a value, so clearing the flag is not enough; the
        // empty QVariant removes the box.
        item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

void CTreeListCtrl::Toggle(CTreeListItem *item)
{
    // Rows without children are left alone, so the Can methods and the expand and collapse
    // handlers are not called for them.
    if (item->childCount() == 0)
        return;
    if (item->isExpanded())
        Collapse(item);
    else
        Expand(item);
}

bool CTreeListCtrl::InExpandBox(CTreeListItem *item, const QPoint &point) const
{
    if (item->childCount() == 0 || columnCount() == 0)
        return false;
    // Only the horizontal position is tested; the caller has found the row. With the first column
    // at 0, an indentation of 20 and a level of 1, the box covers 20 to 39. The section position
    // follows horizontal scrolling.
    const int left = header()->sectionViewportPosition(0) + indentation() * item->GetLevel();
    return point.x() >= left && point.x() < left + indentation();
}
