#pragma once

#include "grid/cellrange.h"
#include "grid/griddefaultcell.h"
#include "grid/griditem.h"
#include "grid/gridnotify.h"
#include "grid/gridprintout.h"
#include "grid/gridtypes.h"
#include "grid/rowsizes.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CGridCellBase;
class CGridCell;
class CGridTitleTip;
class QMimeData;
class QPrinter;

// Which grid lines are drawn.
enum : int { GL_NONE = 0, GL_HORZ = 1, GL_VERT = 2, GL_BOTH = 3 };

// What a mouse press or move is doing; 5 is not assigned.
enum GridMouseMode : int {
    GMM_NONE = 0,
    GMM_SELECT_ALL = 1,
    GMM_SELECT_COLUMNS = 2,
    GMM_SELECT_ROWS = 3,
    GMM_SELECT_CELLS = 4,
    GMM_OVER_ROW_DIVIDER = 6,
    GMM_SIZING_ROW = 7,
    GMM_OVER_COL_DIVIDER = 8,
    GMM_SIZING_COL = 9,
    GMM_PREPARE_EDIT = 10,
    GMM_PREPARE_DRAG = 11,
    GMM_DRAGGING = 12
};

// Scroll bars and their requests.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3 };
enum : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8
};

// Compares two cells of the sort column; negative, 0 or positive.
using GridCompareFunction = int (*)(const CGridCellBase *cell1, const CGridCellBase *cell2,
                                    LPARAM data);

