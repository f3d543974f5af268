/*
 * Carries out the ordinary cell's fallbacks and its editing. Format, margin and font come from the
 * cell itself or, when unset, from the default cell of its kind, so an unset cell outside a grid
 * gets 0 or null. Edit opens one editor widget, EndEdit asks it to finish, and OnEndEdit forgets
 * it.
 */
#include "grid/gridcell.h"

#include "grid/griddefaultcell.h"
#include "grid/gridcelleditor.h"
#include "grid/gridinplaceeditor.h"

#include <QFont>
#include <QWidget>

CGridCell::CGridCell()
{
    Reset();
}

CGridCell::~CGridCell() = default;

void CGridCell::Reset()
{
    CGridCellBase::Reset();
    m_text.clear();
    m_image = -1;
    m_format = 0xFFFFFFFF;
    m_textColor = CLR_DEFAULT;
    m_backColor = CLR_DEFAULT;
    m_margin = 0xFFFFFFFF;
    m_font.reset();
    // With the grid gone the cell has no default cell to fall back on until SetGrid is called
    // again.
    m_grid = nullptr;
    m_editing = false;
    m_editWnd = nullptr;
}

void CGridCell::SetFont(const GridLogFont *font)
{
    if (!font) {
        m_font.reset();
        return;
    }
    // The font is copied, so the caller keeps its own.
    if (!m_font)
        m_font = std::make_unique<GridLogFont>();
    *m_font = *font;
}

unsigned CGridCell::GetFormat() const
{
    if (m_format != 0xFFFFFFFF)
        return m_format;
    const CGridDefaultCell *defaultCell = GetDefaultCell();
    return defaultCell ? defaultCell->GetFormat() : 0;
}

unsigned CGridCell::GetMargin() const
{
    if (m_margin != 0xFFFFFFFF)
        return m_margin;
    const CGridDefaultCell *defaultCell = GetDefaultCell();
    return defaultCell ? defaultCell->GetMargin() : 0;
}

const GridLogFont *CGridCell::GetFont() const
{
    if (m_font)
        return m_font.get();
    const CGridDefaultCell *defaultCell = GetDefaultCell();
    return defaultCell ? defaultCell->GetFont() : nullptr;
}

const QFont *CGridCell::GetFontObject() const
{
    if (m_font) {
        // One font object for every cell with a font of its own; the user-interface thread is
        // the only one that draws.
        static QFont shared;
        shared = LogFontToQFont(*m_font);
        return &shared;
    }
    const CGridDefaultCell *defaultCell = GetDefaultCell();
    return defaultCell ? defaultCell->GetFontObject() : nullptr;
}

bool CGridCell::Edit(int row, int col, GridRect rect, QPoint, int id, int character)
{
    // A second call during an edit passes its character to the open editor instead of making
    // another.
    if (m_editing) {
        if (auto *editor = qobject_cast<CGridCellEditor *>(m_editWnd))
            editor->TypeCharacter(character);
        return true;
    }
    m_editing = true;
    const unsigned format = GetFormat();
    const Qt::Alignment alignment = (format & DT_RIGHT)    ? Qt::AlignRight
                                    : (format & DT_CENTER) ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    // The editor takes its parent and font from the grid, so m_grid must be set by now.
    m_editWnd = new CGridCellEditor(m_grid, rect, alignment, false, id, row, col, GetText(), character);
    return true;
}

void CGridCell::EndEdit()
{
    // A null edit window fails the cast, so ending an edit that is not open does nothing.
    if (auto *editor = dynamic_cast<CGridInPlaceEditor *>(m_editWnd))
        editor->EndEdit();
}

void CGridCell::OnEndEdit()
{
    m_editing = false;
    m_editWnd = nullptr;
}
