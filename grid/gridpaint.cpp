// Painting: the background outside the cells, the cells in four passes, the grid lines.

#include "grid/gridctrl.h"

#include "grid/gridcellbase.h"
#include "grid/gridpainting.h"

#include <QPaintEvent>
#include <QPainter>

void CGridCtrl::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    // Qt draws every widget through its own back buffer, so the paint needs no bitmap of its own.
    OnDraw(&painter);
    // The line inverts what lies under it, so it has to come after the finished cells.
    DrawSizingLine(&painter);
}

// Paints the area in strips, each limited by the clip: corner, fixed columns, fixed rows, cells,
// then the empty space to the right and below. Cells drawn later cover their part, and where
// GetCell returns none this colour stays.
void CGridCtrl::FillBackground(QPainter *painter)
{
    const GridRect clip = GridRect::FromQRect(painter->clipBoundingRect().toAlignedRect());
    GridRect visible;
    GetVisibleCellRange(&visible);
    const int fixedHeight = GetFixedRowsHeight();
    const int fixedWidth = GetFixedColumnsWidth();

    if (clip.left < fixedWidth && clip.top < fixedHeight)
        FillSolidRect(painter, GridRect(clip.left, clip.top, fixedWidth, fixedHeight),
                      m_cellFixedRowColDef.GetBackColor());
    if (clip.left < fixedWidth)
        FillSolidRect(painter,
                      GridRect(clip.left, std::max(clip.top, fixedHeight), fixedWidth, visible.bottom),
                      m_cellFixedColDef.GetBackColor());
    if (clip.top < fixedHeight)
        FillSolidRect(painter,
                      GridRect(std::max(clip.left, fixedWidth - 1), clip.top, visible.right, fixedHeight),
                      m_cellFixedRowDef.GetBackColor());
    // The scrollable part is the overlap of the visible cells and the clip, without the fixed
    // bands.
    GridRect cells(std::max({visible.left, clip.left, fixedWidth}),
                   std::max({visible.top, clip.top, fixedHeight}),
                   std::min(visible.right, clip.right), std::min(visible.bottom, clip.bottom));
    FillSolidRect(painter, cells, m_cellDefault.GetBackColor());
    // With cells ending at 600 and a clip ending at 800, this fills 600 to 800 over the full clip
    // height. The strip below therefore stops at visible.right.
    if (visible.right < clip.right)
        FillSolidRect(painter, GridRect(visible.right, clip.top, clip.right, clip.bottom), m_gridBkColor);
    if (visible.bottom < clip.bottom)
        FillSolidRect(painter, GridRect(clip.left, visible.bottom, visible.right, clip.bottom),
                      m_gridBkColor);
}