// The table control of every page, pane and dialog: a rectangle of cells in rows and columns,
// the first of which can be fixed headings. In virtual mode it keeps no cells and asks its
// owner for each one when it is needed. It knows nothing of what the table shows.
class CGridCtrl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0,
                       QWidget *parent = nullptr);
    explicit CGridCtrl(QWidget *parent) : CGridCtrl(0, 0, 0, 0, parent) {}
    ~CGridCtrl() override;

    // The owner gets the notifications; the control id names the grid in them.
    void SetOwner(CGridOwner *owner) { m_owner = owner; }
    void SetDlgCtrlID(int id) { m_controlId = id; }

    // Counts and cells.
    bool SetRowCount(int nRows = 10);
    bool SetColumnCount(int nCols = 10);
    bool SetFixedRowCount(int nFixedRows = 1);
    bool SetFixedColumnCount(int nFixedCols = 1);
    int GetRowCount() const { return m_rowCount; }
    int GetColumnCount() const { return m_colCount; }
    int GetFixedRowCount() const { return m_fixedRowCount; }
    int GetFixedColumnCount() const { return m_fixedColCount; }

    CGridCellBase *GetCell(int row, int col) const;
    bool SetCell(int row, int col, CGridCellBase *cell);
    bool SetCellType(int row, int col, const GridCellClass *cellClass);
    bool SetDefaultCellType(const GridCellClass *cellClass);
    CGridDefaultCell *GetDefaultCell(bool fixedRow, bool fixedCol) const;
    bool DeleteAllItems();
    bool IsValid(int row, int col) const;
    bool IsValid(const CellId &cell) const { return IsValid(cell.row, cell.col); }
    bool IsValidRange(const CellRange &range) const;

    // Virtual mode and notifications.
    void SetVirtualMode(bool virtualMode);
    void SetCellCallback(GridCellCallback callback, LPARAM param = 0);
    LRESULT SendMessageToParent(int row, int col, int code) const;
    LRESULT SendDisplayRequestToParent(GridDispInfo *info) const;
    LRESULT SendCacheHintToParent(const CellRange &range) const;
    // A notification of one of the grid's own child windows (the in-place editors and lists).
    virtual LRESULT OnNotify(GridNotifyHeader *header);

    // Rows, columns and item access.
    int InsertRow(const QString &heading, int position = -1);
    int InsertColumn(const QString &heading, unsigned format = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     int position = -1);
    bool DeleteRow(int row);
    bool DeleteScrollingRows();

    bool SetItem(const GridItem &item);
    bool GetItem(GridItem &item) const;
    bool SetItemText(int row, int col, const QString &text);
    QString GetItemText(int row, int col) const;
    bool SetItemTextFormatted(int row, int col, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    bool SetItemData(int row, int col, LPARAM data);
    LPARAM GetItemData(int row, int col) const;
    bool SetItemImage(int row, int col, int image);
    int GetItemImage(int row, int col) const;
    bool SetItemState(int row, int col, unsigned state);
    unsigned GetItemState(int row, int col) const;
    bool SetItemFormat(int row, int col, unsigned format);
    bool SetItemBackColor(int row, int col, COLORREF color = CLR_DEFAULT);
    COLORREF GetItemBackColor(int row, int col) const;
    bool SetItemTextColor(int row, int col, COLORREF color = CLR_DEFAULT);
    COLORREF GetItemTextColor(int row, int col) const;
    bool SetItemFont(int row, int col, const GridLogFont &font);
    const GridLogFont *GetItemFont(int row, int col) const;

    // Options.
    CellId GetFocusCell() const { return m_focusCell; }
    void SetImageList(const GridImageList *images) { m_imageList = images; }
    const GridImageList *GetImageList() const { return m_imageList; }
    void SetGridLines(int whichLines = GL_BOTH);
    int GetGridLines() const { return m_gridLines; }
    void SetGridBkColor(COLORREF color) { m_gridBkColor = color; }
    void SetGridLineColor(COLORREF color) { m_gridLineColor = color; }
    void SetFixedBackColor(COLORREF color);
    void SetTitleTipBackColor(COLORREF color = CLR_DEFAULT) { m_titleTipBackColor = color; }
    void SetTitleTipTextColor(COLORREF color = CLR_DEFAULT) { m_titleTipTextColor = color; }
    void SetEditable(bool editable = true) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    void SetListMode(bool listMode = true);
    void LimitSelectionToOneRow(bool single = true) { m_singleRowSelection = single; }
    bool IsSingleRowListMode() const { return m_singleRowSelection && m_listMode; }
    void EnableSelection(bool enable = true);
    void SetHeadingSelectsRow(bool on = true) { m_headingSelectsRow = on; }
    bool GetHeadingSelectsRow() const { return m_headingSelectsRow; }
    void SetHeadingSelectsColumn(bool on = true) { m_headingSelectsColumn = on; }
    bool GetHeadingSelectsColumn() const { return m_headingSelectsColumn; }
    void SetHeadingClickSort(bool on = true) { m_headingClickSort = on; }
    bool GetHeadingClickSort() const { return m_headingClickSort; }
    void SetDragDropAllowed(bool allowed = true) { m_dragDropAllowed = allowed; }
    void SetCutOnDragMove(bool cut = true) { m_cutOnDragMove = cut; }
    void SetAcceptDrops(bool accept = true);
    void AllowRowResize(bool allow = true) { m_allowRowResize = allow; }
    void AllowHiddenColumnUnhide(bool allow = true) { m_hiddenColUnhide = allow; }
    void AllowHiddenRowUnhide(bool allow = true) { m_hiddenRowUnhide = allow; }
    void AllowColumnHide(bool allow = true) { m_allowColHide = allow; }
    void SetFrameFocus(bool frame = true) { m_frameFocusCell = frame; }
    bool GetFrameFocusCell() const { return m_frameFocusCell; }
    bool GetTrackFocusCell() const { return m_trackFocusCell; }
    void SetAutoSizeStyle(int style = 3) { m_autoSizeStyle = style; }
    int GetAutoSizeStyle() const { return m_autoSizeStyle; }
    void SetWysiwygPrinting(bool wysiwyg = true) { m_wysiwygPrinting = wysiwyg; }
    void SetShadedPrinting(bool shaded = true) { m_shadedPrinting = shaded; }
    int GetSelectionSize() const { return int(m_selectedCells.size()); }
    bool IsHorzScrollBarShown() const { return (m_scrollBarsShown & 1) != 0; }
    bool IsVertScrollBarShown() const { return (m_scrollBarsShown & 2) != 0; }
    int GetSortColumn() const { return m_sortColumn; }
    bool GetSortAscending() const { return m_sortAscending; }
    GridMouseMode GetMouseMode() const { return m_mouseMode; }

    // Sizes.
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetFixedRowsHeight() const;
    int GetFixedColumnsWidth() const;
    int GetTotalWidth() const;
    int GetTotalHeight() const;
    QSize GetCellTextExtent(int row, int col, const QString &text);
    bool AutoSizeColumn(int col, int autoSizeStyle = 0, bool resetScroll = true);
    bool AutoSizeRow(int row, bool resetScroll = true);
    void AutoSizeColumns(int autoSizeStyle = 0);
    void AutoSizeRows();
    void ExpandColumnsToFit(bool expandFixed = true);
    void ExpandLastColumn();

    // Sorting.
    bool SortByColumn(int col, bool ascending = true, LPARAM data = 0);
    bool SortByColumnText(int col, bool ascending = true, LPARAM data = 0);
    bool SortByColumnWith(GridCompareFunction compare, int col, bool ascending, LPARAM data = 0);
    bool SortRowRange(GridCompareFunction compare, int col, bool ascending, LPARAM data, int low,
                      int high = -1);
    void SetSortColumn(int col);
    static int CompareTexts(const CGridCellBase *cell1, const CGridCellBase *cell2, LPARAM data);
    static int CompareNumbers(const CGridCellBase *cell1, const CGridCellBase *cell2, LPARAM data);

    // Cell state and view.
    bool IsCellEditable(int row, int col) const;
    bool IsCellEditable(const CellId &cell) const { return IsCellEditable(cell.row, cell.col); }
    bool IsCellSelected(int row, int col) const;
    bool IsCellSelected(const CellId &cell) const { return IsCellSelected(cell.row, cell.col); }
    bool IsCellOnScreen(int row, int col) const;
    bool IsCellOnScreen(const CellId &cell) const { return IsCellOnScreen(cell.row, cell.col); }
    bool IsCellFixed(int row, int col) const;
    bool InvalidateCell(int row, int col);
    bool InvalidateCell(const CellId &cell) { return InvalidateCell(cell.row, cell.col); }
    void EnsureVisible(int row, int col, bool byLines = false);
    void EnsureVisible(const CellId &cell, bool byLines = false) { EnsureVisible(cell.row, cell.col, byLines); }
    void SetModified(bool modified = true, int row = -1, int col = -1);
    bool GetModified(int row = -1, int col = -1) const;
    void Refresh();
    QPoint PointInCell(int row, int col, QPoint point) const;

    // Focus and selection.
    CellId SetFocusCell(int row, int col);
    CellId SetFocusCell(const CellId &cell) { return SetFocusCell(cell.row, cell.col); }
    void SetSelectedRange(const CellRange &range, bool forceRepaint = false, bool selectCells = true);
    void SelectCells(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint = false,
                     bool selectCells = true);
    void SelectAll();
    void SelectColumnsTo(const CellId &cell, bool forceRepaint = false, bool selectCells = true);
    void SelectRowsTo(const CellId &cell, bool forceRepaint = false, bool selectCells = true);
    void SelectBlockTo(const CellId &cell, bool forceRepaint = false, bool selectCells = true);
    void ExtendSelection(const CellId &cell);
    void ResetSelectedRange();
    CellRange GetSelectedCellRange() const;

    // Painting, geometry and scrolling.
    virtual void OnDraw(QPainter *painter);
    void FillBackground(QPainter *painter);
    bool RedrawCell(int row, int col, QPainter *painter = nullptr);
    bool RedrawRow(int row);
    void AllowDrawing(bool allow = true, bool updateScrollBars = true);
    CellId GetTopLeftScrolledCell(bool forceRecalculation = false) const;
    CellRange GetVisibleCellRange(GridRect *rect = nullptr, bool forceRecalculation = false) const;
    bool GetCellTopLeft(int row, int col, QPoint &point) const;
    bool GetCellRectangle(int row, int col, GridRect &rect) const;
    bool GetCellRectangle(const CellId &cell, GridRect &rect) const
    {
        return GetCellRectangle(cell.row, cell.col, rect);
    }
    CellId CellFromPoint(QPoint point, bool allowFixedCells = true) const;
    bool IsOverRowDivider(QPoint point) const;
    bool IsOverColumnDivider(QPoint point) const;
    int GetScrollPosition(int bar, bool track = false) const;
    void SetScrollPosition(int bar, int position, bool redraw = true);
    void ShowScrollBars(int bar, bool show);
    void UpdateScrollBars();
    void OnHScroll(int code);
    void OnVScroll(int code);
    int GetVScrollMax() const { return m_vScrollMax; }
    // The client area: the part of the window inside the frame and scroll bars.
    GridRect GetClientRect() const;

    // Printing: the whole grid with a header, the headings on every page and a page footer.
    void SetPrintTitle(const QString &title) { m_printTitle = title; }
    void SetPrintDocName(const QString &name) { m_printDocName = name; }
    void SetPrintHeaderRight(const QString &text) { m_printHeaderRight = text; }
    // Prints on the printer the print dialog (or the print hook) sets up: a printer of the
    // system's or a PDF file. What the printout shows is taken from the grid at once; its pages
    // are laid out and written on a thread of their own, and the operator is told in a box when
    // the file or the printer has them (or why not).
    void PrintGrid();
    // A virtual grid whose owner can make its cells from a copy of what they show: called when
    // a print starts, it copies that and returns what fills in each cell's item from the copy,
    // on the print job's thread. Without one a print reads every cell through the grid's
    // callback at once.
    using PrintCellsCopy = std::function<std::function<void(GridItem &item)>()>;
    void SetPrintCellsCopy(PrintCellsCopy copy) { m_printCellsCopy = std::move(copy); }
    // In place of the print dialog: sets the printer up (a PDF file in tests and on a desk
    // without printers) and answers whether to print. Returns the previous hook.
    using PrintSetupHook = std::function<bool(QPrinter &printer)>;
    static PrintSetupHook SetPrintSetupHook(PrintSetupHook hook);

    // Text files.
    bool SaveText(const QString &fileName, char separator = ',', int startRow = 0, int startCol = 0);
    bool LoadText(const QString &fileName, char separator = ',', int startRow = 0, int startCol = 0);

    // Keyboard, mouse and the commands of the Edit menu.
    virtual bool OnKeyDown(unsigned key, Qt::KeyboardModifiers modifiers);
    virtual void OnChar(int character, Qt::KeyboardModifiers modifiers);
    virtual void OnEditSelectAll();
    virtual void OnFixedRowClick(const CellId &cell);
    virtual void OnFixedColumnClick(const CellId &cell);
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnRButtonUp(QPoint point);
    void OnMouseMove(QPoint point);
    void OnMouseWheel(int delta);
    void OnTimer();
    void SetWheelScrollLines(int lines) { m_wheelScrollLines = lines; }

    // Cut, paste and drop change cell texts only through this one guarded path.
    bool ReplaceCellText(int row, int col, const QString &text);
    virtual void CutSelectedText();
    // A new text object of the selection (the caller owns it), or null without a selection.
    virtual QMimeData *CopyTextFromGrid();
    virtual bool PasteTextToGrid(const CellId &start, const QMimeData *data, bool selectPasted = true);
    virtual void OnEditCopy();
    virtual void OnEditCut();
    virtual void OnEditPaste();
    virtual void OnBeginDrag();
    virtual Qt::DropAction OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers modifiers, QPoint point);
    virtual Qt::DropAction OnDragOver(const QMimeData *data, Qt::KeyboardModifiers modifiers, QPoint point);
    virtual void OnDragLeave();
    virtual bool OnDrop(const QMimeData *data, QPoint point);

    // In-place editing (the editors come with their cells).
    virtual void OnEditCell(int row, int col, QPoint point, int character);
    virtual void OnEndEditCell(int row, int col, const QString &text);
    virtual bool ValidateEdit(int row, int col, const QString &text);
    virtual void EndEditing();
    // The end of an in-place edit, as its editor reports it.
    void OnEndInPlaceEdit(GridDispInfo *info);

