// Cell texts to and from the clipboard and by drag and drop, as plain text: TAB between
// cells, LF between rows.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>

// Copying writes this one format, and paste and drag ask for it, so data that lacks it is refused.
static const QString kTextFormat = QStringLiteral("text/plain");

// True means that CommitCellText stored the new text and it stayed.
bool CGridCtrl::ReplaceCellText(int row, int col, const QString &text)
{
    // Only an editable cell takes text: permission to drag lets text out of the grid, not in.
    if (!IsCellEditable(row, col))
        return false;
    // A negative answer from the owner refuses the change before anything is touched.
    if (SendMessageToParent(row, col, GN_BEGINEDIT) < 0)
        return false;
    const QString oldText = GetItemText(row, col);
    // An unchanged text counts as no change, so nothing is committed for it.
    if (text == oldText)
        return false;
    return CommitCellText(row, col, oldText, text);
}

void CGridCtrl::CutSelectedText()
{
    if (!IsEditable())
        return;
    // The loop runs over a copy, because clearing a text runs the owner's code, and a change of
    // the selection there would invalidate the iterators of m_selectedCells.
    const auto selected = m_selectedCells;
    for (const auto &[key, cell] : selected)
        ReplaceCellText(cell.row, cell.col, QString());
}

// Walks the whole range of the selection and leaves the place of an unselected cell empty, so that
// the columns stay in line. In a block of two by two with b not selected the text is a, TAB, LF,
// c, TAB, d. Hidden rows and columns, those of size 0, are left out.
QMimeData *CGridCtrl::CopyTextFromGrid()
{
    const CellRange range = GetSelectedCellRange();
    if (!IsValidRange(range))
        return nullptr;
    // The owner hears which cells are about to be read; the range of -1 after the loop takes the
    // hint back.
    if (m_virtualMode)
        SendCacheHintToParent(range);
    QByteArray text;
    for (int row = range.GetMinRow(); row <= range.GetMaxRow(); row++) {
        if (GetRowHeight(row) == 0)
            continue;
        for (int col = range.GetMinCol(); col <= range.GetMaxCol(); col++) {
            if (GetColumnWidth(col) == 0)
                continue;
            const CGridCellBase *cell = GetCell(row, col);
            // In virtual mode GetCell hands out one shared cell, so its text is taken before the
            // next call fills it again.
            if (cell && (cell->GetState() & GIS_SELECTED))
                text += cell->GetText().toLatin1();
            // The separator depends on the column number alone: a hidden last column leaves a TAB
            // at the end of the line, which PasteTextToGrid drops again.
            if (col != range.GetMaxCol())
                text += '\t';
        }
        if (row != range.GetMaxRow())
            text += '\n';
    }
    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
    auto *data = new QMimeData;
    data->setData(kTextFormat, text);
    return data;
}

// The two counters are offsets from the start cell and also count the hidden rows and columns
// passed over, so text lands in visible cells only. With start row 2 and row 3 hidden, the second
// line moves on to row 4 and the third goes to row 5. True means that the start cell and the data
// were accepted, even if the cells then refused their texts.
bool CGridCtrl::PasteTextToGrid(const CellId &start, const QMimeData *data, bool selectPasted)
{
    if (!IsValid(start) || !IsCellEditable(start) || !data || !data->hasFormat(kTextFormat))
        return false;
    QByteArray text = data->data(kTextFormat);
    // The text ends at the first zero byte; whatever follows it is ignored.
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);

    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line feed that ends the last line starts no row
    // The far corner starts below every valid index and grows with each cell reached.
    CellRange pasted(start.row, start.col, -1, -1);
    int lineCount = 0;
    for (QByteArray line : lines) {
        int row = start.row + lineCount;
        while (row < m_rowCount && GetRowHeight(row) == 0) {
            row++;
            lineCount++;
        }
        // This must come before the split: in a line of a, TAB, CR the CR would otherwise count as
        // a second cell and, once trimmed, clear that cell's text.
        if (line.endsWith('\r'))
            line.chop(1);
        QList<QByteArray> texts = line.split('\t');
        if (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast(); // a tab at the end of a line adds no cell
        int colCount = 0;
        for (const QByteArray &cellText : texts) {
            int col = start.col + colCount;
            while (col < m_colCount && GetColumnWidth(col) == 0) {
                col++;
                colCount++;
            }
            // Before text goes to the last row or beyond it, the owner hears GN_NEWROW and can add
            // a row. IsValid is asked only afterwards, so it judges by the new count; text that
            // still falls outside is dropped.
            if (row >= m_rowCount - 1)
                SendMessageToParent(row + 1, 0, GN_NEWROW);
            if (IsValid(row, col)) {
                ReplaceCellText(row, col, QString::fromLatin1(cellText.trimmed()));
                // Each cell leaves the selection here; the pasted block is selected as a whole at
                // the end, if at all.
                SetCellSelected(row, col, false);
                pasted.SetMaxRow(std::max(pasted.GetMaxRow(), row));
                pasted.SetMaxCol(std::max(pasted.GetMaxCol(), col));
            }
            colCount++;
        }
        lineCount++;
    }
    if (selectPasted) {
        SetSelectedRange(pasted, true);
    } else {
        ResetSelectedRange();
        Refresh();
    }
    return true;
}