// Draws the background, then the cells in four passes, then the grid lines on top. m_painting is
// true throughout, and ApplyDeferredSizes runs after it has been cleared.
void CGridCtrl::OnDraw(QPainter *painter)
{
    if (!m_allowDraw)
        return;
    const GridRect clip = GridRect::FromQRect(painter->clipBoundingRect().toAlignedRect());
    if (clip.IsRectEmpty())
        return;
    m_painting = true;
    FillBackground(painter);

    const int fixedHeight = GetFixedRowsHeight();
    const int fixedWidth = GetFixedColumnsWidth();
    GridRect visibleRect;
    const CellRange visible = GetVisibleCellRange(&visibleRect);
    // The owner learns the visible range before the first cell is drawn, so it can prepare the
    // data. A range of -1 after the last line ends the hint.
    if (m_virtualMode)
        SendCacheHintToParent(visible);

    const auto drawCell = [&](int row, int col, const GridRect &rect) {
        if (CGridCellBase *cell = GetCell(row, col)) {
            cell->SetCoords(row, col);
            cell->Draw(painter, row, col, rect, false);
        }
    };
    // Draws the rows first..last against the columns from firstCol to lastCol, each band
    // starting at the given origin; rows and columns of size 0 take no room.
    const auto drawPass = [&](int firstRow, int lastRow, int top, int firstCol, int lastCol,
                              int left, bool clipped) {
        GridRect rect;
        // These rectangles include their last pixel, so each band starts one before its origin.
        // From top 0, heights of 20 and 30 give 0 to 19 and 20 to 49.
        rect.bottom = top - 1;
        for (int row = firstRow; row <= lastRow; row++) {
            if (m_rowHeights[size_t(row)] == 0)
                continue;
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + m_rowHeights[size_t(row)] - 1;
            // The clip's bottom lies just past its last pixel while rect.bottom is the row's last
            // one, hence >= here and < below.
            if (clipped && rect.top >= clip.bottom)
                break;
            // The row is skipped after its position has been advanced, so the rows that follow
            // still land in the right place.
            if (clipped && rect.bottom < clip.top)
                continue;
            rect.right = left - 1;
            for (int col = firstCol; col <= lastCol; col++) {
                if (m_colWidths[size_t(col)] == 0)
                    continue;
                rect.left = rect.right + 1;
                rect.right = rect.left + m_colWidths[size_t(col)] - 1;
                if (clipped && rect.left >= clip.right)
                    break;
                if (clipped && rect.right < clip.left)
                    continue;
                drawCell(row, col, rect);
            }
        }
    };
    const int minRow = visible.GetMinRow(), maxRow = visible.GetMaxRow();
    const int minCol = visible.GetMinCol(), maxCol = visible.GetMaxCol();
    // The order is corner, fixed columns, heading rows, scrollable cells. The corner is drawn
    // whole, without the clip test; the others skip cells outside the clip.
    drawPass(0, m_fixedRowCount - 1, 0, 0, m_fixedColCount - 1, 0, false);
    drawPass(minRow, maxRow, fixedHeight, 0, m_fixedColCount - 1, 0, true);
    drawPass(0, m_fixedRowCount - 1, 0, minCol, maxCol, fixedWidth, true);
    drawPass(minRow, maxRow, fixedHeight, minCol, maxCol, fixedWidth, true);

    if (m_gridLines == GL_VERT || m_gridLines == GL_BOTH) {
        int x = fixedWidth;
        for (int col = minCol; col <= maxCol; col++) {
            if (m_colWidths[size_t(col)] == 0)
                continue;
            // The line takes the column's last pixel: with fixed columns of 40 and a width of 60,
            // x becomes 100 and the line is drawn at 99.
            x += m_colWidths[size_t(col)];
            DrawGridLine(painter, QPoint(x - 1, fixedHeight), QPoint(x - 1, visibleRect.bottom),
                         m_gridLineColor);
        }
    }
    if (m_gridLines == GL_HORZ || m_gridLines == GL_BOTH) {
        int y = fixedHeight;
        for (int row = minRow; row <= maxRow; row++) {
            if (m_rowHeights[size_t(row)] == 0)
                continue;
            y += m_rowHeights[size_t(row)];
            DrawGridLine(painter, QPoint(fixedWidth, y - 1), QPoint(visibleRect.right, y - 1),
                         m_gridLineColor);
        }
    }

    if (m_virtualMode)
        SendCacheHintToParent(CellRange(-1, -1, -1, -1));
    m_painting = false;
    ApplyDeferredSizes();
}

