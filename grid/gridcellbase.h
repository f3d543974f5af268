#pragma once

#include "grid/gridlogfont.h"
#include "grid/gridtypes.h"

#include <QString>

class CGridCellBase;
class CGridCtrl;
class CGridDefaultCell;
class QFont;
class QPainter;
class QWidget;

// How a grid makes a cell of a given class: SetCellType and SetDefaultCellType take one.
// A record without a creation function names no cell class and is refused.
struct GridCellClass
{
    const char *name;
    CGridCellBase *(*create)();
};

// The column width at which a cell draws a text of the width given whole (Draw's geometry
// turned round): the cell's rectangle ends a pixel inside its column, a heading keeps a pixel
// each side for its raised edge, the margin is kept on both sides, and an image of the width
// given (0: none) stands before the text with a margin after it.
int ColumnWidthForText(int textWidth, int margin, bool heading, int imageWidth = 0);

// The class record of a cell class; every class that derives from CGridCellBase has one.
template <class Cell> const GridCellClass *CellClassOf()
{
    static const GridCellClass record{Cell::ClassName,
                                      []() -> CGridCellBase * { return new Cell; }};
    return &record;
}

// The interface of every cell: the grid never draws, measures, prints or edits a cell itself
// but calls these, so a cell class decides its own look and behaviour.
class CGridCellBase
{
public:
    static constexpr const char *ClassName = "CGridCellBase";

    CGridCellBase() = default;
    CGridCellBase(const CGridCellBase &) = delete;
    CGridCellBase &operator=(const CGridCellBase &) = delete;
    virtual ~CGridCellBase() = default;

    virtual const char *GetClassName() const { return ClassName; }

    virtual void SetText(const QString &text) = 0;
    virtual void SetImage(int image) = 0;
    virtual void SetData(LPARAM data) = 0;
    virtual void SetState(unsigned state) { m_state = state; }
    virtual void SetFormat(unsigned format) = 0;
    virtual void SetTextColor(COLORREF color) = 0;
    virtual void SetBackColor(COLORREF color) = 0;
    virtual void SetFont(const GridLogFont *font) = 0;
    virtual void SetMargin(unsigned margin) = 0;
    virtual void SetGrid(CGridCtrl *grid) = 0;
    virtual void SetCoords(int row, int col) = 0;

    virtual QString GetText() const = 0;
    virtual QString GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual unsigned GetState() const { return m_state; }
    virtual unsigned GetFormat() const = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF GetBackColor() const = 0;
    virtual const GridLogFont *GetFont() const = 0;
    // Good until the next call for a cell with a font of its own.
    virtual const QFont *GetFontObject() const = 0;
    virtual CGridCtrl *GetGrid() const = 0;
    virtual QWidget *GetEditWnd() const = 0;
    virtual unsigned GetMargin() const = 0;
    virtual CGridDefaultCell *GetDefaultCell() const;
    virtual bool IsDefaultFont() const = 0;
    virtual bool IsEditing() const = 0;

    // These test the stored bits, not GetState (a default cell reads as read-only).
    virtual bool IsFocused() const { return (m_state & 0x01) != 0; }
    virtual bool IsFixed() const { return (m_state & 0x10) != 0; }
    virtual bool IsFixedCol() const { return (m_state & 0x40) != 0; }
    virtual bool IsFixedRow() const { return (m_state & 0x20) != 0; }
    virtual bool IsSelected() const { return (m_state & 0x02) != 0; }
    virtual bool IsDropHighlighted() const { return (m_state & 0x04) != 0; }

    virtual void CopyFrom(const CGridCellBase &source);
    virtual void Reset() { m_state = 0; }

    virtual bool Draw(QPainter *painter, int row, int col, GridRect rect, bool eraseBackground = true);
    virtual bool GetTextRect(GridRect &rect);
    virtual bool GetTipTextRect(GridRect &rect) { return GetTextRect(rect); }
    virtual QSize GetTextExtent(const QString &text, QPainter *painter = nullptr);
    virtual QSize GetCellExtent(QPainter *painter);

    virtual bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character)
    {
        return false;
    }
    virtual bool ValidateEdit(const QString &text) { return true; }
    virtual void EndEdit() {}
    virtual void OnEndEdit() {}

    virtual void OnMouseOver() {}
    virtual void OnClick(QPoint pointInCell) {}
    virtual void OnClickDown(QPoint pointInCell) {}
    virtual void OnRClick(QPoint pointInCell) {}
    virtual void OnDblClick(QPoint pointInCell) {}
    // The cursor over the cell; the arrow unless a cell class says otherwise.
    virtual bool OnSetCursor();

protected:
    // The notification of the cell to the grid's owner; 0 without a grid.
    LRESULT SendMessageToParent(int row, int col, int code);

    unsigned m_state = 0;
};