protected:
    virtual CGridCellBase *CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);
    void SetupDefaultCells();

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Runs the drag of the selection and answers how it ended.
    virtual Qt::DropAction RunDragLoop(QMimeData *data);
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The title tip is a window of its own: it goes when the grid is hidden (its page changed)
    // or the pointer leaves the cells.
    void hideEvent(QHideEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

    void OnSize();
    void OnSetFontMessage(const QFont &font);
    void OnSysColorChange();

    // Stores a row height that a callback set while the grid was painting, after the pass.
    void ApplyDeferredSizes();
    void HideTitleTip();

    static std::uint64_t SelectionKey(int row, int col)
    {
        return (std::uint64_t(std::uint32_t(col)) << 32) | std::uint32_t(row);
    }

    using CellRow = std::vector<CGridCellBase *>;

    COLORREF m_gridBkColor;
    COLORREF m_gridLineColor = RGB(0xC0, 0xC0, 0xC0);
    COLORREF m_windowTextColor;
    COLORREF m_windowColor;
    COLORREF m_faceColor;
    COLORREF m_shadowColor;
    COLORREF m_titleTipBackColor = CLR_DEFAULT;
    COLORREF m_titleTipTextColor = CLR_DEFAULT;
    bool m_virtualMode = false;
    LPARAM m_callbackParam = 0;
    GridCellCallback m_callback = nullptr;
    int m_gridLines = GL_BOTH;
    bool m_editable = true;
    bool m_modified = false;
    bool m_dragDropAllowed = false;
    bool m_cutOnDragMove = false;
    bool m_acceptDrops = false;
    bool m_listMode = false;
    bool m_singleRowSelection = false;
    bool m_singleColSelection = false;
    bool m_allowDraw = true;
    bool m_enableSelection = true;
    bool m_headingSelectsRow = true;
    bool m_headingSelectsColumn = true;
    bool m_headingClickSort = false;
    bool m_handleTabKey = true;
    bool m_doubleBuffer = true;
    bool m_titleTips = true;
    int m_scrollBarsShown = 0;
    bool m_wysiwygPrinting = false;
    bool m_hiddenColUnhide = true;
    bool m_hiddenRowUnhide = true;
    bool m_allowColHide = true;
    bool m_allowRowHide = true;
    bool m_trackFocusCell = true;
    bool m_frameFocusCell = true;
    int m_autoSizeStyle = 3;
    int m_rowCount = 0;
    int m_fixedRowCount = 0;
    int m_colCount = 0;
    int m_fixedColCount = 0;
    RowSizes m_rowHeights;
    std::vector<int> m_colWidths;
    int m_vScrollMax = 0;
    int m_hScrollMax = 0;
    const GridCellClass *m_defaultCellClass;
    CGridDefaultCell m_cellDefault;
    CGridDefaultCell m_cellFixedColDef;
    CGridDefaultCell m_cellFixedRowDef;
    CGridDefaultCell m_cellFixedRowColDef;
    const GridImageList *m_imageList = nullptr;
    std::vector<CellRow> m_rows;
    GridMouseMode m_mouseMode = GMM_NONE;
    bool m_leftButtonDown = false;
    bool m_rightButtonDown = false;
    QPoint m_leftClickDownPoint;
    QPoint m_lastMousePoint;
    CellId m_leftClickDownCell;
    CellId m_selectionStartCell;
    CellId m_focusCell;
    mutable CellId m_topLeftCell;
    QBasicTimer m_timer;
    int m_timerInterval = 25;
    int m_resizeCaptureRange = 3;
    bool m_allowRowResize = true;
    bool m_allowColResize = true;
    int m_wheelScrollLines = 3;
    std::unordered_map<std::uint64_t, CellId> m_selectedCells;
    std::unordered_map<std::uint64_t, CellId> m_prevSelectedCells;
    CellId m_lastDragOverCell;
    bool m_sortAscending = true;
    int m_sortColumn = -1;
    GridCompareFunction m_compareFunction = nullptr;
    bool m_shadedPrinting = true;
    QString m_printTitle;
    QString m_printDocName;
    QString m_printHeaderRight;
    PrintCellsCopy m_printCellsCopy;

private:
    void ConnectScrollBars();
    // The rows below the fixed ones now start at another top row than `topBefore`: the pixels
    // they have are moved, and only what the move uncovers is drawn.
    void ShowRowsScrolledFrom(int topBefore);
    void OnScrollBarAction(int bar, int action);
    CGridCellBase *GetVirtualCell(int row, int col) const;
    void SetCellSelected(int row, int col, bool selected);
    void RedrawHeadingsOf(int row, int col);
    void TrackDividers(QPoint point);
    void StartSizing(QPoint point, bool columns);
    void EndSizing(QPoint point, bool columns);
    void DrawSizingLine(QPainter *painter);
    void SetDropHighlight(const CellId &cell, bool on);
    // Stores a changed text unless the cell or the owner refuses it; true when it stays.
    bool CommitCellText(int row, int col, const QString &oldText, const QString &text);
    // What a default cell gives the cells of its kind.
    GridCellDefaults CellDefaults(bool fixedRow, bool fixedCol) const;
    // What a print shows, taken from the grid as it stands.
    GridPrintout TakePrintout();

    CGridOwner *m_owner = nullptr;
    int m_controlId = 0;
    // The one cell and record of this grid that virtual mode fills for every cell it reads.
    std::unique_ptr<CGridCell> m_virtualCell;
    mutable GridDispInfo m_virtualInfo;
    bool m_painting = false;
    std::vector<std::pair<int, int>> m_deferredRowHeights;
    bool m_inOnSize = false;
    std::unique_ptr<CGridTitleTip> m_titleTip;
    // Where the pointer is now, also outside the window while the button holds it.
    QPoint m_pointerPoint;
    // The divider line that follows the pointer while a row or column is sized, -1 none.
    int m_sizingLine = -1;
    QPoint m_sizingOrigin;
};

// The tables of the pages and dialogs: white cells on white, one heading row and one heading
// column, and the size given.
void SetUpWhiteTable(CGridCtrl &grid, int rows, int columns);