void CGridCtrl::OnEditCopy()
{
    // The clipboard takes over the data object. Without a selection it keeps what it had.
    if (QMimeData *data = CopyTextFromGrid())
        QApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::OnEditCut()
{
    if (!IsEditable())
        return;
    if (QMimeData *data = CopyTextFromGrid()) {
        // The text must be in the clipboard before the cells are cleared.
        QApplication::clipboard()->setMimeData(data);
        CutSelectedText();
    }
}

void CGridCtrl::OnEditPaste()
{
    if (!IsEditable())
        return;
    // The paste starts at the top left of the selection, else at the focus cell, else at the first
    // scrolled cell in view.
    CellId start = GetSelectedCellRange().GetTopLeft();
    if (!IsValidRange(GetSelectedCellRange()))
        start = m_focusCell;
    if (!IsValid(start))
        start = GetTopLeftScrolledCell();
    if (!IsValid(start))
        return;
    const CGridCellBase *cell = GetCell(start.row, start.col);
    if (cell && cell->IsEditing()) {
        // An open edit line in the start cell takes the paste at its own cursor, and the grid's
        // cells stay as they are.
        if (auto *edit = qobject_cast<QLineEdit *>(cell->GetEditWnd())) {
            edit->paste();
            return;
        }
    }
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        PasteTextToGrid(start, data, true);
}

void CGridCtrl::OnBeginDrag()
{
    if (!m_dragDropAllowed)
        return;
    QMimeData *data = CopyTextFromGrid();
    if (!data)
        return;
    // The corner is read before the drag, as a drop on this same grid clears the selection.
    const CellId topLeft = GetSelectedCellRange().GetTopLeft();
    SendMessageToParent(topLeft.row, topLeft.col, GN_BEGINDRAG);
    m_mouseMode = GMM_DRAGGING;
    m_leftButtonDown = false;
    const Qt::DropAction result = RunDragLoop(data);
    // OnDrop has already reset the mode if the drop fell on this grid; this covers a drag that
    // ended elsewhere or was given up.
    if (m_mouseMode == GMM_DRAGGING)
        m_mouseMode = GMM_NONE;
    if (result == Qt::MoveAction && m_cutOnDragMove)
        CutSelectedText();
}

// Blocks until the drag is over. The drag object takes over the data, and Qt deletes the drag
// object itself. The picture under the pointer is that of the focus cell.
Qt::DropAction CGridCtrl::RunDragLoop(QMimeData *data)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    GridRect rect;
    if (GetCellRectangle(m_focusCell, rect))
        drag->setPixmap(viewport()->grab(rect.ToQRect()));
    return drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void CGridCtrl::SetAcceptDrops(bool accept)
{
    m_acceptDrops = accept;
    // In a scroll area the viewport is the widget that receives the drops, so it needs the flag as
    // well.
    viewport()->setAcceptDrops(accept);
}

static Qt::DropAction EffectOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

Qt::DropAction CGridCtrl::OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers modifiers,
                                      QPoint point)
{
    if (!m_acceptDrops || !m_dragDropAllowed || !data || !data->hasFormat(kTextFormat))
        return Qt::IgnoreAction;
    // Heading cells are no target. The cell is remembered for OnDragOver to compare with and for
    // OnDrop to paste into.
    m_lastDragOverCell = CellFromPoint(point, false);
    if (!IsValid(m_lastDragOverCell))
        return Qt::IgnoreAction;
    SetDropHighlight(m_lastDragOverCell, true);
    return EffectOf(modifiers);
}

Qt::DropAction CGridCtrl::OnDragOver(const QMimeData *data, Qt::KeyboardModifiers modifiers,
                                     QPoint point)
{
    if (!m_acceptDrops || !m_dragDropAllowed || !data || !data->hasFormat(kTextFormat))
        return Qt::IgnoreAction;
    const CellId cell = CellFromPoint(point, false);
    if (!IsValid(cell)) {
        // The highlight is taken off first, because OnDragLeave finds its cell through
        // m_lastDragOverCell.
        OnDragLeave();
        m_lastDragOverCell = CellId();
        return Qt::IgnoreAction;
    }
    // Only a change of cell moves the highlight, so small pointer moves redraw nothing.
    if (cell != m_lastDragOverCell) {
        if (IsValid(m_lastDragOverCell))
            SetDropHighlight(m_lastDragOverCell, false);
        m_lastDragOverCell = cell;
        SetDropHighlight(cell, true);
    }
    return EffectOf(modifiers);
}

void CGridCtrl::OnDragLeave()
{
    // The source cuts its text once, when its drag ended as a move; leaving a cell cuts nothing.
    if (IsValid(m_lastDragOverCell))
        SetDropHighlight(m_lastDragOverCell, false);
}

bool CGridCtrl::OnDrop(const QMimeData *data, QPoint point)
{
    m_mouseMode = GMM_NONE;
    if (!m_acceptDrops || !(m_dragDropAllowed || IsCellEditable(m_lastDragOverCell)))
        return false;
    // This takes off the highlight but keeps m_lastDragOverCell, the cell the text goes to; the
    // drop point itself is not used.
    OnDragLeave();
    return PasteTextToGrid(m_lastDragOverCell, data, false);
}

void CGridCtrl::SetDropHighlight(const CellId &cell, bool on)
{
    // A virtual grid stores no cell state, so there the cell is only redrawn.
    if (!m_virtualMode) {
        const unsigned state = GetItemState(cell.row, cell.col);
        SetItemState(cell.row, cell.col, on ? state | GIS_DROPHILITED : state & ~GIS_DROPHILITED);
    }
    RedrawCell(cell.row, cell.col);
}

void CGridCtrl::dragEnterEvent(QDragEnterEvent *event)
{
    const Qt::DropAction action =
        OnDragEnter(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction action =
        OnDragOver(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent *)
{
    OnDragLeave();
}

void CGridCtrl::dropEvent(QDropEvent *event)
{
    if (OnDrop(event->mimeData(), event->position().toPoint())) {
        // The action set here is what the drag's source gets back as its result; a move lets
        // OnBeginDrag cut the source text.
        event->setDropAction(EffectOf(event->modifiers()));
        event->accept();
    } else {
        event->ignore();
    }
}