// Without a painter this asks for a repaint and returns true before anything is drawn. With one it
// draws at once and returns the cell's answer. A cell that is off screen, or drawing switched off,
// gives false.
bool CGridCtrl::RedrawCell(int row, int col, QPainter *painter)
{
    if (!m_allowDraw || !IsCellOnScreen(row, col))
        return false;
    GridRect rect;
    if (!GetCellRectangle(row, col, rect))
        return false;
    if (!painter) {
        // A widget draws only while it paints: the cell is drawn in the next paint.
        GridRect area = rect;
        // The cell rectangle includes its last pixel, while the conversion to QRect expects the
        // edge after it.
        area.right++;
        area.bottom++;
        viewport()->update(area.ToQRect());
        return true;
    }
    CGridCellBase *cell = GetCell(row, col);
    if (!cell)
        return false;
    const bool drawn = cell->Draw(painter, row, col, rect, true);
    // Drawing the cell covers its last pixel row and column, where the grid lines run, so they are
    // drawn again. Fixed cells have no such lines.
    if (!IsCellFixed(row, col)) {
        if (m_gridLines == GL_HORZ || m_gridLines == GL_BOTH)
            DrawGridLine(painter, QPoint(rect.left, rect.bottom), QPoint(rect.right + 1, rect.bottom),
                         m_gridLineColor);
        if (m_gridLines == GL_VERT || m_gridLines == GL_BOTH)
            DrawGridLine(painter, QPoint(rect.right, rect.top), QPoint(rect.right, rect.bottom + 1),
                         m_gridLineColor);
    }
    return drawn;
}

bool CGridCtrl::RedrawRow(int row)
{
    bool all = true;
    // The call stands before && so that one failing cell does not keep the rest of the row from
    // being redrawn.
    for (int col = 0; col < m_colCount; col++)
        all = RedrawCell(row, col) && all;
    return all;
}

void CGridCtrl::AllowDrawing(bool allow, bool updateScrollBars)
{
    if (allow && !m_allowDraw) {
        // The flag is set before Refresh, because OnDraw returns at once while it is false. The
        // refresh makes up for what was not painted meanwhile.
        m_allowDraw = true;
        Refresh();
    }
    m_allowDraw = allow;
    if (updateScrollBars)
        UpdateScrollBars();
}

void CGridCtrl::resizeEvent(QResizeEvent *)
{
    OnSize();
}

void CGridCtrl::OnSize()
{
    // Updating the scroll bars can show or hide one, which resizes the viewport and leads back
    // here through resizeEvent. The flag ends that recursion.
    if (m_inOnSize)
        return;
    m_inOnSize = true;
    EndEditing();
    UpdateScrollBars();
    m_inOnSize = false;
}

void CGridCtrl::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        OnSetFontMessage(font());
    else if (event->type() == QEvent::PaletteChange)
        OnSysColorChange();
}

// Changes the four default cells; a font set on an individual cell is not touched here.
void CGridCtrl::OnSetFontMessage(const QFont &font)
{
    const GridLogFont logFont = QFontToLogFont(font);
    m_cellDefault.SetFont(&logFont);
    m_cellFixedColDef.SetFont(&logFont);
    m_cellFixedRowDef.SetFont(&logFont);
    m_cellFixedRowColDef.SetFont(&logFont);
    Refresh();
}

// Follows a change of the system colours without overwriting chosen ones: a colour is replaced if
// it equals the system colour remembered from last time. A yellow background on a white window
// thus stays yellow. The remembered values must be renewed after the comparisons, or no old colour
// would be recognized.
void CGridCtrl::OnSysColorChange()
{
    const COLORREF windowText = GetSystemColor(SystemColor::WindowText);
    const COLORREF window = GetSystemColor(SystemColor::Window);
    const COLORREF shadow = GetSystemColor(SystemColor::ButtonShadow);
    for (CGridDefaultCell *cell :
         {&m_cellDefault, &m_cellFixedRowDef, &m_cellFixedColDef, &m_cellFixedRowColDef}) {
        if (cell->GetTextColor() == m_windowTextColor)
            cell->SetTextColor(windowText);
        if (cell->GetBackColor() == m_windowColor)
            cell->SetBackColor(window);
    }
    if (m_gridBkColor == m_shadowColor)
        m_gridBkColor = shadow;
    m_windowTextColor = windowText;
    m_windowColor = window;
    m_faceColor = GetSystemColor(SystemColor::ButtonFace);
    m_shadowColor = shadow;
}
