#pragma once

#include "grid/gridcell.h"

#include <QFont>

// The template of one kind of cell (ordinary, fixed row, fixed column, both): the attributes a
// cell shows where it leaves its own unset, and the default row height and column width.
class CGridDefaultCell : public CGridCell
{
public:
    static constexpr const char *ClassName = "CGridDefaultCell";

    CGridDefaultCell();

    const char *GetClassName() const override { return ClassName; }

    virtual int GetStyle() const { return m_style; }
    virtual int GetWidth() const { return m_size.width(); }
    virtual int GetHeight() const { return m_size.height(); }

    void SetData(LPARAM data) override {}
    void SetState(unsigned state) override {}
    unsigned GetState() const override { return m_state | 0x08; }
    void SetFont(const GridLogFont *font) override;
    const GridLogFont *GetFont() const override { return m_font.get(); }
    const QFont *GetFontObject() const override { return &m_fontObject; }
    unsigned GetFormat() const override { return m_format; }
    unsigned GetMargin() const override { return m_margin; }

private:
    QSize m_size;
    QFont m_fontObject;
    int m_style = 0;
};
