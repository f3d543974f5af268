/*
 * Draws, measures and copies a cell through its virtual getters, so a derived class changes the
 * outcome by overriding them. Draw paints in layers, background, heading edge, image, sort arrow
 * and text, and most steps narrow the rectangle for the next one, so their order matters. The
 * measuring functions take fonts and margins from the same getters as Draw. What belongs to the
 * grid is reached through GetGrid, and a cell without one is not drawn.
 */
#include "grid/gridcellbase.h"

#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "grid/gridpainting.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

CGridDefaultCell *CGridCellBase::GetDefaultCell() const
{
    CGridCtrl *grid = GetGrid();
    if (!grid)
        return nullptr;
    // The kind follows the cell's fixed bits, so changing the state can change which defaults
    // apply.
    return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

void CGridCellBase::CopyFrom(const CGridCellBase &source)
{
    if (&source == this)
        return;
    SetGrid(source.GetGrid());
    SetText(source.GetText());
    SetImage(source.GetImage());
    SetData(source.GetData());
    SetState(source.GetState());
    SetFormat(source.GetFormat());
    SetTextColor(source.GetTextColor());
    SetBackColor(source.GetBackColor());
    // A default font is passed on as null, so the copy goes on following its default cell instead
    // of getting a font of its own. Format and margin have no such test: a CGridCell source hands
    // over the resolved values.
    SetFont(source.IsDefaultFont() ? nullptr : source.GetFont());
    SetMargin(source.GetMargin());
}

static void DrawRaisedEdge(QPainter *painter, const GridRect &rect)
{
    DrawRaisedEdge(painter, rect, GetSystemColor(SystemColor::ButtonHighlight),
                   GetSystemColor(SystemColor::DarkShadow));
}

// The sunken inner edge of the headings of the focus row and column.
static void DrawSunkenEdge(QPainter *painter, const GridRect &rect)
{
    const COLORREF shadow = GetSystemColor(SystemColor::ButtonShadow);
    const COLORREF light = GetSystemColor(SystemColor::ButtonHighlight);
    DrawGridLine(painter, QPoint(rect.left, rect.bottom - 1), QPoint(rect.left, rect.top), shadow);
    DrawGridLine(painter, QPoint(rect.left, rect.top), QPoint(rect.right, rect.top), shadow);
    DrawGridLine(painter, QPoint(rect.right - 1, rect.top), QPoint(rect.right - 1, rect.bottom), light);
    DrawGridLine(painter, QPoint(rect.left, rect.bottom - 1), QPoint(rect.right, rect.bottom - 1), light);
}

static int ImageWidth(const GridImageList *images, int image, bool screen)
{
    const int width = images->at(image).width();
    return screen ? width + 1 : width;
}

static bool KnowsImage(const GridImageList *images, int image)
{
    // Guards the at() calls: an index of -1, one past the end or a missing list all mean no image.
    return images && image >= 0 && image < images->size();
}

int ColumnWidthForText(int textWidth, int margin, bool heading, int imageWidth)
{
    const int image = imageWidth > 0 ? imageWidth + 1 + margin : 0;
    // A heading text of 50 with margin 3 and an image of 16: the image part is 16 + 1 + 3 = 20,
    // the whole 50 + 6 + 20 + 1 + 2 = 79.
    return textWidth + 2 * margin + image + 1 + (heading ? 2 : 0);
}

bool CGridCellBase::Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground)
{
    CGridCtrl *grid = GetGrid();
    if (!grid || !painter || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    // The last early return must stay ahead of save(), so that each save has its restore.
    CGridDefaultCell *defaultCell = GetDefaultCell();
    if (!defaultCell)
        return false;
    painter->save();

    COLORREF textColor = GetTextColor() == CLR_DEFAULT ? defaultCell->GetTextColor() : GetTextColor();
    COLORREF backColor = GetBackColor();
    // A background of the cell's own is painted even when the caller asked for no erasing.
    if (backColor == CLR_DEFAULT)
        backColor = defaultCell->GetBackColor();
    else
        eraseBackground = true;

    const int gridLines = grid->GetGridLines();
    // Focus or drop highlight alone brings the frame; the highlight colours need the selection as
    // well.
    if (IsFocused() || IsDropHighlighted()) {
        if (IsSelected()) {
            backColor = GetSystemColor(SystemColor::Highlight);
            textColor = GetSystemColor(SystemColor::HighlightText);
            eraseBackground = true;
        }
        // The rectangle ends a pixel inside its column, so it grows by one for the fill and
        // shrinks again afterwards.
        rect.right++;
        rect.bottom++;
        if (eraseBackground)
            FillSolidRect(painter, rect, backColor);
        // With grid lines the frame is drawn on the original rectangle, without them on the grown
        // one; either way rect has its first size again before it is deflated.
        if (gridLines != GL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        if (grid->GetFrameFocusCell())
            FrameGridRect(painter, rect, textColor);
        if (gridLines == GL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        // The left side stays, so a focused cell's text does not shift sideways against its
        // neighbours.
        rect.DeflateRect(0, 1, 1, 1);
    } else if (IsSelected()) {
        rect.right++;
        rect.bottom++;
        FillSolidRect(painter, rect, GetSystemColor(SystemColor::Highlight));
        rect.right--;
        rect.bottom--;
        textColor = GetSystemColor(SystemColor::HighlightText);
    } else if (eraseBackground) {
        rect.right++;
        rect.bottom++;
        FillSolidRect(painter, rect, backColor);
        rect.right--;
        rect.bottom--;
    }

    if (IsFixed() && gridLines != GL_NONE) {
        const CellId focus = grid->GetFocusCell();
        // Headings in the focus cell's row or column look pressed in, the others raised.
        if (grid->GetTrackFocusCell() && grid->IsValid(focus)
            && (focus.row == row || focus.col == col)) {
            rect.right++;
            rect.bottom++;
            DrawSunkenEdge(painter, rect);
            rect.DeflateRect(1, 1, 1, 1);
        } else {
            DrawRaisedEdge(painter, rect);
            rect.DeflateRect(1, 1, 1, 1);
        }
    }

    // When printing, the painter keeps the font it came with.
    if (!IsPrinting(painter)) {
        if (const QFont *font = GetFontObject())
            painter->setFont(*font);
    }

    const int margin = int(GetMargin());
    rect.DeflateRect(margin, 0, margin, 0);

    const GridImageList *images = grid->GetImageList();
    if (KnowsImage(images, GetImage())) {
        const QPixmap &pixmap = images->at(GetImage());
        // An image too large for the cell is left out whole, not clipped, yet GetTextRect still
        // keeps its room.
        if (ImageWidth(images, GetImage(), true) + rect.left <= rect.right + 2 * margin
            && pixmap.height() + 1 + rect.top <= rect.bottom + 2 * margin)
            painter->drawPixmap(rect.left, rect.top, pixmap);
    }

    if (row == 0 && col == grid->GetSortColumn()) {
        int size = painter->fontMetrics().height() - 4;
        // A font height of 20 gives an arrow of 16; in a cell 16 high that is cut to 12.
        if (size >= rect.Height())
            size = rect.Height() - 4;
        const GridLogFont *font = GetFont();
        // Escapement counts tenths of a degree, so 900 is text turned upright; its arrow is
        // centred and takes no width from the text.
        const bool vertical = font && font->escapement == 900;
        if (size > 0 && size + rect.left < rect.right + 2 * margin) {
            const int top = rect.bottom - 2 - size;
            const int left = vertical ? (rect.left + rect.right - size) / 2 : rect.right - size;
            QPolygon arrow;
            if (grid->GetSortAscending())
                arrow << QPoint(left + size / 2, top) << QPoint(left + size, top + size)
                      << QPoint(left, top + size);
            else
                arrow << QPoint(left, top) << QPoint(left + size, top)
                      << QPoint(left + size / 2, top + size);
            painter->save();
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(ColorRefToQColor(GetSystemColor(SystemColor::ButtonHighlight)), 0));
            // The light outline goes first, a pixel down and right, so that the shadow outline
            // lies over it.
            painter->drawPolygon(arrow.translated(1, 1));
            painter->setPen(QPen(ColorRefToQColor(GetSystemColor(SystemColor::ButtonShadow)), 0));
            painter->drawPolygon(arrow);
            painter->restore();
            if (!vertical)
                rect.right -= size;
        }
    }

    // The call is virtual, so a cell class with something of its own before the text can move the
    // text here.
    GetTextRect(rect);
    painter->setPen(ColorRefToQColor(textColor));
    // DT_NOPREFIX keeps an ampersand in the text as a plain character.
    DrawCellText(painter, rect, GetText(), GetFormat() | DT_NOPREFIX);
    painter->restore();
    return true;
}

bool CGridCellBase::GetTextRect(GridRect &rect)
{
    CGridCtrl *grid = GetGrid();
    const GridImageList *images = grid ? grid->GetImageList() : nullptr;
    if (KnowsImage(images, GetImage()))
        rect.left += ImageWidth(images, GetImage(), true) + int(GetMargin());
    return true;
}

QSize CGridCellBase::GetTextExtent(const QString &text, QPainter *painter)
{
    CGridDefaultCell *defaultCell = GetDefaultCell();
    // An empty text measures as the default cell's size, so empty cells do not collapse to
    // nothing.
    if (text.isEmpty())
        return defaultCell ? QSize(defaultCell->GetWidth(), defaultCell->GetHeight()) : QSize(0, 0);

    const QFont *font = GetFontObject();
    // Without a cell or default font the painter's is used, and without a painter Qt's default
    // font.
    const QFont used = font ? *font : (painter ? painter->font() : QFont());
    const GridLogFont *logFont = GetFont();
    const bool vertical = logFont && (logFont->escapement == 900 || logFont->escapement == -900);
    return CellTextExtent(text, used, GetFormat(), int(GetMargin()), vertical, painter ? painter->device() : nullptr);
}

QSize CGridCellBase::GetCellExtent(QPainter *painter)
{
    const QSize size = GetTextExtent(GetText(), painter);
    CGridCtrl *grid = GetGrid();
    const GridImageList *images = grid ? grid->GetImageList() : nullptr;
    return KnowsImage(images, GetImage()) ? WithCellImage(size, images->at(GetImage()).size()) : size;
}

bool CGridCellBase::OnSetCursor()
{
    if (CGridCtrl *grid = GetGrid())
        grid->viewport()->setCursor(Qt::ArrowCursor);
    return true;
}

LRESULT CGridCellBase::SendMessageToParent(int row, int col, int code)
{
    CGridCtrl *grid = GetGrid();
    return grid ? grid->SendMessageToParent(row, col, code) : 0;
}
