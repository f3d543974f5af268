#pragma once

#include "platform/controlnotify.h"
#include "widgets/treelistedit.h"
#include "widgets/treelistitem.h"

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <map>

// The WM_NOTIFY code a tree list sends its owner when a cell edit ends.
inline constexpr int TLN_ENDLABELEDIT = -106;

// What TLN_ENDLABELEDIT points to: the row, the column and the new text (null when cancelled).
struct TreeListEditNotify
{
    NotifyHeader header;
    CTreeListItem *item = nullptr;
    int row = -1;
    int column = -1;
    const QString *text = nullptr;
};

// A multi-column list whose rows form a tree: child rows shown indented under their row,
// expanded and collapsed by the operator, cells edited in place, check boxes, and rows dragged
// under other rows. Every action first asks an overridable decision.
class CTreeListCtrl : public QTreeWidget
{
public:
    explicit CTreeListCtrl(QWidget *parent = nullptr);
    ~CTreeListCtrl() override;

    // Adds a column with its heading, text alignment and width (-1: fitted to the heading).
    int InsertColumn(int column, const QString &heading, Qt::Alignment alignment = Qt::AlignLeft,
                     int width = -1);
    void SetCheckBoxes(bool checkBoxes);

    CTreeListItem *InsertItem(const QStringList &texts);
    // Appended to the row's children; shown at once when the row is expanded.
    CTreeListItem *InsertChild(CTreeListItem *parent, const QStringList &texts);
    // Deletes the row with its children when allowed.
    bool DeleteItem(CTreeListItem *item);
    // The row's place among the rows shown, or -1 when it is not shown.
    int GetItemIndex(const CTreeListItem *item) const;
    CTreeListItem *GetItemAtIndex(int index) const;
    bool Expand(CTreeListItem *item);
    void ExpandAll(CTreeListItem *item);
    bool Collapse(CTreeListItem *item);

    int GetFocusedColumn() const { return m_focusedColumn; }
    void SetFocusedColumn(int column);
    CTreeListItem *SelectedItem() const;
    // Edits the focused cell of the selected row when allowed.
    bool EditFocusedCell();
    CTreeListEdit *Editor() const { return m_editor; }
    // Moves the dragged row with its children under the target, when the rules and the drop
    // decision allow it.
    bool MoveItem(CTreeListItem *dragged, CTreeListItem *target);

    int RowHeight() const;

protected:
    // The decisions asked before each action, all yes by default.
    virtual bool CanExpand(CTreeListItem *item) { return true; }
    virtual bool CanCollapse(CTreeListItem *item) { return true; }
    virtual bool CanDelete(CTreeListItem *item) { return true; }
    virtual bool CanDrag(CTreeListItem *item) { return true; }
    virtual bool CanDrop(CTreeListItem *dragged, CTreeListItem *target) { return true; }
    virtual bool CanEdit(CTreeListItem *item, int column) { return true; }
    virtual void OnExpanded(CTreeListItem *item) {}
    virtual void OnCollapsed(CTreeListItem *item) {}
    virtual QColor GetFocusColor() const { return QColor(192, 0, 0); }

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class CTreeListEdit;
    class Delegate;

    void EndEdit(CTreeListEdit *editor, bool cancelled, const QString &text);
    void PrepareItem(CTreeListItem *item);
    void Toggle(CTreeListItem *item);
    bool InExpandBox(CTreeListItem *item, const QPoint &point) const;

    std::map<int, Qt::Alignment> m_alignments;
    int m_focusedColumn = -1;
    bool m_checkBoxes = false;
    bool m_autoExpand = true;
    QPointer<CTreeListEdit> m_editor;
    QTimer m_hoverExpand;
    CTreeListItem *m_hoverTarget = nullptr;
};
