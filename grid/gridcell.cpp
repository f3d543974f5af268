#include "grid/gridcell.h"

#include "grid/griddefaultcell.h"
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

void CGridCell::EndEdit()
{
    if (auto *editor = dynamic_cast<CGridInPlaceEditor *>(m_editWnd))
        editor->EndEdit();
}

void CGridCell::OnEndEdit()
{
    m_editing = false;
    m_editWnd = nullptr;
}
